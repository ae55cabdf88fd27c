// AndroidCall: the scene object the Android side addresses its advertisement messages to. It reads
// them (BridgeMessages) and hands them to the adapter in use. Lives on a persistent object named
// kObjectName, made once at start-up. Game thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Component.h"
#include "game/platform/AndroidHost.h"

namespace game {

class AndroidCall final : public eng::Component, public AndroidMessageReceiver {
public:
    static constexpr std::string_view kObjectName = "AndroidCall";  // What the Android side sends to.

    // Makes the persistent kObjectName object with this component, or returns the one there is.
    // The pointer lasts for the current call.
    static AndroidCall* Create();

    // "true~level7~false~rewardVideo": finished, level, clicked, type to WatchVideoCallback.
    void RewardCallBack(const std::string& args);
    // "true~level3": finished, level to WatchInterstitialAdCallback.
    void IADRewardCallBack(const std::string& args);
    // The level field: without "level", as a decimal int, or defaultValue.
    static int ParseInt(std::string_view intStr, int defaultValue);

    bool OnAndroidMessage(const std::string& method, const std::string& arg) override;

    float lastTime = 0;  // Kept for the Android side's layout of this object; nothing reads it.
};

}  // namespace game
