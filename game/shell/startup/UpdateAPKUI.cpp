// UpdateAPKUI: the update window's buttons and notes.
#include "game/shell/startup/UpdateAPKUI.h"

#include <nlohmann/json.hpp>

#include "engine/app/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace game {

// Reads the version check's answer and shows it in a window. Parse builds the UpdateData, SetData
// copies it into the window and arranges the buttons to suit, and the click handlers, connected in
// Awake, work from that copy. needUpdate plays no part in the window itself.
eng::Result<UpdateData> UpdateData::Parse(std::string_view text) {
    try {
        nlohmann::json j = nlohmann::json::parse(text);
        if (!j.is_object()) {
            return eng::Fail("UpdateData: the reply is not a JSON object");
        }
        UpdateData d;
        // Only a missing member takes the default; a null one throws and ends in the catch below.
        d.needUpdate = j.value("needUpdate", false);
        d.forceUpdate = j.value("forceUpdate", false);
        d.apkUrl = j.value("apkUrl", std::string());
        d.log = j.value("log", std::string());
        return d;
    } catch (const nlohmann::json::exception& e) {
        return eng::Fail(std::string("UpdateData: ") + e.what());
    }
}

void UpdateAPKUI::Awake() {
    UIBase::Awake();
    // A layout without this child is accepted, and the button is simply not connected.
    if (eng::Transform* t = GetTransform()->Find("panel/updateBtn")) {
        updateConn_ =
            t->GetGameObject()->GetComponent<eng::Button>()->onClick.Subscribe([this] { OnUpdateClick(); });
    }
    if (eng::Transform* t = GetTransform()->Find("panel/cancelBtn")) {
        cancelConn_ =
            t->GetGameObject()->GetComponent<eng::Button>()->onClick.Subscribe([this] { OnCancelClick(); });
    }
}

void UpdateAPKUI::SetData(const UpdateData& data) {
    data_ = data;
    if (eng::Transform* t = GetTransform()->Find("panel/cancelBtn")) {
        // Set both ways, as is the position below, so a second SetData call can undo a forced
        // layout.
        t->GetGameObject()->SetActive(!data.forceUpdate);
    }
    // Alone, the update button takes the middle of the row.
    if (eng::Transform* t = GetTransform()->Find("panel/updateBtn")) {
        if (auto* rt = t->GetGameObject()->GetComponent<eng::RectTransform>()) {
            rt->anchoredPosition.x = data.forceUpdate ? 0.0f : 130.0f;
        }
    }
    if (eng::Transform* t = GetTransform()->Find("panel/log")) {
        t->GetGameObject()->GetComponent<eng::Text>()->text = data.log;
    }
}

void UpdateAPKUI::OnUpdateClick() {
    PlayClickSound();
    // An empty address stops before OpenURL. Both failures log the same warning, and the window
    // stays open whatever the outcome.
    if (data_.apkUrl.empty() || !eng::Device::Get().OpenURL(data_.apkUrl)) {
        eng::Log::Warning("【ERROR】更新地址无效: " + data_.apkUrl);
    }
}

void UpdateAPKUI::OnCancelClick() {
    PlayClickSound();
    DestroySelf();
}

}  // namespace game
