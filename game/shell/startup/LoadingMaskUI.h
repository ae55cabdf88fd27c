// LoadingMaskUI: a modal mask over the screen while a server call runs. Its busy indicator
// ("loading") appears only 0.5 s after the mask is shown (real time), so a call that ends sooner
// closes the mask before anything flickers.
#pragma once

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "game/shell/UIBase.h"

namespace game {

class LoadingMaskUI final : public UIBase {
public:
    static constexpr double kIndicatorDelaySec = 0.5;
    eng::ObjRef<eng::GameObject> loading;

    void Show() override;

protected:
    void Awake() override;
    void Update() override;  // Turns the spinner.

private:
    eng::Routine RevealIndicator();
    eng::RoutineHandle reveal_;
    float spin_ = 0;
};

}  // namespace game
