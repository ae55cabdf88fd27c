/*
 * Keeps a coin label in step with the balance. Awake finds the label, writes the current balance
 * and subscribes to AddGold; each event replaces the running count and restarts the pulse. The
 * count passes its values to Set, the one place that writes the label, and OnDestroy ends both the
 * subscription and the count.
 */
#include "game/shell/CoinCounter.h"

#include <cmath>
#include <utility>

#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/EventCenter.h"

namespace game {

eng::TweenRef CountGold(eng::Component* owner, int from, int to, float seconds,
                        std::function<void(int)> show) {
    return eng::Tweens::Float(static_cast<float>(from), static_cast<float>(to), seconds,
                              [show = std::move(show)](float v) { show(static_cast<int>(std::lround(v))); })
        .SetUpdate(true)
        .SetTarget(owner);
}

void CoinCounter::Awake() {
    if (!num) {
        if (eng::Transform* t = mFindChildRecursive(GetTransform(), "num")) {
            num = t->GetGameObject()->GetComponent<eng::Text>();
        }
    }
    Set(PlayerData::Coin());
    // The callbacks hold a checked reference, not a raw pointer, so a late call finds null once
    // the counter is gone.
    eng::ObjRef<CoinCounter> self(this);
    token_ = EventCenter::AddGold.AddListener([self](int from, int to) {
        CoinCounter* counter = self.Get();
        if (counter == nullptr) {
            return;
        }
        counter->count_.Kill();
        counter->count_ = CountGold(counter, from, to, kCountSec, [self](int v) {
            if (CoinCounter* c = self.Get()) {
                c->Set(v);
            }
        });
        eng::Transform* t = counter->GetTransform();
        // Ends a pulse still running from an earlier event, which would otherwise fight over the
        // scale. The count is bound to the component, not the transform.
        eng::Tweens::Kill(t);
        t->SetLocalScale({1.2f, 1.2f, 1.2f});
        eng::Tweens::Scale(t, 1.0f, 0.25f).SetEase(eng::Ease::OutBack).SetUpdate(true).SetTarget(t);
    });
}

void CoinCounter::OnDestroy() {
    EventCenter::AddGold.RemoveListener(token_);
    count_.Kill();
}

void CoinCounter::Set(int value) {
    shown_ = value;
    if (eng::Text* t = num.Get()) {
        t->text = std::to_string(value);
    }
}

}  // namespace game
