/*
 * Connects two buttons to replaceable actions and destroys the dialog after either one runs. Awake
 * finds the parts and adds the listeners, and SetAction supplies what OnConfirm and OnCancel look
 * up at the press, so it can be called after Awake. A missing button is skipped.
 */
#include "game/shell/ConfirmUI.h"

#include "game/gamedata/Utils.h"

namespace game {

void ConfirmUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    content = FindPart<eng::Text>(root, "content");
    confirmText = FindPart<eng::Text>(root, "confirmText");
    cancelText = FindPart<eng::Text>(root, "cancelText");
    title = FindPart<eng::Text>(root, "title");
    continueBtn = FindPart<eng::Button>(root, "Continue");
    closeBtn = FindPart<eng::Button>(root, "CloseBtn");
    eng::ObjRef<ConfirmUI> self(this);
    if (eng::Button* b = continueBtn.Get()) {
        b->onClick.AddListener([self] {
            if (ConfirmUI* ui = self.Get()) {
                ui->OnConfirm();
            }
        });
    }
    if (eng::Button* b = closeBtn.Get()) {
        b->onClick.AddListener([self] {
            if (ConfirmUI* ui = self.Get()) {
                ui->OnCancel();
            }
        });
    }
}

void ConfirmUI::SetAction(std::function<void()> confirm, std::function<void()> close) {
    confirmAction = std::move(confirm);
    if (close) {
        closeAction = std::move(close);
    } else {
        // The default action is stored inside the dialog itself, so it holds a weak reference and
        // checks it before calling Close.
        eng::ObjRef<ConfirmUI> self(this);
        closeAction = [self] {
            if (ConfirmUI* ui = self.Get()) {
                ui->Close();
            }
        };
    }
}

void ConfirmUI::OnConfirm() {
    // Taken before the action runs, since afterwards "this" may be gone; DestroySelf is reached
    // only if the dialog still exists.
    eng::ObjRef<ConfirmUI> self(this);
    // Copied: the action may open another dialog or destroy this one.
    if (std::function<void()> action = confirmAction) {
        action();
    }
    if (ConfirmUI* ui = self.Get()) {
        ui->DestroySelf();
    }
}

void ConfirmUI::OnCancel() {
    eng::ObjRef<ConfirmUI> self(this);
    // With SetAction never called this is empty, and the press just destroys the dialog.
    if (std::function<void()> action = closeAction) {
        action();
    }
    if (ConfirmUI* ui = self.Get()) {
        ui->DestroySelf();
    }
}

}  // namespace game
