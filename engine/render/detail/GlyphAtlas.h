// GlyphAtlas: the one-channel texture that rasterised glyphs are packed into, shared by every text
// on screen. Text.cpp fills it; the GL renderer uploads the rows that changed. Game thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace eng::detail {

struct GlyphAtlas {
    static constexpr int kSize = 2048;  // Holds about 4000 CJK glyphs at 30 px.
    std::vector<uint8_t> alpha = std::vector<uint8_t>(size_t(kSize) * kSize, 0);
    int dirtyMinY = kSize;  // Rows [dirtyMinY, dirtyMaxY) changed since the last upload.
    int dirtyMaxY = 0;
    uint64_t generation = 1;  // Bumped when the atlas is cleared (every cached glyph is gone).

    static GlyphAtlas& Get();
    void MarkUploaded() {
        dirtyMinY = kSize;
        dirtyMaxY = 0;
    }
};

}  // namespace eng::detail
