// CoinCounter: the coin balance shown in a window's corner (UIBase::InjectCoin adds it from the
// TemplateMapping id "coin"). It shows PlayerData's coins; on EventCenter::AddGold it pulses
// (1.2 -> 1) and counts from the old balance up to the new one over half a second.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Tween.h"
#include "engine/ui/Text.h"

namespace game {

// What every gold counter does on EventCenter::AddGold: a tween (real time, bound to `owner`) of
// the number from `from` to `to` over `seconds`, handing each value rounded to the nearest
// integer to `show`. CoinCounter, CoinPresenter and GoldPresenter count through it.
eng::TweenRef CountGold(eng::Component* owner, int from, int to, float seconds,
                        std::function<void(int)> show);

class CoinCounter final : public eng::Component {
public:
    static constexpr float kCountSec = 0.5f;
    eng::ObjRef<eng::Text> num;  // Child "num".
    int Shown() const { return shown_; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Set(int value);
    uint64_t token_ = 0;
    int shown_ = 0;
    eng::TweenRef count_;
};

}  // namespace game
