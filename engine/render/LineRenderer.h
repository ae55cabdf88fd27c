// LineRenderer: a polyline drawn as a flat ribbon facing the camera (guide lines, trails). Points
// are in world space, or local to the GameObject when useWorldSpace is false. Game thread only.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vec.h"

namespace eng {

class LineRenderer final : public Component {
public:
    std::vector<Vec3> points;
    bool useWorldSpace = true;
    float startWidth = 0.1f;  // World units.
    float endWidth = 0.1f;
    Color startColor = Color::White();
    Color endColor = Color::White();

    void SetWidth(float width) { startWidth = endWidth = width; }
    void SetColor(Color c) { startColor = endColor = c; }
    Vec3 WorldPoint(size_t i) const;  // points[i] in world space.

    // Fields: points [[x, y, z], ...], useWorldSpace, width (or startWidth/endWidth), color (or
    // startColor/endColor).
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int listSlot_ = -1;
};

}  // namespace eng
