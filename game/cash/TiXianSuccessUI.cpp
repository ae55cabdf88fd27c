/*
 * Closes the withdrawal note from its button; the listener holds an ObjRef, so a click after the
 * window is destroyed does nothing.
 */
#include "game/cash/TiXianSuccessUI.h"

#include "engine/ui/Button.h"

namespace game {

void TiXianSuccessUI::Awake() {
    UIBase::Awake();
    CloseButton = FindPart<eng::Button>(GetTransform(), "CloseButton");
    const eng::ObjRef<TiXianSuccessUI> self(this);
    if (eng::Button* b = CloseButton.Get()) {
        b->onClick.AddListener([self] {
            if (TiXianSuccessUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
}

}  // namespace game
