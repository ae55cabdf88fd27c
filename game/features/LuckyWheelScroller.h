// LuckyWheelScroller: one strip of a slot-machine reel. Its children are the symbols, laid out
// downwards from y 0; the strip moves up at `speed` until the reel takes it over to stop it on a
// symbol. The reel (LuckyWheelController) stacks its strips into an endless band. Game thread only.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"

namespace eng {
class RectTransform;
}

namespace game {

class LuckyWheelScroller final : public eng::Component {
public:
    std::vector<eng::ObjRef<eng::RectTransform>> items;  // The children, in order.
    eng::ObjRef<eng::RectTransform> firstRect, lastRect;
    eng::ObjRef<eng::RectTransform> rectTransform;  // Its own rectangle.
    float speed = 0;
    float topMaxY = 0;   // First item's height x item count: above it the strip is out of view.
    float downMaxY = 0;  // Minus the first item's height: below it the strip is out of view.
    float height = 0;    // First item's height x item count.
    bool isManualScrolling = false;

    // Reads the items and extents and lays the items out: the first at y 0, each next one its own
    // height below the previous. Safe to call again.
    void Init();
    float Y() const;  // Its anchored y.
    void SetY(float y);
    bool isInSight() const;  // downMaxY <= y < topMaxY.
    float FirstHeight() const;
    // The child of that name, or null.
    eng::RectTransform* FindItem(std::string_view name) const;
    // Stops the constant motion and moves up by `distance` over durationSec (eased), running
    // `done` at the end. The move adds to y frame by frame, so the band may still wrap the strip.
    void ScrollBy(float distance, float durationSec, std::function<void()> done);

protected:
    void Update() override;
};

}  // namespace game
