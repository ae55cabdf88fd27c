// Texture: an RGBA8 image in memory (a PNG decoded by stb_image, or pixels a generator made) that
// the renderer uploads on first use and keeps while the Texture lives. RenderTexture: a target a
// Camera draws into and a raw image shows; only its size lives here, the GL side is the renderer's.
// Both are shared with shared_ptr; a texture's pixels never change after it is made. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace eng {

struct Texture {
    std::string name;  // The resource path or the generator's name, for logs.
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // RGBA8, width * height * 4 bytes, top row first (as PNG stores it).
    uint64_t serial = 0;          // Unique per texture in the process; the renderer's cache key.

    // Wraps pixels made in code; `pixels` must hold width * height * 4 bytes (asserts).
    static std::shared_ptr<const Texture> FromPixels(std::string name, int width, int height,
                                                     std::vector<uint8_t> pixels);
};

// Decodes PNG (or any format stb_image reads) from memory. Fails naming `name` and stb's reason.
[[nodiscard]] Result<std::shared_ptr<const Texture>> DecodeTexture(std::string_view bytes,
                                                                   std::string_view name);

// Loads "<resources>/<path>.png" once; later calls share it until UnloadTexture. Failures are not
// cached, so a fixed file loads on the next call.
[[nodiscard]] Result<std::shared_ptr<const Texture>> LoadTexture(std::string_view path);
void UnloadTexture(std::string_view path);  // Holders keep their copy.

// Encodes RGBA8 pixels (top row first) as a PNG file. Fails naming the path.
[[nodiscard]] Result<void> WritePng(const std::string& path, int width, int height,
                                    const std::vector<uint8_t>& rgba);

struct RenderTexture {
    int width = 0;
    int height = 0;
    int depthBits = 24;      // 0, 16 or 24.
    uint32_t textureId = 0;  // The colour texture's GL name once the renderer made it; 0 before.
    uint64_t serial = 0;     // Unique per render texture; the renderer's cache key.

    // Fails when a side is not in 1..4096 or depthBits is not 0, 16 or 24.
    [[nodiscard]] static Result<std::shared_ptr<RenderTexture>> Create(int width, int height,
                                                                       int depthBits = 24);
};

}  // namespace eng
