// LoadingMaskUI: the delayed busy indicator.
#include "game/shell/startup/LoadingMaskUI.h"

#include <cmath>

#include "engine/app/Time.h"

namespace game {

void LoadingMaskUI::Awake() {
    UIBase::Awake();
    if (eng::Transform* t = GetTransform()->Find("loading")) {
        loading = t->GetGameObject();
        t->GetGameObject()->SetActive(false);
    }
}

void LoadingMaskUI::Show() {
    UIBase::Show();
    // Cancels a countdown still running from an earlier Show. Otherwise a second Show after 0.4 s
    // would reveal the indicator 0.1 s later instead of after the full delay.
    StopRoutine(reveal_);
    if (eng::GameObject* o = loading.Get()) {
        o->SetActive(false);
    }
    reveal_ = StartRoutine(RevealIndicator());
}

eng::Routine LoadingMaskUI::RevealIndicator() {
    co_await eng::Wait::RealSeconds(kIndicatorDelaySec);
    if (eng::GameObject* o = loading.Get()) {
        o->SetActive(true);
    }
}

void LoadingMaskUI::Update() {
    eng::GameObject* o = loading.Get();
    if (o == nullptr || !o->ActiveInHierarchy()) {
        return;
    }
    if (eng::Transform* spinner = o->GetTransform()->Find("spinner")) {
        // At 300 degrees per second a full turn takes 1.2 s. The remainder keeps the angle below
        // 360: 350 plus a 0.1 s frame gives 380, stored as 20.
        spin_ = std::fmod(spin_ + eng::Time::UnscaledDeltaTime() * 300.0f, 360.0f);
        spinner->SetLocalEulerAngles({0, 0, -spin_});
    }
}

}  // namespace game
