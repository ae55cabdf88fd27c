// AnalyticsManager: the player's properties, read fresh from the player data on every update.
#include "game/platform/AnalyticsManager.h"

#include <string>

#include "engine/core/GameObject.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/AnalyticsSDK.h"

namespace game {

// Gathers the player's properties from PlayerData, Utils and AnalyticsSDK into two maps and hands
// them to the SDK, which writes one line for each. Instance looks the component up by object name
// before making it, so later calls reach the same one. UpdateUserInfo does the sending, and
// OnDestroy runs it a last time.
AnalyticsManager* AnalyticsManager::Instance() {
    if (eng::GameObject* existing = eng::GameObject::Find("AnalyticsManager")) {
        if (auto* manager = existing->GetComponent<AnalyticsManager>()) {
            return manager;
        }
    }
    eng::GameObject* obj = eng::GameObject::Create("AnalyticsManager");
    eng::GameObject::DontDestroyOnLoad(obj);
    return obj->AddComponent<AnalyticsManager>();
}

ReportParams AnalyticsManager::SetOnceProperties() {
    return {
        {"device_id", AnalyticsSDK::instance().GetDeviceId()},
        {"channel", std::string(Utils::os())},
        {"openId", PlayerData::Unicode()},
    };
}

ReportParams AnalyticsManager::SetProperties() {
    // The record can be null; both fields read from it then become 0.0f.
    const auto& record = PlayerData::serverData();
    return {
        {"current_redpapercoin", record ? record->redPacketMoney : 0.0f},
        {"current_level", PlayerData::Stage()},
        {"current_silvercoin", PlayerData::Coin()},
        {"total_cashout_num", record ? record->tixianTotal : 0.0f},
    };
}

void AnalyticsManager::UpdateUserInfo() {
    AnalyticsSDK::instance().UserSetOnce(SetOnceProperties());
    AnalyticsSDK::instance().UserSet(SetProperties());
}

void AnalyticsManager::OnDestroy() {
    // Goes before AppEnd so the last properties precede the end event in the file.
    UpdateUserInfo();
    AnalyticsSDK::instance().AppEnd();
}

}  // namespace game
