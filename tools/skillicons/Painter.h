// Painter: a tiny vector painter for the skill icons. Shapes are signed distance functions in icon
// units (negative inside), so every edge is anti-aliased by its own distance and outlines are just
// the shape grown by the outline width. Colours compose in premultiplied floats and leave as
// straight-alpha RGBA8, top row first, which is what eng::WritePng stores. Same input, same bytes:
// nothing here reads a clock or a random source. Used only by brightlake-skillicons.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace skillicons {

struct P {
    float x = 0, y = 0;
};
inline P operator+(P a, P b) {
    return {a.x + b.x, a.y + b.y};
}
inline P operator-(P a, P b) {
    return {a.x - b.x, a.y - b.y};
}
inline P operator*(P a, float s) {
    return {a.x * s, a.y * s};
}

struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;  // Straight alpha, 0..1.
};
Rgba Hex(const char* hex, float alpha = 1);  // "#RRGGBB".
Rgba Mix(Rgba a, Rgba b, float t);
Rgba Darker(Rgba c, float amount);   // Towards black by amount (0..1).
Rgba Lighter(Rgba c, float amount);  // Towards white.
Rgba WithAlpha(Rgba c, float alpha);

// A shape: the signed distance from a point to its edge, in icon units.
using Sdf = std::function<float(P)>;
Sdf Circle(P c, float r);
Sdf Ellipse(P c, float rx, float ry);  // Near-exact for the mild aspect ratios used here.
Sdf Box(P c, P half, float radius = 0, float degrees = 0);
Sdf Segment(P a, P b, float halfWidth);  // A capsule.
Sdf Polyline(const std::vector<P>& points, float halfWidth);
Sdf Polygon(std::vector<P> points);  // Any simple polygon, either winding.
Sdf Star(P c, int points, float outer, float inner, float degrees = 90);     // First tip at `degrees`.
Sdf Arc(P c, float r, float halfWidth, float fromDegrees, float toDegrees);  // Counter-clockwise.
Sdf Union(Sdf a, Sdf b);
Sdf Intersect(Sdf a, Sdf b);
Sdf Subtract(Sdf a, Sdf b);  // a without b.
Sdf Grow(Sdf a, float by);   // Negative shrinks.
Sdf Rotate(Sdf a, P about, float degrees);

// A fill: the colour at a point, in icon units.
using Paint = std::function<Rgba(P)>;
Paint Solid(Rgba c);
Paint Vertical(Rgba top, Rgba bottom, float yTop, float yBottom);
Paint Radial(Rgba inner, Rgba outer, P c, float r);

class Canvas {
public:
    // A square of sizePx pixels showing icon units [-1, 1] on both axes, y up.
    explicit Canvas(int sizePx);

    // Maps later shapes: a point q of the drawing lands at offset + q * scale.
    void SetFrame(P offset, float scale);

    // Paints the shape; softness (icon units) widens the edge ramp for shadows and glows.
    void Fill(const Sdf& shape, const Paint& paint, float softness = 0);
    void Fill(const Sdf& shape, Rgba color, float softness = 0) { Fill(shape, Solid(color), softness); }
    // The sticker look: the shape grown by `outline` in the outline colour, then the shape itself.
    void Sticker(const Sdf& shape, const Paint& paint, Rgba outline, float width);
    void Sticker(const Sdf& shape, Rgba color, Rgba outline, float width) {
        Sticker(shape, Solid(color), outline, width);
    }
    // Only the grown shape: the outline under parts that are filled one by one.
    void Outline(const Sdf& shape, Rgba color, float width);

    int Size() const { return size_; }
    std::vector<uint8_t> Rgba8() const;

private:
    int size_;
    P offset_{};
    float scale_ = 1;
    std::vector<float> px_;  // Premultiplied RGBA, top row first.
};

}  // namespace skillicons
