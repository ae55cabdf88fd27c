// Line renderer data.
#include "engine/render/LineRenderer.h"

#include "engine/core/Transform.h"
#include "engine/render/detail/RenderLists.h"
#include "engine/resources/detail/TemplateFields.h"

namespace eng {

// Holds a polyline for the renderer: while enabled it sits in the shared line list, and WorldPoint
// converts its points on demand. Load fills the same public fields from a template, with shorthand
// keys applied before the specific ones.
Vec3 LineRenderer::WorldPoint(size_t i) const {
    return useWorldSpace ? points[i] : GetTransform()->TransformPoint(points[i]);
}

void LineRenderer::OnEnable() {
    detail::RenderLists::Lines().Add(this, listSlot_);
}
void LineRenderer::OnDisable() {
    detail::RenderLists::Lines().Remove(listSlot_);
}

Result<void> LineRenderer::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "LineRenderer", detail::UnknownFields::Allow);
    if (const nlohmann::json* pts = f.Find("points")) {
        // Cleared only when the key is present, so a template replaces the list rather than
        // appending to it.
        points.clear();
        bool ok = pts->is_array();
        for (size_t i = 0; ok && i < pts->size(); ++i) {
            auto xs = detail::TemplateFields::ParseFloats((*pts)[i]);
            ok = xs && xs->size() == 3;
            if (ok) {
                points.push_back({(*xs)[0], (*xs)[1], (*xs)[2]});
            }
        }
        if (!ok) {
            f.Error("points", "expected [[x, y, z], ...]");
        }
    }
    f.Read("useWorldSpace", useWorldSpace);
    // Negative marks "not given". The shorthand goes first so the specific keys can override one
    // end: width 0.2 with endWidth 0.05 tapers from 0.2 to 0.05.
    float width = -1;
    f.Read("width", width);
    if (width >= 0) {
        SetWidth(width);
    }
    f.Read("startWidth", startWidth);
    f.Read("endWidth", endWidth);
    // Same scheme as width, with a negative alpha as the marker.
    Color c{-1, -1, -1, -1};
    f.Read("color", c);
    if (c.a >= 0) {
        SetColor(c);
    }
    f.Read("startColor", startColor);
    f.Read("endColor", endColor);
    return f.Finish();
}

}  // namespace eng
