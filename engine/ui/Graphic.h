// Graphic: what the canvas draws and the event system hits: Image (rounded, gradient, outlined and
// shadowed shapes, sprites, fill amounts), RawImage (a camera's render texture) and Text (Text.h).
// Drawn in hierarchy order, so later siblings cover earlier ones and win the pointer. Each has a
// colour whose alpha Tweens::Fade drives, and raycastTarget to let the pointer through. An Image
// may draw through a UI material (Material.h: the mask that cuts a hole at "_Point").
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Tween.h"
#include "engine/math/Color.h"
#include "engine/render/UiDrawList.h"

namespace eng {

class Material;

namespace detail {
class TemplateFields;
}

// How a graphic is drawn this frame; given by the canvas walk, valid for one Draw call.
struct UiPaint {
    UiRect rect;              // Screen pixels before the object's own scale and rotation.
    float scale = 1;          // Canvas units to pixels.
    bool desaturate = false;  // Under a button that cannot be pressed: half saturation.
    Color Tint(Color c) const;
};

class Graphic : public Component, public Fadeable {
public:
    Color color = Color::White();
    bool raycastTarget = true;  // False: the pointer passes through to what lies below.

    float Alpha() const override { return color.a; }
    void SetAlpha(float alpha) override { color.a = alpha; }
    virtual void Draw(UiDrawList& list, const UiPaint& paint) const = 0;

protected:
    void ReadGraphicFields(detail::TemplateFields& f);  // color, raycastTarget.
};

enum class ImageKind { Shape, Sprite };

class Image final : public Graphic {
public:
    std::shared_ptr<const Texture> sprite;  // Null: a shape in `color` (or the gradient).
    UiRect uv{0, 0, 1, 1};
    float radius = 0;       // Corner radius, canvas units; >= half the height gives a pill.
    bool gradient = false;  // True: color at the top, gradientBottom at the bottom.
    Color gradientBottom = Color::White();
    float outlineWidth = 0;  // Canvas units inside the edge.
    Color outlineColor = Color::Black();
    UiShadow shadow{{0, 0}, 0, Color::Clear()};  // Canvas units; alpha 0: none.
    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;  // 0..1, clamped when drawn.
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;

    // The panel and button shadow of the game's look: black 25 %, offset (0, -8), blur 16.
    void SetDropShadow() { shadow = {{0, -8}, 16, {0, 0, 0, 0.25f}}; }
    void Draw(UiDrawList& list, const UiPaint& paint) const override;

    // The UI material it draws through; null (the default) is the plain look. Shared with every
    // image built from the same template fields until GetMaterial gives this image its own copy.
    const std::shared_ptr<Material>& SharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This image's own material, copied from the shared one on the first call (a plain material of
    // no shader when there is none); valid while the image lives or until SetSharedMaterial.
    Material* GetMaterial();

    // Fields: color, raycastTarget, sprite (a texture path, loaded now), uv [x, y, w, h], radius,
    // gradient [top, bottom] colours, outline {width, color}, shadow (true for the look's drop
    // shadow, or {offset, blur, color}), fillMethod (None, Horizontal, Vertical, Radial360),
    // fillAmount, fillOrigin (Bottom, Right, Top, Left), fillClockwise, material (Material fields:
    // {"shader": "UI/Mask", "vectors": {"_Point": [x, y]}, "floats": {"_Radius": 110}}).
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

private:
    void DrawShape(UiDrawList& list, const UiPaint& paint) const;

    std::shared_ptr<Material> material_;
    bool ownMaterial_ = false;
};

class RawImage final : public Graphic {
public:
    std::shared_ptr<RenderTexture> texture;  // A camera's target; null draws the colour.
    UiRect uvRect{0, 0, 1, 1};
    float radius = 0;
    void Draw(UiDrawList& list, const UiPaint& paint) const override;
    // Fields: color, raycastTarget, uvRect [x, y, w, h], radius. The texture is set in code.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;
};

}  // namespace eng
