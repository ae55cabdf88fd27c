/*
 * Holds the battle paused while a row of timers plays. Awake collects the timers, Show sets the
 * shared pause flag, hides them and starts the CountDown routine, which takes them off the front
 * of the list one by one. When the list is empty, the routine clears the flag and closes the
 * window.
 */
#include "game/shell/CountingDownUI.h"

#include "engine/ui/Animator.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/Utils.h"

namespace game {

void CountingDownUI::Awake() {
    UIBase::Awake();
    if (timers.empty()) {
        if (eng::Transform* list = mFindChildRecursive(GetTransform(), "timers")) {
            for (int i = 0; i < list->ChildCount(); ++i) {
                timers.emplace_back(list->GetChild(i)->GetGameObject());
            }
        }
    }
}

void CountingDownUI::Show() {
    UIBase::Show();
    GlobalData::isPaused = true;
    for (const auto& timer : timers) {
        if (eng::GameObject* t = timer.Get()) {
            t->SetActive(false);
        }
    }
    StartRoutine(CountDown());
}

eng::Routine CountingDownUI::CountDown() {
    eng::ObjRef<CountingDownUI> self(this);
    while (true) {
        // Looked up again on each pass, since the window may have been destroyed during the wait.
        CountingDownUI* ui = self.Get();
        if (ui == nullptr) {
            co_return;
        }
        if (ui->timers.empty()) {
            break;
        }
        // The reference is copied out before erase, which destroys the list's own entry.
        eng::ObjRef<eng::GameObject> timer = ui->timers.front();
        ui->timers.erase(ui->timers.begin());
        eng::GameObject* t = timer.Get();
        if (t == nullptr) {
            continue;
        }
        t->SetActive(true);
        // Its animator plays its default state on enable and ends in "Finished". A timer without
        // one shows for a second, so the battle is never left paused.
        eng::ObjRef<eng::Animator> anim(t->GetComponent<eng::Animator>());
        if (!anim) {
            co_await eng::Wait::RealSeconds(1.0);
        } else {
            // A destroyed or disabled animator also ends the wait, as it could never reach the
            // final state.
            co_await eng::Wait::Until([anim] {
                eng::Animator* a = anim.Get();
                return a == nullptr || !a->IsActiveAndEnabled() || a->IsInState(eng::UIAnimHash::kFinished);
            });
        }
        if (eng::GameObject* shown = timer.Get()) {
            shown->SetActive(false);
        }
    }
    GlobalData::isPaused = false;
    if (CountingDownUI* ui = self.Get()) {
        ui->Close();
    }
}

}  // namespace game
