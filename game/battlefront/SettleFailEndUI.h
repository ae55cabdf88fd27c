// SettleFailEndUI: the defeat screen, once the revival is used or its countdown has run out.
// Restart plays the level again on the same battle screen; Return reports the level's end and
// leaves for the main menu. The battle stays stopped under it (it is over). Laid out on
// "ui/SettleFailEndUI". Game thread only.
#pragma once

#include "engine/core/ObjRef.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
}

namespace game {

class SettleFailEndUI final : public UIBase {
public:
    eng::ObjRef<eng::Button> restartBtn, returnBtn;

    void OnRestart();
    void OnReturn();

protected:
    void Awake() override;
};

}  // namespace game
