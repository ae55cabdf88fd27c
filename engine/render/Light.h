// Light: a directional light shining along its GameObject's forward, and RenderSettings, the
// scene-wide ambient colour. The renderer lights meshes with the brightest enabled directional
// light plus the ambient term; with no light at all, meshes show ambient and a soft default key.
// Game thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vec.h"

namespace eng {

enum class LightType { Directional };

class Light final : public Component {
public:
    LightType type = LightType::Directional;
    Color color = Color::White();
    float intensity = 1;

    Vec3 Direction() const;  // World space, unit length: where the light travels.

    // The enabled light the renderer uses this frame (highest intensity), or null.
    static Light* Main();

    // Fields: type ("Directional"), color, intensity.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int listSlot_ = -1;
};

class RenderSettings {
public:
    static Color AmbientLight() { return ambient_; }
    static void SetAmbientLight(Color c) { ambient_ = c; }

private:
    // Soft, slightly warm fill so the shadowed sides of toys keep their colour.
    static inline Color ambient_{0.46f, 0.46f, 0.50f, 1};
};

}  // namespace eng
