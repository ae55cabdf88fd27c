// RectTransform layout.
#include "engine/ui/RectTransform.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/resources/detail/TemplateFields.h"
#include "engine/ui/detail/Walk.h"

namespace eng {

// Converts between the stored layout values (anchors, pivot, position, size delta) and the
// rectangles they describe. LayoutIn is the layout rule itself and depends on nothing but the
// parent rect it is given. The queries go through uidetail::ResolveGeom, which works down the
// parent chain on each call, so no result is cached here. The offset setters rewrite sizeDelta and
// anchoredPosition together, and the next query sees the change.
Vec2 RectTransform::OffsetMin() const {
    return {anchoredPosition.x - sizeDelta.x * pivot.x, anchoredPosition.y - sizeDelta.y * pivot.y};
}

Vec2 RectTransform::OffsetMax() const {
    return {anchoredPosition.x + sizeDelta.x * (1 - pivot.x),
            anchoredPosition.y + sizeDelta.y * (1 - pivot.y)};
}

void RectTransform::SetOffsetMin(Vec2 offset) {
    // Read before sizeDelta changes, since the max edge must stay put. With size 100, pivot 0.5
    // and position 0 it is 50; a new min of 10 gives size 40 and position 30, so max is still 30 +
    // 20 = 50.
    Vec2 max = OffsetMax();
    sizeDelta = max - offset;
    anchoredPosition = {offset.x + sizeDelta.x * pivot.x, offset.y + sizeDelta.y * pivot.y};
}

void RectTransform::SetOffsetMax(Vec2 offset) {
    Vec2 min = OffsetMin();
    sizeDelta = offset - min;
    anchoredPosition = {min.x + sizeDelta.x * pivot.x, min.y + sizeDelta.y * pivot.y};
}

void RectTransform::SetSizeWithCurrentAnchors(RectAxis axis, float size) {
    const Transform* parent = GetTransform()->Parent();
    UiRect p = parent != nullptr ? uidetail::ResolveGeom(*parent->GetGameObject()).rect : UiRect{};
    if (axis == RectAxis::Horizontal) {
        // With anchors 0 to 1 under a parent 750 wide, a size of 700 is stored as -50. This fits
        // the parent's present width; if the parent is resized later, so is this rect.
        sizeDelta.x = size - (anchorMax.x - anchorMin.x) * p.width;
    } else {
        sizeDelta.y = size - (anchorMax.y - anchorMin.y) * p.height;
    }
}

void RectTransform::Stretch() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    anchoredPosition = {};
    sizeDelta = {};
}

UiRect RectTransform::LayoutIn(UiRect parent) const {
    float ax0 = parent.x + anchorMin.x * parent.width, ay0 = parent.y + anchorMin.y * parent.height;
    float ax1 = parent.x + anchorMax.x * parent.width, ay1 = parent.y + anchorMax.y * parent.height;
    float w = ax1 - ax0 + sizeDelta.x, h = ay1 - ay0 + sizeDelta.y;
    // The pivot fraction is used twice: here to pick a point between the anchors, and below to
    // step back from it by part of the own size. Centred anchors and pivot with size 100 in a 750
    // x 1334 parent give x = 375 - 50 = 325 and y = 667 - 50 = 617.
    float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
    float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
    return {px - pivot.x * w, py - pivot.y * h, w, h};
}

UiRect RectTransform::CanvasRect() const {
    return uidetail::ResolveGeom(*GetGameObject()).rect;
}

Vec2 RectTransform::Size() const {
    UiRect r = CanvasRect();
    return {r.width, r.height};
}

UiRect RectTransform::Rect() const {
    Vec2 s = Size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

void RectTransform::GetWorldCorners(Vec2 corners[4]) const {
    uidetail::NodeGeom g = uidetail::ResolveGeom(*GetGameObject());
    // The matrix turns and scales about pivots given in pixels, so it needs the pixel rect and not
    // the canvas-unit one.
    UiRect r = g.PixelRect();
    corners[0] = g.matrix.Apply({r.x, r.y});
    corners[1] = g.matrix.Apply({r.x, r.y + r.height});
    corners[2] = g.matrix.Apply({r.x + r.width, r.y + r.height});
    corners[3] = g.matrix.Apply({r.x + r.width, r.y});
}

Vec2 RectTransform::ScreenCenter() const {
    Vec2 c[4];
    GetWorldCorners(c);
    return (c[0] + c[2]) * 0.5f;
}

Canvas* RectTransform::RootCanvas() const {
    return uidetail::FindRootCanvas(*GetGameObject());
}

Result<void> RectTransform::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "RectTransform");
    f.Read("anchorMin", anchorMin);
    f.Read("anchorMax", anchorMax);
    f.Read("pivot", pivot);
    f.Read("anchoredPosition", anchoredPosition);
    f.Read("sizeDelta", sizeDelta);
    // The offsets are worked out from pivot, position and size, so those must be read first.
    // Offsets of 10 and -10 on one axis with pivot 0.5 end as size -20 and position 0.
    if (f.Find("offsetMin") != nullptr) {
        Vec2 v;
        f.Read("offsetMin", v);
        SetOffsetMin(v);
    }
    if (f.Find("offsetMax") != nullptr) {
        Vec2 v;
        f.Read("offsetMax", v);
        SetOffsetMax(v);
    }
    return f.Finish();
}

}  // namespace eng
