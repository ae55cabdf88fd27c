/*
 * Runs one reel. Awake prepares and collects the strips, Start stacks them, and from then on each
 * strip moves itself up while Update takes the one that has left at the top back to the bottom. A
 * chain of tweens ends the run: a delay, the slow-down through SetSpeed, then ScrollToTarget,
 * whose strip moves call Finish. Update keeps working during that last move, so `curShow` and the
 * wrapping stay current until the strips rest.
 */
#include "game/features/LuckyWheelController.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/ui/RectTransform.h"
#include "game/features/LuckyWheelScroller.h"

namespace game {
namespace {

constexpr float kSlowSpeed = 400;
constexpr float kSlowSec = 1;
constexpr float kStopSec = 2;

}  // namespace

void LuckyWheelController::Awake() {
    for (LuckyWheelScroller* s : GetGameObject()->GetComponentsInChildren<LuckyWheelScroller>(true)) {
        s->Init();
        s->speed = speed;
        scrollers.emplace_back(s);
    }
}

// The name is first read when the slow-down ends, `due` plus one second after Start.
// `wheelFinished` is not cleared here, so a reel that has finished does not report again.
void LuckyWheelController::Init(std::string name, std::function<void(LuckyWheelController*)> finish) {
    luckyName = std::move(name);
    finishAction = std::move(finish);
}

void LuckyWheelController::Start() {
    LineUp();
    // The tween callbacks may run after the reel is gone, so they hold an ObjRef and look it up
    // each time instead of keeping `this`.
    const eng::ObjRef<LuckyWheelController> self(this);
    eng::Tweens::DelayedCall(
        due,
        [self] {
            LuckyWheelController* reel = self.Get();
            if (reel == nullptr) {
                return;
            }
            eng::Tweens::Float(reel->speed, kSlowSpeed, kSlowSec,
                               [self](float v) {
                                   if (LuckyWheelController* r = self.Get()) {
                                       r->SetSpeed(v);
                                   }
                               })
                .SetUpdate(true)
                .SetTarget(reel)
                .OnComplete([self] {
                    if (LuckyWheelController* r = self.Get()) {
                        r->ScrollToTarget();
                    }
                });
        },
        true)
        .SetTarget(this);
}

void LuckyWheelController::LineUp() {
    LuckyWheelScroller* previous = nullptr;
    for (const auto& ref : scrollers) {
        LuckyWheelScroller* s = ref.Get();
        if (s == nullptr) {
            continue;
        }
        if (previous == nullptr) {
            s->SetY(0);
        } else {
            eng::RectTransform* last = previous->lastRect.Get();
            eng::RectTransform* first = s->firstRect.Get();
            const float lastY = last != nullptr ? last->anchoredPosition.y : 0.0f;
            const float lastH = last != nullptr ? last->sizeDelta.y : 0.0f;
            const float firstH = first != nullptr ? first->sizeDelta.y : 0.0f;
            // Item positions count as centres, hence the two half heights. With four items of 100
            // the last sits at -300, so the second strip goes to 0 - 300 - 50 - 50 = -400, one
            // strip height below the first.
            s->SetY(previous->Y() + lastY - lastH / 2 - firstH / 2);
        }
        previous = s;
    }
}

// Strips move by their own copy of the speed, so writing the `speed` field alone would not change
// a strip that is already running.
void LuckyWheelController::SetSpeed(float value) {
    speed = value;
    for (const auto& ref : scrollers) {
        if (LuckyWheelScroller* s = ref.Get()) {
            s->speed = value;
        }
    }
}

// A strip that is not in the list also gives 0, so pass one taken from `scrollers`, as `curShow`
// is.
size_t LuckyWheelController::IndexOf(const LuckyWheelScroller* s) const {
    for (size_t i = 0; i < scrollers.size(); ++i) {
        if (scrollers[i].Get() == s) {
            return i;
        }
    }
    return 0;
}

void LuckyWheelController::Update() {
    const size_t n = scrollers.size();
    if (n < 2) {
        return;
    }
    // Two strips can both be in sight where one hands over to the other; the upper one is shown
    // until it leaves, so the strip after it is always the one directly below.
    LuckyWheelScroller* top = nullptr;
    for (const auto& ref : scrollers) {
        if (LuckyWheelScroller* s = ref.Get();
            s != nullptr && s->isInSight() && (top == nullptr || s->Y() > top->Y())) {
            top = s;
        }
    }
    if (top != nullptr) {
        curShow = top;
    }
    LuckyWheelScroller* shown = curShow.Get();
    if (shown == nullptr) {
        return;
    }
    const size_t i = IndexOf(shown);
    // Adding n first keeps the unsigned index from dropping below zero: with n = 2 and i = 0 the
    // strip before is 1.
    LuckyWheelScroller* before = scrollers[(i + n - 1) % n].Get();
    if (before == nullptr || before->isInSight()) {
        return;
    }
    // The strip that left at the top goes to the bottom of the band: directly below the strip
    // that precedes it in the band (with two strips, the one in view).
    LuckyWheelScroller* bottom = scrollers[(i + n - 2) % n].Get();
    // The y test lets a strip wrap once per lap. With two strips of 400, the one at 400 goes to 0
    // - 400 = -400, and is then no longer above the shown one.
    if (bottom != nullptr && before->Y() > shown->Y()) {
        before->SetY(bottom->Y() - bottom->height);
    }
}

bool LuckyWheelController::TargetDistance(float* distance) const {
    LuckyWheelScroller* shown = curShow.Get();
    if (shown == nullptr || scrollers.empty()) {
        return false;
    }
    LuckyWheelScroller* next = scrollers[(IndexOf(shown) + 1) % scrollers.size()].Get();
    eng::RectTransform* target = next != nullptr ? next->FindItem(luckyName) : nullptr;
    if (target == nullptr) {
        return false;
    }
    // The next strip lies one height below the shown one, so this is how far its symbol is under y
    // 0. With height 400, shown at 50 and the symbol at -200, it stands at -550 and d is 550.
    float d = shown->height - shown->Y() - target->anchoredPosition.y;
    // Too short a way gets one more strip height: with items of 100, d = 100 becomes 500. The
    // symbol in the same place one strip further on then lands in the middle, so the strips need
    // the same symbol order.
    if (d < 2 * shown->FirstHeight()) {
        d += shown->height;
    }
    *distance = d;
    return true;
}

void LuckyWheelController::ScrollToTarget() {
    float distance = 0;
    if (!TargetDistance(&distance)) {
        // Without a target the strips keep running at the slow speed and `finishAction` is not
        // called.
        ENG_LOG_WARN("game", "LuckyWheelController: no symbol '{}' to stop on", luckyName);
        return;
    }
    const eng::ObjRef<LuckyWheelController> self(this);
    for (const auto& ref : scrollers) {
        if (LuckyWheelScroller* s = ref.Get()) {
            // One distance, measured before any strip moves, goes to all of them, which keeps
            // their spacing. Each strip calls Finish at its end, and only the first call counts.
            s->ScrollBy(distance, kStopSec, [self] {
                if (LuckyWheelController* r = self.Get()) {
                    r->Finish();
                }
            });
        }
    }
}

void LuckyWheelController::Finish() {
    if (wheelFinished) {
        return;
    }
    // Set before the callback, so a call to Finish from inside it returns at once.
    wheelFinished = true;
    if (finishAction) {
        finishAction(this);
    }
}

}  // namespace game
