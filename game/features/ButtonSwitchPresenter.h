// ButtonSwitchPresenter: an on/off toggle of a stored setting (sound or haptic, named by the
// template's `key`): On shows while the stored value (default 1) is 1; a click stores the other
// value, and for sound also switches the sound player.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "game/gamedata/PlayerData.h"

namespace eng {
class Button;
class Transform;
}  // namespace eng

namespace game {

class ButtonSwitchPresenter final : public eng::Component {
public:
    ePlayerKey key = ePlayerKey::sound;
    eng::ObjRef<eng::Button> ClickButton;
    eng::ObjRef<eng::Transform> On;
    eng::ObjRef<eng::Transform> Off;

    void Refresh();
    void OnClick();

    // Field: key ("sound" or "haptic").
    [[nodiscard]] eng::Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Awake() override;
    void OnEnable() override;
};

}  // namespace game
