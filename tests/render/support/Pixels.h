// Pixel counting for screenshot checks: how much of a region of a captured frame is near a colour,
// and where a UI object is on the screen. Regions are in pixels with the origin at the bottom left,
// as the renderer's viewport is; the captured image is stored top row first.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"

namespace eng::test {

struct Region {
    int x0, y0, x1, y1;  // Pixels, origin bottom-left, half-open.
};

inline int Area(Region r) {
    return (r.x1 - r.x0) * (r.y1 - r.y0);
}

// A colour as the look writes it ("#7FD3FF").
inline Color Hex(const char* hex) {
    return *Color::FromHex(hex);
}

// Where a UI object's RectTransform lies on the screen.
inline Region RegionOf(const GameObject* obj) {
    Vec2 corners[4];
    obj->GetComponent<RectTransform>()->GetWorldCorners(corners);
    return {int(corners[0].x), int(corners[0].y), int(corners[2].x), int(corners[2].y)};
}
inline Region RegionOf(const Component* c) {
    return RegionOf(c->GetGameObject());
}
// The part at `path` under `root`; records a failure (and is empty) when there is none.
inline Region RegionOf(const Component* root, const char* path) {
    Transform* t = root->GetTransform()->Find(path);
    EXPECT_NE(t, nullptr) << path;
    return t != nullptr ? RegionOf(t->GetGameObject()) : Region{0, 0, 0, 0};
}

// Pixels within `tol` (0..255 per channel) of the colour, in the region (whole image by default).
inline int CountNear(const CapturedImage& img, Color c, int tol, Region r = {0, 0, 1 << 30, 1 << 30}) {
    auto target = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    const int tr = target(c.r), tg = target(c.g), tb = target(c.b);
    int count = 0;
    for (int y = std::max(0, r.y0); y < std::min(img.height, r.y1); ++y) {
        const int row = img.height - 1 - y;
        for (int x = std::max(0, r.x0); x < std::min(img.width, r.x1); ++x) {
            const uint8_t* p = &img.rgba[(size_t(row) * img.width + x) * 4];
            if (std::abs(p[0] - tr) <= tol && std::abs(p[1] - tg) <= tol && std::abs(p[2] - tb) <= tol) {
                ++count;
            }
        }
    }
    return count;
}

}  // namespace eng::test
