// ButtonSwitchPresenter: only a stored 0 turns on; any other value (1, or a stray 2) turns off.
#include "game/features/ButtonSwitchPresenter.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "game/gamedata/Utils.h"
#include "game/shell/AudioManager.h"

namespace game {

// Reads the optional `key` field. A missing or non-string value leaves the default, sound, in
// place and still succeeds. A string that matches neither setting's stored name returns an error
// and leaves `key` unchanged.
eng::Result<void> ButtonSwitchPresenter::Load(const nlohmann::json& fields) {
    if (const auto it = fields.find("key"); it != fields.end() && it->is_string()) {
        const std::string name = it->get<std::string>();
        if (name == PlayerData::KeyName(ePlayerKey::sound)) {
            key = ePlayerKey::sound;
        } else if (name == PlayerData::KeyName(ePlayerKey::haptic)) {
            key = ePlayerKey::haptic;
        } else {
            return eng::Error{"ButtonSwitchPresenter: key '" + name + "' is not a toggle setting"};
        }
    }
    return {};
}

void ButtonSwitchPresenter::Awake() {
    eng::Transform* t = GetTransform();
    ClickButton = eng::ObjRef<eng::Button>(GetGameObject()->GetComponent<eng::Button>());
    // A Button on this object itself wins; the child named "ClickButton" is searched for only when
    // there is none.
    if (!ClickButton) {
        if (eng::Transform* b = mFindChildRecursive(t, "ClickButton")) {
            ClickButton = eng::ObjRef<eng::Button>(b->GetGameObject()->GetComponent<eng::Button>());
        }
    }
    On = eng::ObjRef<eng::Transform>(mFindChildRecursive(t, "On"));
    Off = eng::ObjRef<eng::Transform>(mFindChildRecursive(t, "Off"));
    if (eng::Button* b = ClickButton.Get()) {
        const eng::ObjRef<ButtonSwitchPresenter> self(this);
        // The listener holds an ObjRef, not `this`, so a click that arrives after the component is
        // gone does nothing.
        b->onClick.AddListener([self] {
            if (ButtonSwitchPresenter* p = self.Get()) {
                p->OnClick();
            }
        });
    }
}

void ButtonSwitchPresenter::OnEnable() {
    Refresh();
}

void ButtonSwitchPresenter::Refresh() {
    // With nothing stored the default 1 shows On. A click then computes 0, stores it, and this
    // line gives false, so Off shows.
    const bool on = PlayerData::GetInt(key, 1) == 1;
    if (eng::Transform* o = On.Get()) {
        o->GetGameObject()->SetActive(on);
    }
    if (eng::Transform* o = Off.Get()) {
        o->GetGameObject()->SetActive(!on);
    }
}

void ButtonSwitchPresenter::OnClick() {
    const int next = PlayerData::GetInt(key, 1) == 0 ? 1 : 0;
    PlayerData::SetInt(key, next);
    // Only sound has a player to switch here; for haptic the stored value is the whole effect.
    if (key == ePlayerKey::sound) {
        AudioManager::SetEnable(next == 1);
    }
    Refresh();
}

}  // namespace game
