// RectTransform: where a UI object sits inside its parent's rectangle, as anchors (fractions of the
// parent), a pivot (fraction of itself), an anchored position and a size delta, all in canvas units
// (the canvas's reference resolution, 750 x 1334, y up). Layout ignores scale and rotation; the
// object's Transform local scale and z rotation then turn it about its pivot (tweens and the
// Animator drive those). An object under a canvas without a RectTransform fills its parent.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Vec.h"
#include "engine/render/Text.h"

namespace eng {

class Canvas;

enum class RectAxis { Horizontal, Vertical };

class RectTransform final : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};  // Fractions of the parent rect, origin bottom-left.
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};          // Fraction of this rect that anchoredPosition places.
    Vec2 anchoredPosition;           // Pivot relative to the anchors' reference point, canvas units.
    Vec2 sizeDelta{100.0f, 100.0f};  // Size minus the anchors' span, canvas units.

    // Edges relative to the anchor corners (Unity's offsetMin/offsetMax); setting keeps the others.
    Vec2 OffsetMin() const;
    Vec2 OffsetMax() const;
    void SetOffsetMin(Vec2 offset);
    void SetOffsetMax(Vec2 offset);
    // Sets the size on one axis whatever the anchors span (sizeDelta absorbs the difference).
    void SetSizeWithCurrentAnchors(RectAxis axis, float size);
    void Stretch();  // Anchors 0..1, zero offsets: fills the parent.

    // The rect relative to the pivot in canvas units ({-pivot * size, size}). Computed on each call
    // from the parent chain, so it is current even before the first frame is drawn.
    UiRect Rect() const;
    Vec2 Size() const;
    // The laid-out rect in canvas units, origin at the canvas's bottom-left; scale not applied.
    UiRect CanvasRect() const;
    // Corners in screen pixels with every scale and rotation applied: bottom-left, top-left,
    // top-right, bottom-right (Unity's order). The canvas is the nearest root Canvas above.
    void GetWorldCorners(Vec2 corners[4]) const;
    Vec2 ScreenCenter() const;   // Middle of the world corners, screen pixels.
    Canvas* RootCanvas() const;  // Null when no canvas is above; valid for this call.

    // Places a rect inside a parent rect (both canvas units). The layout rule on its own.
    UiRect LayoutIn(UiRect parent) const;

    // Fields: anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta ([x, y] each), and
    // offsetMin, offsetMax (applied after the others).
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;
};

}  // namespace eng
