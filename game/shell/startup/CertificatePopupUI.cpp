// CertificatePopupUI: the agreement pop-up's controls.
#include "game/shell/startup/CertificatePopupUI.h"

#include "engine/app/Device.h"
#include "engine/app/Settings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"

namespace game {
namespace {

// Ties the agreement pop-up's controls to the player's stored consent. Awake finds the controls by
// path, fills in the box and subscribes the handlers, skipping a control it cannot find. The box
// and OK both write through PlayerData::SetAgree, and OK also raises EventCenter::Login before
// closing. The static link functions read privacyPolicyUrl afresh on each call and need no open
// pop-up.
template <typename T>
T* At(eng::Component* self, std::string_view path) {
    eng::Transform* t = self->GetTransform()->Find(path);
    return t != nullptr ? t->GetGameObject()->GetComponent<T>() : nullptr;
}

}  // namespace

bool CertificatePopupUI::HasPrivacyPolicy() {
    return !eng::Settings::GetString("privacyPolicyUrl").empty();
}

void CertificatePopupUI::OpenPrivacyPolicy() {
    const std::string url = eng::Settings::GetString("privacyPolicyUrl");
    if (url.empty()) {
        eng::Log::Warning("privacyPolicyUrl is cleared: the privacy policy cannot be opened");
        return;
    }
    if (!eng::Device::Get().OpenURL(url)) {
        eng::Log::Warning("隐私政策打不开: " + url);
    }
}

void CertificatePopupUI::ShowPolicyLinks(eng::Button* privatePolicy, eng::Button* userPolicy) {
    const bool shown = HasPrivacyPolicy();
    for (eng::Button* link : {privatePolicy, userPolicy}) {
        if (link != nullptr) {
            link->GetGameObject()->SetActive(shown);
        }
    }
}

void CertificatePopupUI::Awake() {
    UIBase::Awake();
    toggle = At<eng::Toggle>(this, "panel/agreement/toggle");
    buttonOK = At<eng::Button>(this, "panel/buttonOK");
    PrivatePolicy = At<eng::Button>(this, "panel/links/PrivatePolicy");
    UserPolicy = At<eng::Button>(this, "panel/links/UserPolicy");
    if (eng::Toggle* t = toggle.Get()) {
        // The stored value goes in before the handler is subscribed, so this first fill cannot
        // reach ToggleClicked.
        t->SetIsOn(PlayerData::Agree(), false);
        toggleConn_ = t->onValueChanged.Subscribe([this](bool on) { ToggleClicked(on); });
    }
    if (eng::Button* b = buttonOK.Get()) {
        okConn_ = b->onClick.Subscribe([this] { buttonOKClicked(); });
    }
    if (eng::Button* b = PrivatePolicy.Get()) {
        privateConn_ = b->onClick.Subscribe([] { OpenPrivacyPolicy(); });
    }
    if (eng::Button* b = UserPolicy.Get()) {
        userConn_ = b->onClick.Subscribe([] { OpenPrivacyPolicy(); });
    }
    // Runs after the lookups because it takes the found buttons; one that was not found arrives as
    // null and is skipped.
    ShowPolicyLinks(PrivatePolicy.Get(), UserPolicy.Get());
}

void CertificatePopupUI::ToggleClicked(bool check) {
    PlayerData::SetAgree(check);
}

void CertificatePopupUI::buttonOKClicked() {
    // Stored before Login is raised, so a listener that reads PlayerData::Agree() already finds
    // the consent.
    PlayerData::SetAgree(true);
    if (eng::Toggle* t = toggle.Get()) {
        t->SetIsOn(true, false);
    }
    if (EventCenter::Login.HasListeners()) {
        EventCenter::Login.Invoke();
    }
    Close();
}

}  // namespace game
