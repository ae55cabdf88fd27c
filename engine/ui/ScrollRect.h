// ScrollRect: a clipped view over a taller (or wider) content child, dragged by the pointer with
// inertia after release, kept inside its bounds. Children are clipped to the ScrollRect's own rect
// for drawing and for the pointer. A drag that begins on a button inside it scrolls instead of
// clicking. The content's size is its RectTransform's; set it as the list grows.
#pragma once

#include <string>

#include "engine/core/ObjRef.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"

namespace eng {

class ScrollRect final : public Component, public PointerHandler {
public:
    ObjRef<RectTransform> content;
    bool vertical = true;
    bool horizontal = false;
    bool inertia = true;
    float decelerationRate = 0.135f;  // Velocity kept after one second of gliding.

    Vec2 Velocity() const { return velocity_; }  // Canvas units per second.
    // 1: the content's top is at the view's top; 0: its bottom at the bottom. 1 when it fits.
    float VerticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float value);
    void StopMovement() { velocity_ = {}; }

    bool HandlesDrag() const override { return true; }
    void OnBeginDrag(const PointerEventData& e) override;
    void OnDrag(const PointerEventData& e) override;
    void OnEndDrag(const PointerEventData& e) override;

    // Fields: content (child path, default "Viewport/Content" then "Content"), vertical, horizontal,
    // inertia, decelerationRate.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Awake() override;
    void Update() override;

private:
    void Clamp();
    float Scale() const;
    std::string contentPath_;
    Vec2 velocity_;
    bool dragging_ = false;
};

}  // namespace eng
