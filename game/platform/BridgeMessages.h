// BridgeMessages: how the two advertisement messages of the Android side read, kept apart from
// the component that receives them so the fuzz target exercises exactly this code. Fields are
// separated by "~"; missing fields take defaults, and a level that does not read keeps the
// caller's current level. Needs only the log. Game thread only (it writes log lines).
#pragma once

#include <string>
#include <string_view>

namespace game {

// "RewardCallBack": finished~level~clicked~type, e.g. "true~level7~false~rewardVideo".
struct RewardCallBackArgs {
    bool finished = false;             // First field is exactly "true".
    int level = 0;                     // 0 without a second field.
    bool clicked = false;              // Third field is exactly "true".
    std::string type = "rewardVideo";  // Fourth field, when there is one.
};

// "IADRewardCallBack": finished~level.
struct IADRewardCallBackArgs {
    bool finished = false;
    int level = 0;
};

// Removes every "level" (one pass, left to right), logs "EcpmLevel= " + the rest and reads the
// rest as a decimal int with optional surrounding white space and sign; defaultValue when it does
// not read or does not fit an int.
int ParseEcpmLevel(std::string_view intStr, int defaultValue);

// `currentLevel` is what an unreadable level field keeps (PlayerData::Ecpm()).
RewardCallBackArgs ParseRewardCallBack(std::string_view args, int currentLevel);
IADRewardCallBackArgs ParseIADRewardCallBack(std::string_view args, int currentLevel);

}  // namespace game
