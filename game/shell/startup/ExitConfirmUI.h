// ExitConfirmUI: "leave the game?" for the back key. Confirming quits through the device's
// services; the close and cancel buttons return to the same screen.
#pragma once

#include "engine/core/Event.h"
#include "game/shell/UIBase.h"

namespace game {

class ExitConfirmUI final : public UIBase {
public:
    void OnConfirm();  // Click sound, close, quit the application.
    void OnCancel();   // Click sound, close.

protected:
    void Awake() override;

private:
    eng::Connection confirmConn_, closeConn_, cancelConn_;
};

}  // namespace game
