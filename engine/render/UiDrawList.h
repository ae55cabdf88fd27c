// UiDrawList: the 2-D primitives drawn over the scene each frame: rounded rectangles (solid or a
// vertical gradient, outlined, with soft shadows), sprites and raw images (render textures) with
// fill amounts, and text. The UI module records into Renderer::Ui() during the frame; the renderer
// draws the list in recording order (painter's order) and clears it. Commands become vertices at
// once, so consecutive commands on the same texture, clip and material share one draw call. Screen
// pixels, origin bottom-left. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vec.h"
#include "engine/render/Text.h"

namespace eng {

struct Texture;
struct RenderTexture;
class Material;

struct UiShadow {
    Vec2 offset{0, -8};
    float blur = 16;              // Pixels of soft edge.
    Color color{0, 0, 0, 0.25f};  // Alpha 0: no shadow.
};

struct UiRectStyle {
    UiRect rect;
    float radius = 0;            // Corner radius, pixels; clamped to half the shorter side.
    Color top = Color::White();  // Top and bottom of a vertical gradient; equal for a solid fill.
    Color bottom = Color::White();
    float outlineWidth = 0;  // Pixels inside the edge; 0: none.
    Color outlineColor = Color::Black();
    UiShadow shadow{{0, 0}, 0, Color::Clear()};
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
enum class FillOrigin { Bottom, Right, Top, Left };  // Horizontal uses Left/Right, Vertical Bottom/Top.

struct UiImage {
    UiRect rect;
    std::shared_ptr<const Texture> texture{};        // A sprite; or
    std::shared_ptr<RenderTexture> renderTexture{};  // a camera's target (a raw image). Neither: white.
    UiRect uv{0, 0, 1, 1};                           // Part of the texture, origin bottom-left.
    Color color = Color::White();
    float radius = 0;  // Rounds the image's corners.
    FillMethod fill = FillMethod::None;
    float fillAmount = 1;                      // 0..1.
    FillOrigin fillOrigin = FillOrigin::Left;  // Radial360 default in Unity is Bottom.
    bool fillClockwise = true;                 // Radial only.
};

// 2-D affine map: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
struct UiTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    static UiTransform Rotation(float degrees, Vec2 pivot);
    static UiTransform Scale(Vec2 scale, Vec2 pivot);
    UiTransform operator*(const UiTransform& inner) const;  // Applies inner first.
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
};

struct UiVertex {
    float x, y;                                  // Screen pixels.
    float u, v;                                  // Texture coordinates (v down in sprite images).
    uint32_t color;                              // RGBA8.
    float localX, localY;                        // Position relative to the shape's centre, unrotated pixels.
    float halfW, halfH;                          // The shape's half size.
    float radius, outline, softness, mode;       // mode: 0 shape, 1 textured, 2 glyph.
    uint32_t outlineColor;                       // RGBA8.
    float fillAmount, fillStart, fillDirection;  // Radial fill; amount >= 1: none.
};

// A run of indices that draw with one texture, one clip and one material.
struct UiBatch {
    uint64_t textureSerial = 0;  // Texture::serial or RenderTexture::serial; 0: none needed.
    std::shared_ptr<const Texture> texture;
    std::shared_ptr<RenderTexture> renderTexture;
    bool clipped = false;
    UiRect clip;
    // Null: the plain UI look. Otherwise its shader and values, read when the batch is drawn.
    std::shared_ptr<const Material> material;
    float materialUnitPx = 1;  // Pixels per canvas unit for the material's lengths.
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;
};

class UiDrawList {
public:
    void Rect(const UiRectStyle& style);
    void Image(const UiImage& image);
    void Text(std::string_view text, UiRect box, const TextStyle& style);

    void PushAlpha(float alpha);  // Multiplies every colour's alpha until the matching Pop.
    void PopAlpha();
    void PushClip(UiRect clip);  // Intersects with the current clip (scissor, axis-aligned).
    void PopClip();
    void PushTransform(const UiTransform& t);  // Composes with the current transform.
    void PopTransform();
    // Draws what follows with a UI material (Material.h) until the matching Pop; the innermost
    // wins. unitPx turns the material's canvas-unit lengths into pixels. Null: the plain look.
    void PushMaterial(std::shared_ptr<const Material> material, float unitPx);
    void PopMaterial();

    void Clear();  // The renderer calls it after drawing; the stacks must be balanced (asserts).
    bool Empty() const { return indices_.empty(); }
    const std::vector<UiVertex>& Vertices() const { return vertices_; }
    const std::vector<uint32_t>& Indices() const { return indices_; }
    const std::vector<UiBatch>& Batches() const { return batches_; }

private:
    UiBatch& BatchFor(uint64_t serial, const std::shared_ptr<const Texture>& tex,
                      const std::shared_ptr<RenderTexture>& rt);
    void Quad(UiBatch& batch, const UiVertex corners[4]);
    void Shape(UiRect rect, float radius, Color top, Color bottom, float outline, Color outlineColor,
               float softness);

    std::vector<UiVertex> vertices_;
    std::vector<uint32_t> indices_;
    std::vector<UiBatch> batches_;
    std::vector<float> alpha_{1.0f};
    std::vector<UiRect> clips_;
    std::vector<UiTransform> transforms_{UiTransform{}};
    struct MaterialScope {
        std::shared_ptr<const Material> material;
        float unitPx = 1;
    };
    std::vector<MaterialScope> materials_{MaterialScope{}};
};

}  // namespace eng
