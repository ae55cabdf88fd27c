// Turning UI commands into vertices. Shapes are quads padded by their soft edge; the fragment
// shader cuts the rounded rectangle out of them by its signed distance, so corners, outlines and
// shadows cost no extra geometry and any run of shapes, text and one texture is a single draw.
#include "engine/render/UiDrawList.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"

namespace eng {
namespace {

constexpr float kPi = 3.14159265358979f;

// Red goes into the lowest byte and alpha into the highest. The clamp keeps a channel above 1 from
// spilling into its neighbour's byte. White with alpha 0.5 gives 127.5, rounded to 128, so
// 0x80FFFFFF.
uint32_t Pack(Color c, float alpha) {
    auto byte = [](float v) {
        return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a * alpha) << 24;
}

bool SameRect(const UiRect& a, const UiRect& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Radians clockwise from straight up, the measure kUiFragment takes with atan(x, y). The two must
// agree, or a radial fill starts on the wrong side.
float FillStartAngle(FillOrigin origin) {
    switch (origin) {
        case FillOrigin::Bottom:
            return kPi;
        case FillOrigin::Right:
            return kPi * 0.5f;
        case FillOrigin::Top:
            return 0;
        case FillOrigin::Left:
            return kPi * 1.5f;
    }
    return 0;
}

}  // namespace

// Positive degrees turn counter-clockwise, as y points up. The translation puts the pivot back
// where it was: 90 degrees about (10, 0) gives tx 10 and ty -10, so (10, 0) maps to itself.
UiTransform UiTransform::Rotation(float degrees, Vec2 pivot) {
    float r = degrees * kPi / 180.0f;
    float cs = std::cos(r), sn = std::sin(r);
    UiTransform t{cs, sn, -sn, cs, 0, 0};
    t.tx = pivot.x - (cs * pivot.x - sn * pivot.y);
    t.ty = pivot.y - (sn * pivot.x + cs * pivot.y);
    return t;
}

UiTransform UiTransform::Scale(Vec2 s, Vec2 pivot) {
    return {s.x, 0, 0, s.y, pivot.x - s.x * pivot.x, pivot.y - s.y * pivot.y};
}

// A matrix product: o's translation also passes through this map's linear part before tx and ty
// are added, so swapping the operands changes the result.
UiTransform UiTransform::operator*(const UiTransform& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
}

// Stores the running product, so drawing reads just the top entry and a pop restores the outer
// value. 0.5 inside 0.5 leaves 0.25.
void UiDrawList::PushAlpha(float alpha) {
    alpha_.push_back(alpha_.back() * std::clamp(alpha, 0.0f, 1.0f));
}

void UiDrawList::PopAlpha() {
    // Shape, Image and Text read alpha_.back() unchecked, so the bottom entry of 1 must stay.
    ENG_ASSERT(alpha_.size() > 1, "UiDrawList::PopAlpha without PushAlpha");
    alpha_.pop_back();
}

void UiDrawList::PushClip(UiRect clip) {
    if (!clips_.empty()) {
        const UiRect& o = clips_.back();
        float x0 = std::max(o.x, clip.x), y0 = std::max(o.y, clip.y);
        float x1 = std::min(o.x + o.width, clip.x + clip.width),
              y1 = std::min(o.y + o.height, clip.y + clip.height);
        // Clips that do not overlap give a size of 0, not a negative one, and still count as a
        // clip. {0, 0, 100, 100} with {50, 80, 100, 100} gives {50, 80, 50, 20}.
        clip = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clips_.push_back(clip);
}

void UiDrawList::PopClip() {
    ENG_ASSERT(!clips_.empty(), "UiDrawList::PopClip without PushClip");
    clips_.pop_back();
}

void UiDrawList::PushTransform(const UiTransform& t) {
    // With the new map on the right, a point goes through it first and then through the outer
    // ones.
    transforms_.push_back(transforms_.back() * t);
}

void UiDrawList::PopTransform() {
    ENG_ASSERT(transforms_.size() > 1, "UiDrawList::PopTransform without PushTransform");
    transforms_.pop_back();
}

void UiDrawList::PushMaterial(std::shared_ptr<const Material> material, float unitPx) {
    materials_.push_back({std::move(material), unitPx});
}

void UiDrawList::PopMaterial() {
    ENG_ASSERT(materials_.size() > 1, "UiDrawList::PopMaterial without PushMaterial");
    materials_.pop_back();
}

void UiDrawList::Clear() {
    // Three stacks keep one base entry; clips_ has none, because empty means unclipped there.
    ENG_ASSERT(alpha_.size() == 1 && clips_.empty() && transforms_.size() == 1 && materials_.size() == 1,
               "UiDrawList::Clear: unbalanced Push/Pop (alpha {}, clip {}, transform {}, material {})",
               alpha_.size() - 1, clips_.size(), transforms_.size() - 1, materials_.size() - 1);
    vertices_.clear();
    indices_.clear();
    batches_.clear();
}

// Only the last batch may grow, since joining an earlier one would change the painting order. A
// batch with serial 0 takes on the first real texture that comes: a shape, image 7 and text share
// one batch, then image 9 opens another. The returned reference dies when batches_ next grows, so
// use it before calling again.
UiBatch& UiDrawList::BatchFor(uint64_t serial, const std::shared_ptr<const Texture>& tex,
                              const std::shared_ptr<RenderTexture>& rt) {
    bool clipped = !clips_.empty();
    UiRect clip = clipped ? clips_.back() : UiRect{};
    const MaterialScope& mat = materials_.back();
    if (!batches_.empty()) {
        UiBatch& last = batches_.back();
        bool sameClip = last.clipped == clipped && (!clipped || SameRect(last.clip, clip));
        // The unit scale has no effect without a material, so a difference in it alone does not
        // split plain batches.
        bool sameMaterial =
            last.material == mat.material && (!mat.material || last.materialUnitPx == mat.unitPx);
        if (sameClip && sameMaterial &&
            (serial == 0 || last.textureSerial == 0 || last.textureSerial == serial)) {
            if (serial != 0 && last.textureSerial == 0) {
                last.textureSerial = serial;
                last.texture = tex;
                last.renderTexture = rt;
            }
            return last;
        }
    }
    UiBatch b;
    b.textureSerial = serial;
    b.texture = tex;
    b.renderTexture = rt;
    b.clipped = clipped;
    b.clip = clip;
    b.material = mat.material;
    b.materialUnitPx = mat.unitPx;
    b.firstIndex = static_cast<uint32_t>(indices_.size());
    batches_.push_back(std::move(b));
    return batches_.back();
}

// The batch must be the last one, because its indices have to run on unbroken from firstIndex.
// Only x and y are transformed; localX and localY stay in the shape's own space, so the shader's
// distance also holds for a rotated shape. With 8 vertices stored, the indices are 8, 9, 10, 8,
// 10, 11.
void UiDrawList::Quad(UiBatch& batch, const UiVertex corners[4]) {
    auto base = static_cast<uint32_t>(vertices_.size());
    const UiTransform& t = transforms_.back();
    for (int i = 0; i < 4; ++i) {
        UiVertex v = corners[i];
        Vec2 p = t.Apply({v.x, v.y});
        v.x = p.x;
        v.y = p.y;
        vertices_.push_back(v);
    }
    // Corners are bottom-left, bottom-right, top-right, top-left.
    indices_.insert(indices_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    batch.indexCount += 6;
}

void UiDrawList::Shape(UiRect r, float radius, Color top, Color bottom, float outline, Color outlineColor,
                       float softness) {
    if (r.width <= 0 || r.height <= 0) {
        return;
    }
    float alpha = alpha_.back();
    if (alpha <= 0) {
        return;
    }
    // The fade ends softness / 2 outside the edge, or half a pixel outside a hard one, so the quad
    // must reach past the rectangle. Softness 16 fades out at 8 pixels; the pad is 17.
    float pad = softness + 1.0f;
    float hw = r.width * 0.5f, hh = r.height * 0.5f;
    float cx = r.x + hw, cy = r.y + hh;
    radius = std::clamp(radius, 0.0f, std::min(hw, hh));
    UiVertex v{};
    v.halfW = hw;
    v.halfH = hh;
    v.radius = radius;
    v.outline = outline;
    v.softness = softness;
    v.mode = 0;
    v.outlineColor = Pack(outlineColor, alpha);
    v.fillAmount = 1;
    UiVertex q[4] = {v, v, v, v};
    const float xs[4] = {-hw - pad, hw + pad, hw + pad, -hw - pad};
    const float ys[4] = {-hh - pad, -hh - pad, hh + pad, hh + pad};
    for (int i = 0; i < 4; ++i) {
        q[i].localX = xs[i];
        q[i].localY = ys[i];
        q[i].x = cx + xs[i];
        q[i].y = cy + ys[i];
        q[i].color = Pack(i < 2 ? bottom : top, alpha);
    }
    Quad(BatchFor(0, nullptr, nullptr), q);
}

void UiDrawList::Rect(const UiRectStyle& s) {
    // The shadow is recorded first so that the rectangle paints over it. Half the blur is added to
    // its corners: radius 12 with blur 16 gives 20.
    if (s.shadow.color.a > 0) {
        UiRect sr = s.rect;
        sr.x += s.shadow.offset.x;
        sr.y += s.shadow.offset.y;
        Shape(sr, s.radius + s.shadow.blur * 0.5f, s.shadow.color, s.shadow.color, 0, Color::Clear(),
              s.shadow.blur);
    }
    Shape(s.rect, s.radius, s.top, s.bottom, s.outlineWidth, s.outlineColor, 0);
}

void UiDrawList::Image(const UiImage& img) {
    float alpha = alpha_.back();
    if (alpha <= 0 || img.rect.width <= 0 || img.rect.height <= 0) {
        return;
    }
    UiRect r = img.rect;
    UiRect uv = img.uv;
    float amount = std::clamp(img.fillAmount, 0.0f, 1.0f);
    // The uv rectangle is cut by the same share as the quad, so the picture is cropped and not
    // squeezed. At 200 pixels wide, amount 0.25 from Right keeps 50, moves x by 150 and uv.x by
    // three quarters of its width.
    if (img.fill == FillMethod::Horizontal) {
        float keep = r.width * amount;
        if (img.fillOrigin == FillOrigin::Right) {
            r.x += r.width - keep;
            uv.x += uv.width * (1 - amount);
        }
        r.width = keep;
        uv.width *= amount;
    } else if (img.fill == FillMethod::Vertical) {
        float keep = r.height * amount;
        if (img.fillOrigin == FillOrigin::Top) {
            r.y += r.height - keep;
            uv.y += uv.height * (1 - amount);
        }
        r.height = keep;
        uv.height *= amount;
    }
    // Leaving before BatchFor keeps a fully trimmed image from opening a batch with no indices.
    if (r.width <= 0 || r.height <= 0 || (img.fill == FillMethod::Radial360 && amount <= 0)) {
        return;
    }
    // The sprite wins when both are set. With neither, serial 0 leads to mode 0, a plain coloured
    // shape.
    uint64_t serial = img.texture ? img.texture->serial : img.renderTexture ? img.renderTexture->serial : 0;
    UiBatch& batch = BatchFor(serial, img.texture, img.renderTexture);
    float hw = r.width * 0.5f, hh = r.height * 0.5f;
    float cx = r.x + hw, cy = r.y + hh;
    UiVertex v{};
    v.color = Pack(img.color, alpha);
    v.halfW = hw;
    v.halfH = hh;
    v.radius = std::clamp(img.radius, 0.0f, std::min(hw, hh));
    v.mode = serial != 0 ? 1.0f : 0.0f;
    v.fillAmount = img.fill == FillMethod::Radial360 ? amount : 1.0f;
    v.fillStart = FillStartAngle(img.fill == FillMethod::Radial360 ? img.fillOrigin : FillOrigin::Top);
    v.fillDirection = img.fillClockwise ? 1.0f : -1.0f;
    UiVertex q[4] = {v, v, v, v};
    const float xs[4] = {-hw, hw, hw, -hw};
    const float ys[4] = {-hh, -hh, hh, hh};
    // Sprites are stored top row first, render textures bottom row first (as GL draws them).
    bool flip = img.texture != nullptr;
    for (int i = 0; i < 4; ++i) {
        q[i].localX = xs[i];
        q[i].localY = ys[i];
        q[i].x = cx + xs[i];
        q[i].y = cy + ys[i];
        float u = uv.x + (xs[i] > 0 ? uv.width : 0);
        float vv = uv.y + (ys[i] > 0 ? uv.height : 0);
        q[i].u = u;
        q[i].v = flip ? 1 - vv : vv;
    }
    Quad(batch, q);
}

void UiDrawList::Text(std::string_view text, UiRect box, const TextStyle& style) {
    float alpha = alpha_.back();
    if (alpha <= 0 || text.empty()) {
        return;
    }
    TextLayoutResult laid = TextLayout::Layout(text, style, box);
    if (laid.glyphs.empty()) {
        return;
    }
    // The pointer holds through the loop because Quad grows vertices_ and indices_ but not
    // batches_.
    UiBatch* batch = &BatchFor(0, nullptr, nullptr);
    for (const PlacedGlyph& g : laid.glyphs) {
        UiVertex v{};
        v.color = Pack(g.color, alpha);
        v.mode = 2;
        v.fillAmount = 1;
        v.halfW = g.rect.width * 0.5f;
        v.halfH = g.rect.height * 0.5f;
        UiVertex q[4] = {v, v, v, v};
        const float xs[4] = {g.rect.x, g.rect.x + g.rect.width, g.rect.x + g.rect.width, g.rect.x};
        const float ys[4] = {g.rect.y, g.rect.y, g.rect.y + g.rect.height, g.rect.y + g.rect.height};
        const float us[4] = {g.u0, g.u1, g.u1, g.u0};
        // Corners run bottom first, so v1 belongs to the glyph's lower edge and v0 to its upper
        // one.
        const float vs[4] = {g.v1, g.v1, g.v0, g.v0};
        for (int i = 0; i < 4; ++i) {
            q[i].x = xs[i];
            q[i].y = ys[i];
            q[i].u = us[i];
            q[i].v = vs[i];
        }
        Quad(*batch, q);
    }
}

}  // namespace eng
