/*
 * Fills the cash-gain window and passes control on when it closes. SetData may be called again
 * while the window is open; the newer callback then replaces the older one, which is dropped
 * without running.
 */
#include "game/cash/GainMoneyUI.h"

#include <utility>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/cash/Money.h"

namespace game {

void GainMoneyUI::Awake() {
    UIBase::Awake();
    money = FindPart<eng::Text>(GetTransform(), "money");
    CloseButton = FindPart<eng::Button>(GetTransform(), "CloseButton");
    if (eng::Transform* t = mFindChildRecursive(GetTransform(), "changgui")) {
        changgui = t->GetGameObject();
        // Stays hidden until SetData brings an amount.
        t->GetGameObject()->SetActive(false);
    }
    const eng::ObjRef<GainMoneyUI> self(this);
    if (eng::Button* b = CloseButton.Get()) {
        b->onClick.AddListener([self] {
            if (GainMoneyUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
}

void GainMoneyUI::SetData(float amountYuan, std::function<void()> callback) {
    if (eng::Text* t = money.Get()) {
        t->text = MoneyText(amountYuan) + "Y";
    }
    if (eng::GameObject* o = changgui.Get()) {
        o->SetActive(true);
    }
    cb = std::move(callback);
}

void GainMoneyUI::Close() {
    // Read before the base Close, after which a first call would look like a repeat.
    const bool first = !isClosing();
    UIBase::Close();
    // A second tap while the window closes must not run the callback (open the summary) twice.
    if (first) {
        // Taken out of the member before it runs, so a callback that leads back to SetData can
        // store a new one.
        if (auto run = std::exchange(cb, nullptr)) {
            run();
        }
    }
}

}  // namespace game
