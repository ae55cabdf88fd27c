// TiXianSuccessUI: the note after a withdrawal the server took. Laid out on "ui/TiXianSuccessUI".
#pragma once

#include "engine/core/ObjRef.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
}

namespace game {

class TiXianSuccessUI final : public UIBase {
public:
    eng::ObjRef<eng::Button> CloseButton;  // Child "CloseButton": closes the window.

protected:
    void Awake() override;
};

}  // namespace game
