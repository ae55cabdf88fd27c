// AnalyticsManager: keeps the player's analytics properties up to date: after each login and when
// the application quits (its persistent object is destroyed only then). One per process, on a
// persistent object named after the class. Game thread only.
#pragma once

#include "engine/core/Component.h"
#include "game/platform/PlatformTypes.h"

namespace game {

class AnalyticsManager final : public eng::Component {
public:
    // Makes the object on first use; the pointer lasts for the current call.
    static AnalyticsManager* Instance();

    // Set once "device_id", "channel", "openId"; then set "current_redpapercoin", "current_level",
    // "current_silvercoin", "total_cashout_num".
    void UpdateUserInfo();

    // The two maps UpdateUserInfo hands over, in their order.
    static ReportParams SetOnceProperties();
    static ReportParams SetProperties();

protected:
    void OnDestroy() override;  // The application quits: a last update and the end event.
};

}  // namespace game
