// ConfirmUI: the yes/no dialog. SetAction(confirm, close): the confirm button ("Continue") runs
// confirm, the cancel button ("CloseBtn") runs close (empty: the dialog's own Close); either way the
// dialog is then destroyed at once, without its closing animation, and leaves the registry.
// Its texts (title, content, confirmText, cancelText) come from the template.
#pragma once

#include <functional>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/shell/UIBase.h"

namespace game {

class ConfirmUI final : public UIBase {
public:
    std::function<void()> confirmAction;
    std::function<void()> closeAction;
    eng::ObjRef<eng::Text> content, confirmText, cancelText, title;
    eng::ObjRef<eng::Button> continueBtn, closeBtn;

    void SetAction(std::function<void()> confirm, std::function<void()> close = {});
    void OnConfirm();  // What the "Continue" button does.
    void OnCancel();   // What the "CloseBtn" button does.

protected:
    void Awake() override;
};

}  // namespace game
