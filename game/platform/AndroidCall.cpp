// AndroidCall: bridge messages to the adapter, logged as they arrive for support cases.
#include "game/platform/AndroidCall.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/BridgeMessages.h"
#include "game/platform/SDKManager.h"

namespace game {

// Turns text messages from the Android side into calls on SDKManager. OnAndroidMessage picks a
// handler by method name; the handler logs the raw text, has BridgeMessages parse it and passes
// the fields on. Create looks for the named object first, so a repeated call adds no second
// receiver under that name.
AndroidCall* AndroidCall::Create() {
    if (eng::GameObject* existing = eng::GameObject::Find(kObjectName)) {
        if (auto* call = existing->GetComponent<AndroidCall>()) {
            return call;
        }
    }
    eng::GameObject* obj = eng::GameObject::Create(std::string(kObjectName));
    eng::GameObject::DontDestroyOnLoad(obj);
    return obj->AddComponent<AndroidCall>();
}

void AndroidCall::RewardCallBack(const std::string& args) {
    eng::Log::Info("RewardCallBack = " + args);
    // The current Ecpm is the fallback level: "true~level7" gives 7, while "true" or "true~levelx"
    // keeps the current value.
    const RewardCallBackArgs parsed = ParseRewardCallBack(args, PlayerData::Ecpm());
    SDKManager::instance().WatchVideoCallback(parsed.finished, parsed.level, parsed.clicked, parsed.type);
}

void AndroidCall::IADRewardCallBack(const std::string& args) {
    eng::Log::Info("IADRewardCallBack = " + args);
    const IADRewardCallBackArgs parsed = ParseIADRewardCallBack(args, PlayerData::Ecpm());
    SDKManager::instance().WatchInterstitialAdCallback(parsed.finished, parsed.level);
}

int AndroidCall::ParseInt(std::string_view intStr, int defaultValue) {
    return ParseEcpmLevel(intStr, defaultValue);
}

bool AndroidCall::OnAndroidMessage(const std::string& method, const std::string& arg) {
    if (method == "RewardCallBack") {
        RewardCallBack(arg);
        return true;
    }
    if (method == "IADRewardCallBack") {
        IADRewardCallBack(arg);
        return true;
    }
    // With false from each receiver on the object, SendAndroidMessage logs a warning and returns
    // false.
    return false;
}

}  // namespace game
