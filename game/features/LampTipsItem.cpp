// LampTipsItem: the line's motion.
#include "game/features/LampTipsItem.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/gamedata/Utils.h"

namespace game {

std::string LampTipsItem::LineText(const LampData& data) {
    // Amounts print with two decimals: 0.3 becomes 0.30 and 28 becomes 28.00.
    return fmt::format(
        "<color='#FF0000'>【红包】</color>恭喜<color='#FF0000'>{}</color> "
        "成功提现<color='#FF0000'>{:.2f}</color>元!",
        data.name, data.money);
}

void LampTipsItem::Awake() {
    eng::Transform* t = GetTransform();
    if (eng::Transform* r = mFindChildRecursive(t, "root")) {
        root = eng::ObjRef<eng::RectTransform>(r->GetGameObject()->GetComponent<eng::RectTransform>());
    }
    if (eng::Transform* c = mFindChildRecursive(t, "content")) {
        content = eng::ObjRef<eng::Text>(c->GetGameObject()->GetComponent<eng::Text>());
    }
}

void LampTipsItem::SetData(const LampData& data, std::function<void()> done) {
    if (eng::RectTransform* r = root.Get()) {
        // Moved to the start position at once, because Run may wait up to 2 s before the first
        // slide touches it.
        r->anchoredPosition = {kStartX, 0};
    }
    if (eng::Text* t = content.Get()) {
        t->text = LineText(data);
    }
    StartRoutine(Run(std::move(done)));
}

// Moves root linearly, one step per frame. From 0 to -1000 in 0.5 s, 0.1 s gives k = 0.2 and x =
// -200; a last frame that overshoots to 0.52 s is capped at k = 1, so the line ends exactly on
// `to`.
eng::Routine LampTipsItem::Slide(float from, float to, float sec, bool snap) {
    for (float t = 0; t < sec;) {
        co_await eng::Wait::NextFrame();
        t += eng::Time::DeltaTime();
        const float k = std::min(t / sec, 1.0f);
        const float x = from + (to - from) * k;
        // Resolved anew each frame, since the object may go away between frames.
        if (eng::RectTransform* r = root.Get()) {
            r->anchoredPosition = {snap ? std::round(x) : x, r->anchoredPosition.y};
        }
    }
}

eng::Routine LampTipsItem::Run(std::function<void()> done) {
    co_await eng::Wait::Seconds(eng::Random::Range(0.0f, 2.0f));
    co_await Slide(kStartX, 0, 1.0f, false);
    co_await eng::Wait::Seconds(1.0);
    co_await Slide(0, kEndX, 0.5f, true);
    // Kept as the last step: the banner's completion destroys this very line.
    if (done) {
        done();
    }
}

}  // namespace game
