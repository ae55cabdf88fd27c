// ExitConfirmUI: its buttons.
#include "game/shell/startup/ExitConfirmUI.h"

#include "engine/app/Device.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Canvas.h"

namespace game {
namespace {

// Returns null when the path or its Button is absent; Awake then leaves that button unwired and
// carries on with the others.
eng::Button* ButtonAt(eng::Component* self, std::string_view path) {
    eng::Transform* t = self->GetTransform()->Find(path);
    return t != nullptr ? t->GetGameObject()->GetComponent<eng::Button>() : nullptr;
}

}  // namespace

void ExitConfirmUI::Awake() {
    UIBase::Awake();
    if (eng::Button* b = ButtonAt(this, "panel/confirmBtn")) {
        confirmConn_ = b->onClick.Subscribe([this] { OnConfirm(); });
    }
    if (eng::Button* b = ButtonAt(this, "panel/closeBtn")) {
        closeConn_ = b->onClick.Subscribe([this] { OnCancel(); });
    }
    // Cancel shares its handler with the close button, so both leave the game running.
    if (eng::Button* b = ButtonAt(this, "panel/cancelBtn")) {
        cancelConn_ = b->onClick.Subscribe([this] { OnCancel(); });
    }
}

void ExitConfirmUI::OnConfirm() {
    PlayClickSound();
    // The window is closed before the quit request, so it does not depend on what happens after
    // Quit.
    Close();
    eng::Device::Get().Quit();
}

void ExitConfirmUI::OnCancel() {
    PlayClickSound();
    Close();
}

}  // namespace game
