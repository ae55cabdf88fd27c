/*
 * Drives a money label that shows random amounts until a caller supplies the real one. The rolling
 * routine rewrites the text over and over, so SetContent stops it before writing; otherwise the
 * next roll would replace the real amount.
 */
#include "game/cash/FlowMoneyHelper.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Random.h"

namespace game {

void FlowMoneyHelper::Awake() {
    if (!flowAmout) {
        flowAmout = GetGameObject()->GetComponent<eng::Text>();
    }
}

std::string FlowMoneyHelper::RollText() {
    // The upper bound is exclusive, so amounts run from 10.00 to 99.99.
    const int a = eng::Random::Range(1, 10);
    const int b = eng::Random::Range(0, 10);
    const int c = eng::Random::Range(0, 10);
    const int d = eng::Random::Range(0, 10);
    return fmt::format("{0}{1}.{2}{3}元", a, b, c, d);
}

void FlowMoneyHelper::SetContent(const std::string& content) {
    StopRoutine(rolling_);
    rolling_ = {};
    if (eng::Text* t = flowAmout.Get()) {
        t->text = content + "Y";
    }
}

void FlowMoneyHelper::StartRolling() {
    if (!IsRolling()) {
        rolling_ = StartRoutine(ChangeFlowAmout());
    }
}

eng::Routine FlowMoneyHelper::ChangeFlowAmout() {
    for (;;) {
        if (eng::Text* t = flowAmout.Get()) {
            t->text = RollText();
        }
        for (int i = 0; i < 3; ++i) {
            co_await eng::Wait::NextFrame();
        }
    }
}

}  // namespace game
