/*
 * Lays out the symbols of one strip and moves the strip in one of two ways. Update adds a constant
 * speed until ScrollBy sets `isManualScrolling`, after which only the tween and outside SetY calls
 * change y. Init must run first, since the extents, the sight test and the item lookup all rest on
 * what it reads.
 */
#include "game/features/LuckyWheelScroller.h"

#include <memory>

#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/ui/RectTransform.h"

namespace game {

void LuckyWheelScroller::Init() {
    rectTransform = GetComponent<eng::RectTransform>();
    items.clear();
    eng::Transform* t = GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) {
        if (auto* rect = t->GetChild(i)->GetGameObject()->GetComponent<eng::RectTransform>()) {
            items.emplace_back(rect);
        }
    }
    firstRect = items.empty() ? eng::ObjRef<eng::RectTransform>() : items.front();
    lastRect = items.empty() ? eng::ObjRef<eng::RectTransform>() : items.back();
    // FirstHeight reads `firstRect`, so this has to follow its assignment. The extents take every
    // item to be as tall as the first: four of 100 give a top limit of 400 and a bottom limit of
    // -100. With no items both are 0 and the strip is never in sight.
    const float first = FirstHeight();
    topMaxY = first * static_cast<float>(items.size());
    downMaxY = -first;
    height = topMaxY;
    float y = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        eng::RectTransform* rect = items[i].Get();
        if (i > 0) {
            y -= rect->sizeDelta.y;
        }
        rect->anchoredPosition = {rect->anchoredPosition.x, y};
    }
}

float LuckyWheelScroller::FirstHeight() const {
    eng::RectTransform* first = firstRect.Get();
    return first == nullptr ? 0.0f : first->sizeDelta.y;
}

float LuckyWheelScroller::Y() const {
    eng::RectTransform* rect = rectTransform.Get();
    return rect == nullptr ? 0.0f : rect->anchoredPosition.y;
}

void LuckyWheelScroller::SetY(float y) {
    if (eng::RectTransform* rect = rectTransform.Get()) {
        rect->anchoredPosition = {rect->anchoredPosition.x, y};
    }
}

bool LuckyWheelScroller::isInSight() const {
    const float y = Y();
    return downMaxY <= y && y < topMaxY;
}

eng::RectTransform* LuckyWheelScroller::FindItem(std::string_view name) const {
    for (const auto& ref : items) {
        // The first match wins when names repeat. Items that have since been destroyed are
        // skipped.
        if (eng::RectTransform* rect = ref.Get(); rect != nullptr && rect->GetGameObject()->Name() == name) {
            return rect;
        }
    }
    return nullptr;
}

void LuckyWheelScroller::ScrollBy(float distance, float durationSec, std::function<void()> done) {
    // Nothing in this class clears the flag again, so the strip rests where the tween leaves it.
    isManualScrolling = true;
    // Holds the tween value already applied, so that each step adds only the difference. If the
    // reel wraps the strip from 400 to -400 between values 100 and 160, the next step gives -340;
    // setting an absolute y would undo the wrap.
    auto moved = std::make_shared<float>(0.0f);
    const eng::ObjRef<LuckyWheelScroller> self(this);
    eng::Tweens::Float(0, distance, durationSec,
                       [self, moved](float v) {
                           if (LuckyWheelScroller* s = self.Get()) {
                               s->SetY(s->Y() + v - *moved);
                           }
                           *moved = v;
                       })
        .SetEase(eng::Ease::OutQuad)
        .SetTarget(this)
        .OnComplete(std::move(done));
}

void LuckyWheelScroller::Update() {
    if (!isManualScrolling) {
        SetY(Y() + speed * eng::Time::DeltaTime());
    }
}

}  // namespace game
