// LoginManager: the day-change clearing. The last moment the game ran is kept in the stored key
// lastLoginDate ("yyyy-MM-dd,HH:mm:ss", local time) and refreshed every second while the game
// runs, so the daily data (the shop's daily allowances, the daily task counters and their fetched
// marks) is cleared when at least 24 hours passed since the game last ran, not at midnight.
// Lives on a persistent object of the loading scene. Game thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/app/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"

namespace game {

class LoginManager final : public eng::Component {
public:
    // The live manager, or null before the loading scene made it.
    static LoginManager* instance();

    // The remembered last login time (local time).
    const eng::LocalDateTime& LastLoginDate() const { return lastLoginDate_; }

    // What a new day sets back: the shop's (ShopUI::ClearDataForNewDay: the video waits end, every
    // row with a daily limit gets it again),
    // the daily task counters ("taskId_" + 2, 3, 4) and their fetched marks ("taskFetched_" + 2,
    // 3, 4) go to 0.
    static void ClearDailyData();
    // "yyyy-MM-dd,HH:mm:ss" read back; empty when the text is not such a date.
    static std::optional<eng::LocalDateTime> ParseStoredDate(std::string_view text);

protected:
    void Awake() override;
    void OnEnable() override;  // The once-a-second check (stops while disabled).
    void OnDestroy() override;

private:
    void Check();  // Clears when a whole day passed since lastLoginDate, then records now.
    eng::Routine Watch();
    void Record(const eng::LocalDateTime& now);

    eng::LocalDateTime lastLoginDate_{};
};

}  // namespace game
