/*
 * Evaluates shapes and colours, both plain functions of a point, into a grid of pixels. The shape
 * and paint builders return closures holding their own copies of the arguments, so they can be
 * nested and kept after the call that made them. Canvas::Fill is the one place that runs them: it
 * samples the shape at each pixel, turns distance into coverage and blends the paint over what is
 * there. Outline and Sticker go through Fill, so they obey the current frame, and later calls
 * cover earlier ones. Rgba8 converts the result without changing the canvas.
 */
#include "tools/skillicons/Painter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace skillicons {
namespace {

constexpr float kPi = 3.14159265358979f;

float Len(P p) {
    return std::sqrt(p.x * p.x + p.y * p.y);
}
float Dot(P a, P b) {
    return a.x * b.x + a.y * b.y;
}
float Clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// Positive degrees turn counter-clockwise with y up: (1, 0) by 90 becomes (0, 1). Box and Rotate
// pass the negated angle, because they turn the sampled point back rather than the shape forward.
P RotateBy(P p, float degrees) {
    const float a = degrees * kPi / 180;
    const float c = std::cos(a), s = std::sin(a);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}
float SegmentDistance(P p, P a, P b) {
    const P pa = p - a, ba = b - a;
    const float len2 = Dot(ba, ba);
    // h is how far along a to b the nearest point lies. Clamping it makes points past an end
    // measure to that end, which rounds the caps. When a equals b it stays 0, avoiding a division
    // by zero.
    const float h = len2 > 0 ? Clamp01(Dot(pa, ba) / len2) : 0;
    return Len(pa - ba * h);
}

}  // namespace

Rgba Hex(const char* hex, float alpha) {
    // The first character is skipped unread, so the '#' has to be there. "#FF8000" gives 1, about
    // 0.502 and 0.
    const unsigned long v = std::strtoul(hex + 1, nullptr, 16);
    return {static_cast<float>((v >> 16) & 0xFF) / 255, static_cast<float>((v >> 8) & 0xFF) / 255,
            static_cast<float>(v & 0xFF) / 255, alpha};
}
Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
Rgba Darker(Rgba c, float amount) {
    return Mix(c, {0, 0, 0, c.a}, amount);
}
Rgba Lighter(Rgba c, float amount) {
    return Mix(c, {1, 1, 1, c.a}, amount);
}
Rgba WithAlpha(Rgba c, float alpha) {
    c.a = alpha;
    return c;
}

Sdf Circle(P c, float r) {
    return [c, r](P p) { return Len(p - c) - r; };
}

Sdf Ellipse(P c, float rx, float ry) {
    // The distance of the stretched circle, corrected by the gradient length: exact on the axes
    // and close enough in between for a one-pixel edge ramp.
    return [c, rx, ry](P p) {
        const P q{(p.x - c.x) / rx, (p.y - c.y) / ry};
        const float k0 = Len(q);
        const P g{q.x / rx, q.y / ry};
        const float k1 = Len(g);
        // At the centre the gradient vanishes and the division below would be 0 / 0; the nearest
        // edge there is the shorter radius away.
        if (k1 < 1e-6f) {
            return -std::min(rx, ry);
        }
        return k0 * (k0 - 1) / k1;
    };
}

Sdf Box(P c, P half, float radius, float degrees) {
    return [c, half, radius, degrees](P p) {
        const P q0 = RotateBy(p - c, -degrees);
        // half already includes the rounding: the core shrinks by radius and the last line grows
        // it back. With half (0.5, 0.3) and radius 0.1, the point (0.7, 0) gives q (0.3, -0.2) and
        // a distance of 0.3 - 0.1 = 0.2.
        const P q{std::abs(q0.x) - half.x + radius, std::abs(q0.y) - half.y + radius};
        const P outside{std::max(q.x, 0.0f), std::max(q.y, 0.0f)};
        return Len(outside) + std::min(std::max(q.x, q.y), 0.0f) - radius;
    };
}

Sdf Segment(P a, P b, float halfWidth) {
    return [a, b, halfWidth](P p) { return SegmentDistance(p, a, b) - halfWidth; };
}

Sdf Polyline(const std::vector<P>& points, float halfWidth) {
    return [points, halfWidth](P p) {
        float d = 1e9f;
        // With fewer than two points the loop never runs and d stays huge, so the shape covers
        // nothing.
        for (size_t i = 0; i + 1 < points.size(); ++i) {
            d = std::min(d, SegmentDistance(p, points[i], points[i + 1]));
        }
        return d - halfWidth;
    };
}

Sdf Polygon(std::vector<P> v) {
    // Distance to the nearest edge, signed by the crossing count (works for either winding).
    return [v = std::move(v)](P p) {
        float d = 1e9f;
        bool inside = false;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i++) {
            d = std::min(d, SegmentDistance(p, v[j], v[i]));
            // Strict on one side only, so a vertex level with p is not counted twice where the
            // outline passes through it. Horizontal edges fail this test, which keeps the division
            // below from dividing by zero.
            if ((v[i].y > p.y) != (v[j].y > p.y) &&
                p.x < (v[j].x - v[i].x) * (p.y - v[i].y) / (v[j].y - v[i].y) + v[i].x) {
                inside = !inside;
            }
        }
        return inside ? -d : d;
    };
}

Sdf Star(P c, int points, float outer, float inner, float degrees) {
    std::vector<P> v;
    for (int i = 0; i < points * 2; ++i) {
        // Tips and notches alternate at half the tip spacing: five points at 90 degrees put a tip
        // at 90, a notch at 126 and the next tip at 162.
        const float a = (degrees + 180.0f * static_cast<float>(i) / static_cast<float>(points)) * kPi / 180;
        const float r = i % 2 == 0 ? outer : inner;
        v.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return Polygon(std::move(v));
}

Sdf Arc(P c, float r, float halfWidth, float fromDegrees, float toDegrees) {
    const float a0 = fromDegrees * kPi / 180, a1 = toDegrees * kPi / 180;
    const P e0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
    const P e1{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
    return [c, r, halfWidth, a0, a1, e0, e1](P p) {
        float a = std::atan2(p.y - c.y, p.x - c.x);
        // atan2 answers within -180 to 180 degrees, so the angle is raised by full turns until it
        // reaches the start. For an arc from 90 to 270, a point at -135 becomes 225 and counts as
        // inside the sweep; outside it, the distance to the nearer end gives round caps.
        while (a < a0) {
            a += 2 * kPi;
        }
        if (a <= a1) {
            return std::abs(Len(p - c) - r) - halfWidth;
        }
        return std::min(Len(p - e0), Len(p - e1)) - halfWidth;
    };
}

Sdf Union(Sdf a, Sdf b) {
    return [a = std::move(a), b = std::move(b)](P p) { return std::min(a(p), b(p)); };
}
Sdf Intersect(Sdf a, Sdf b) {
    return [a = std::move(a), b = std::move(b)](P p) { return std::max(a(p), b(p)); };
}
Sdf Subtract(Sdf a, Sdf b) {
    return [a = std::move(a), b = std::move(b)](P p) { return std::max(a(p), -b(p)); };
}
Sdf Grow(Sdf a, float by) {
    return [a = std::move(a), by](P p) { return a(p) - by; };
}
Sdf Rotate(Sdf a, P about, float degrees) {
    return [a = std::move(a), about, degrees](P p) { return a(about + RotateBy(p - about, -degrees)); };
}

Paint Solid(Rgba c) {
    return [c](P) { return c; };
}
Paint Vertical(Rgba top, Rgba bottom, float yTop, float yBottom) {
    return [=](P p) { return Mix(bottom, top, Clamp01((p.y - yBottom) / (yTop - yBottom))); };
}
Paint Radial(Rgba inner, Rgba outer, P c, float r) {
    return [=](P p) { return Mix(inner, outer, Clamp01(Len(p - c) / r)); };
}

Canvas::Canvas(int sizePx) : size_(sizePx), px_(static_cast<size_t>(sizePx) * sizePx * 4, 0.0f) {}

void Canvas::SetFrame(P offset, float scale) {
    offset_ = offset;
    scale_ = scale;
}

void Canvas::Fill(const Sdf& shape, const Paint& paint, float softness) {
    const float unitsPerPixel = 2.0f / static_cast<float>(size_);
    // The ramp is one pixel wide at the edge, wider for soft shapes; distances are in drawing
    // units, so the frame's scale turns them back into icon units.
    const float ramp = unitsPerPixel + softness;
    for (int row = 0; row < size_; ++row) {
        const float y = 1 - (static_cast<float>(row) + 0.5f) * unitsPerPixel;
        for (int col = 0; col < size_; ++col) {
            const float x = -1 + (static_cast<float>(col) + 0.5f) * unitsPerPixel;
            const P q{(x - offset_.x) / scale_, (y - offset_.y) / scale_};
            const float d = shape(q) * scale_;
            // Half covered exactly on the edge, full half a ramp inside and nothing half a ramp
            // outside.
            const float coverage = Clamp01(0.5f - d / ramp);
            if (coverage <= 0) {
                continue;
            }
            const Rgba c = paint(q);
            const float a = c.a * coverage;
            float* dst = &px_[(static_cast<size_t>(row) * size_ + col) * 4];
            // The colour is multiplied by its alpha here because the buffer is premultiplied;
            // dst[3] follows the same source-over rule.
            dst[0] = c.r * a + dst[0] * (1 - a);
            dst[1] = c.g * a + dst[1] * (1 - a);
            dst[2] = c.b * a + dst[2] * (1 - a);
            dst[3] = a + dst[3] * (1 - a);
        }
    }
}

void Canvas::Outline(const Sdf& shape, Rgba color, float width) {
    // Fill multiplies distances by the frame's scale, so dividing first keeps the width in icon
    // units: 0.04 at scale 0.5 grows the shape by 0.08, which lands as 0.04.
    Fill(Grow(shape, width / scale_), color);
}

void Canvas::Sticker(const Sdf& shape, const Paint& paint, Rgba outline, float width) {
    Outline(shape, outline, width);
    Fill(shape, paint);
}

std::vector<uint8_t> Canvas::Rgba8() const {
    std::vector<uint8_t> out(px_.size());
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(Clamp01(v) * 255)); };
    for (size_t i = 0; i < px_.size(); i += 4) {
        const float a = px_[i + 3];
        // Undoes the premultiplying: (0.5, 0, 0, 0.5) leaves as 255, 0, 0, 128. Fully transparent
        // pixels become all zeros instead of dividing by zero.
        const float inv = a > 1e-6f ? 1 / a : 0;
        out[i] = byte(px_[i] * inv);
        out[i + 1] = byte(px_[i + 1] * inv);
        out[i + 2] = byte(px_[i + 2] * inv);
        out[i + 3] = byte(a);
    }
    return out;
}

}  // namespace skillicons
