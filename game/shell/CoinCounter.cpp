/*
 * Shows the coin balance as text and animates it when the balance changes. Awake finds the text,
 * writes the current balance and subscribes to AddGold; each event then drives a counting tween
 * and a scale pulse. Callbacks hold a weak reference and check it before use, and OnDestroy drops
 * the listener and the count.
 */
#include "game/shell/CoinCounter.h"

#include <cmath>

#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/EventCenter.h"

namespace game {

void CoinCounter::Awake() {
    if (!num) {
        if (eng::Transform* t = mFindChildRecursive(GetTransform(), "num")) {
            num = t->GetGameObject()->GetComponent<eng::Text>();
        }
    }
    Set(PlayerData::Coin());
    eng::ObjRef<CoinCounter> self(this);
    token_ = EventCenter::AddGold.AddListener([self](int from, int to) {
        CoinCounter* counter = self.Get();
        if (counter == nullptr) {
            return;
        }
        // An unfinished count would otherwise keep writing its own values over the new one.
        counter->count_.Kill();
        counter->count_ = eng::Tweens::Float(static_cast<float>(from), static_cast<float>(to), kCountSec,
                                             [self](float v) {
                                                 if (CoinCounter* c = self.Get()) {
                                                     // Rounds to the nearest coin, where a plain cast
                                                     // would cut 10.6 to 10.
                                                     c->Set(static_cast<int>(std::lround(v)));
                                                 }
                                             })
                              .SetUpdate(true)
                              .SetTarget(counter);
        eng::Transform* t = counter->GetTransform();
        // Ends a pulse still running before the scale is reset. The count is targeted at the
        // counter, not the transform, so it goes on.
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
