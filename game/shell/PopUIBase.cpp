/*
 * Adds a run-once close callback and a switch between two backgrounds to the basic window, with
 * Show making both ready for the next use.
 */
#include "game/shell/PopUIBase.h"

#include "game/gamedata/Utils.h"

namespace game {

void PopUIBase::Awake() {
    UIBase::Awake();
    if (!bgPop) {
        if (eng::Transform* t = mFindChildRecursive(GetTransform(), "bgPop")) {
            bgPop = t->GetGameObject();
        }
    }
    if (!bgNormal) {
        if (eng::Transform* t = mFindChildRecursive(GetTransform(), "bgNormal")) {
            bgNormal = t->GetGameObject();
        }
    }
}

void PopUIBase::Show() {
    UIBase::Show();
    // A window shown again may run its callback again.
    cbRan_ = false;
    ChangePopBg(false);
}

void PopUIBase::Close() {
    // Read before UIBase::Close begins the close, or a first call would look like a repeat.
    const bool first = !isClosing();
    UIBase::Close();
    // A second tap on close replays the sound but must not open the chain's next pop-up again.
    if (first && !cbRan_ && cb) {
        cbRan_ = true;
        // Runs a copy, because the callback may call SetCallBack and replace cb while it is still
        // executing.
        std::function<void()> callback = cb;
        callback();
    }
}

void PopUIBase::SetCallBack(std::function<void()> callback) {
    cb = std::move(callback);
}

void PopUIBase::ChangePopBg(bool active) {
    if (eng::GameObject* pop = bgPop.Get()) {
        pop->SetActive(active);
    }
    if (eng::GameObject* normal = bgNormal.Get()) {
        normal->SetActive(!active);
    }
}

}  // namespace game
