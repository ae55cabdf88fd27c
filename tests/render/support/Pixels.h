// Pixel counting for screenshot checks: how much of a region of a captured frame is near a colour.
// Regions are in pixels with the origin at the bottom left, as the renderer's viewport is; the
// captured image is stored top row first.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "engine/math/Color.h"
#include "engine/render/Renderer.h"

namespace eng::test {

struct Region {
    int x0, y0, x1, y1;  // Pixels, origin bottom-left, half-open.
};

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
