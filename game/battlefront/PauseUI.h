// PauseUI: the pause dialog over the battle. While it is open the battle stands still
// (GlobalData::isPaused); its title names the level. Continue closes it, restart starts a fresh
// battle of the same level (same slots), home leaves for the main menu. Laid out on "ui/PauseUI".
// Game thread only.
#pragma once

#include "engine/core/ObjRef.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace game {

class PauseUI final : public UIBase {
public:
    eng::ObjRef<eng::Button> HomeButton;
    eng::ObjRef<eng::Button> ContinueButton;
    eng::ObjRef<eng::Button> RestartButton;
    eng::ObjRef<eng::Text> title;

    void Close() override;  // The base close, then the battle runs again.
    void OnContinue();
    void OnRestart();
    void OnHome();

protected:
    void Awake() override;
    void OnEnable() override;
};

}  // namespace game
