// Scrolling lists.
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/resources/detail/TemplateFields.h"
#include "engine/ui/detail/Walk.h"

namespace eng {

// Moves a content rect under a view in response to drags, then lets it glide. OnDrag shifts the
// content's anchoredPosition and keeps a smoothed velocity, which Update spends and decays once
// dragging_ is cleared. Both end their move with Clamp, which pulls the content back into bounds
// and stops the axis that hit an edge. Awake finds the content from the path that Load stores, so
// Load has to run first for a custom path to count.
float ScrollRect::Scale() const {
    return uidetail::ResolveGeom(*GetGameObject()).scale;
}

void ScrollRect::Awake() {
    // A content reference set beforehand wins over the path search.
    if (content) {
        return;
    }
    for (const std::string& path : contentPath_.empty()
                                       ? std::vector<std::string>{"Viewport/Content", "Content"}
                                       : std::vector<std::string>{contentPath_}) {
        if (Transform* t = GetTransform()->Find(path)) {
            content = t->GetGameObject()->GetComponent<RectTransform>();
            // The search ends at the first path that names an object, even if that object has no
            // RectTransform; content is then null and the drag, glide and position methods do
            // nothing with it.
            break;
        }
    }
}

void ScrollRect::OnBeginDrag(const PointerEventData&) {
    dragging_ = true;
    velocity_ = {};
}

void ScrollRect::OnDrag(const PointerEventData& e) {
    RectTransform* rt = content.Get();
    if (rt == nullptr) {
        return;
    }
    // The pointer delta is divided by the canvas scale to match anchoredPosition: at scale 2, a 10
    // pixel drag moves the content 5 units.
    Vec2 d = e.delta / Scale();
    Vec2 move{horizontal ? d.x : 0, vertical ? d.y : 0};
    rt->anchoredPosition = rt->anchoredPosition + move;
    Clamp();
    float dt = Time::UnscaledDeltaTime();
    if (dt > 0) {
        // Smoothed, so the glide after release follows the last few events, not one jittery one.
        Vec2 v = move / dt;
        velocity_ = velocity_ * 0.5f + v * 0.5f;
    }
}

void ScrollRect::OnEndDrag(const PointerEventData&) {
    dragging_ = false;
}

void ScrollRect::Update() {
    // A list at rest returns before Clamp, so a new content size meets the bounds at the next drag
    // or glide.
    if (dragging_ || (velocity_.x == 0 && velocity_.y == 0)) {
        return;
    }
    RectTransform* rt = content.Get();
    if (rt == nullptr || !inertia) {
        velocity_ = {};
        return;
    }
    float dt = Time::UnscaledDeltaTime();
    rt->anchoredPosition = rt->anchoredPosition + velocity_ * dt;
    // Raising the rate to dt makes the decay independent of frame rate: at 0.135, a speed of 1000
    // is 135 after one second, however many frames that took.
    velocity_ = velocity_ * std::pow(decelerationRate, dt);
    // The decay alone never quite reaches zero, so speeds under one unit per second are cut off.
    if (velocity_.Length() < 1) {
        velocity_ = {};
    }
    Clamp();
}

// Keeps the content covering the view: a content taller than the view may not leave a gap at the
// top or bottom; a shorter one stays at the top.
void ScrollRect::Clamp() {
    RectTransform* rt = content.Get();
    if (rt == nullptr) {
        return;
    }
    UiRect view = uidetail::ResolveGeom(*GetGameObject()).rect;
    UiRect c = rt->CanvasRect();
    Vec2 fix;
    if (vertical) {
        float top = c.y + c.height, viewTop = view.y + view.height;
        // With y up, a view top at 600 and a content top at 580 give a fix of 20. Content that
        // fits is pinned to the top whichever way it has strayed.
        if (c.height <= view.height || top < viewTop) {
            fix.y = viewTop - top;
        } else if (c.y > view.y) {
            fix.y = view.y - c.y;
        }
    }
    if (horizontal) {
        float right = c.x + c.width, viewRight = view.x + view.width;
        // The same rule sideways, except that content that fits is pinned to the left edge.
        if (c.width <= view.width || c.x > view.x) {
            fix.x = view.x - c.x;
        } else if (right < viewRight) {
            fix.x = viewRight - right;
        }
    }
    if (fix.x != 0 || fix.y != 0) {
        // Both rects are in canvas units with scale left out, so the gap can be added to
        // anchoredPosition as it is.
        rt->anchoredPosition = rt->anchoredPosition + fix;
        if (fix.x != 0) {
            velocity_.x = 0;
        }
        if (fix.y != 0) {
            velocity_.y = 0;
        }
    }
}

float ScrollRect::VerticalNormalizedPosition() const {
    const RectTransform* rt = content.Get();
    if (rt == nullptr) {
        return 1;
    }
    UiRect view = uidetail::ResolveGeom(*GetGameObject()).rect;
    UiRect c = rt->CanvasRect();
    float travel = c.height - view.height;
    if (travel <= 0) {
        return 1;
    }
    // With a view of 600 and content of 1000 the travel is 400; a content top 100 above the view's
    // top gives 1 - 100 / 400 = 0.75.
    return std::clamp(1 - ((c.y + c.height) - (view.y + view.height)) / travel, 0.0f, 1.0f);
}

void ScrollRect::SetVerticalNormalizedPosition(float value) {
    RectTransform* rt = content.Get();
    if (rt == nullptr) {
        return;
    }
    UiRect view = uidetail::ResolveGeom(*GetGameObject()).rect;
    UiRect c = rt->CanvasRect();
    float travel = std::max(0.0f, c.height - view.height);
    float wantTop = view.y + view.height + (1 - std::clamp(value, 0.0f, 1.0f)) * travel;
    rt->anchoredPosition.y += wantTop - (c.y + c.height);
    // A glide still under way would carry the content off the position just set.
    velocity_ = {};
}

Result<void> ScrollRect::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "ScrollRect");
    f.Read("content", contentPath_);
    f.Read("vertical", vertical);
    f.Read("horizontal", horizontal);
    f.Read("inertia", inertia);
    f.Read("decelerationRate", decelerationRate);
    // Written as a negated range so that NaN fails too. A rate of 1 would keep the glide from ever
    // slowing.
    if (f.Ok() && !(decelerationRate >= 0 && decelerationRate < 1)) {
        f.Error("decelerationRate", fmt::format("{}; expected 0 <= rate < 1", decelerationRate));
    }
    return f.Finish();
}

}  // namespace eng
