// Texture decoding and the texture cache; the only place stb_image and stb_image_write are built.
#include "engine/render/Texture.h"

#include <fstream>
#include <iterator>
#include <map>

#include <fmt/format.h>

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/storage/FileWrite.h"

namespace eng {
namespace {

// Decodes images into RGBA textures, caches them by path, writes PNG files and creates render
// textures. LoadTexture finds and reads a file, passes its bytes to DecodeTexture, and that ends
// in Texture::FromPixels, which checks the size and assigns the serial. Textures and render
// textures draw serials from this one counter, so no two share a number, and the first is 1,
// leaving 0 unused. WritePng goes the other way, from pixels to a file, and does not touch the
// cache.
uint64_t NextSerial() {
    static uint64_t next = 0;
    return ++next;
}

// Holds strong references, so a loaded texture stays in memory until UnloadTexture, even when
// nothing else uses it.
std::map<std::string, std::shared_ptr<const Texture>, std::less<>>& Cache() {
    static std::map<std::string, std::shared_ptr<const Texture>, std::less<>> cache;
    return cache;
}

}  // namespace

std::shared_ptr<const Texture> Texture::FromPixels(std::string name, int width, int height,
                                                   std::vector<uint8_t> pixels) {
    // Four bytes per pixel: a 2 x 3 image needs exactly 24. The sides are widened to size_t before
    // multiplying so that a large image does not overflow int.
    ENG_ASSERT(width > 0 && height > 0 && pixels.size() == size_t(width) * size_t(height) * 4,
               "Texture::FromPixels('{}'): {}x{} needs {} bytes, got {}", name, width, height,
               size_t(width) * size_t(height) * 4, pixels.size());
    auto t = std::make_shared<Texture>();
    t->name = std::move(name);
    t->width = width;
    t->height = height;
    t->pixels = std::move(pixels);
    t->serial = NextSerial();
    return t;
}

Result<std::shared_ptr<const Texture>> DecodeTexture(std::string_view bytes, std::string_view name) {
    int w = 0, h = 0, channels = 0;
    // The final 4 asks stb for four channels whatever the file holds, which is why the copy below
    // can count on 4 bytes per pixel; channels only receives the file's own count.
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (data == nullptr) {
        return Fail(
            fmt::format("DecodeTexture('{}'): {}; expected a PNG image", name, stbi_failure_reason()));
    }
    // The vector takes its own copy, so stb's buffer can be freed before the texture is built.
    std::vector<uint8_t> pixels(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return Texture::FromPixels(std::string(name), w, h, std::move(pixels));
}

Result<std::shared_ptr<const Texture>> LoadTexture(std::string_view path) {
    auto& cache = Cache();
    // The key is the path as the caller wrote it, not the located file. A hit returns without
    // touching the disk, so a file changed since then is seen only after UnloadTexture.
    if (auto it = cache.find(path); it != cache.end()) {
        return it->second;
    }
    std::string file = Resources::Locate(path);
    if (file.empty()) {
        return Fail(fmt::format("LoadTexture('{}'): no such image under '{}'", path, Resources::Root()));
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that fails to open sets failbit without eofbit and is reported here, rather than as a
    // decoding error on empty bytes.
    if (!in.good() && !in.eof()) {
        return Fail(fmt::format("LoadTexture('{}'): cannot read '{}'", path, file));
    }
    Result<std::shared_ptr<const Texture>> texture = DecodeTexture(bytes, path);
    // Only successes are cached; a failed path is tried afresh on the next call.
    if (texture) {
        cache.emplace(std::string(path), *texture);
    }
    return texture;
}

void UnloadTexture(std::string_view path) {
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) {
        // Drops only the cache's reference: holders of the texture keep it alive, and the next
        // LoadTexture makes a new object with a new serial.
        cache.erase(it);
    }
}

Result<void> WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba) {
    // The sign checks come first because a negative side cast to size_t would turn into a huge
    // number.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        return Fail(fmt::format("WritePng('{}'): {}x{} does not match {} bytes of RGBA", path, width, height,
                                rgba.size()));
    }
    // Encoded in memory and written through WriteFileBytes: stb's own file writer does not check
    // its writes, so a full disk would leave a short file and report success.
    int length = 0;
    // The second argument is the row stride in bytes: rows are tightly packed, so a width of 100
    // gives 400.
    unsigned char* png = stbi_write_png_to_mem(rgba.data(), width * 4, width, height, 4, &length);
    if (png == nullptr) {
        return Fail(fmt::format("WritePng('{}'): cannot encode the image", path));
    }
    Result<void> written = WriteFileBytes(path, {png, static_cast<size_t>(length)});
    // Freed before the result is checked, so the buffer is released whether or not the write
    // succeeded.
    STBIW_FREE(png);
    if (!written) {
        return Fail("WritePng: " + written.error().message);
    }
    return {};
}

// Checks and records the size and depth format, and takes a serial; no pixel storage is allocated
// here. A depthBits of 0 is accepted along with 16 and 24.
Result<std::shared_ptr<RenderTexture>> RenderTexture::Create(int width, int height, int depthBits) {
    if (width < 1 || width > 4096 || height < 1 || height > 4096) {
        return Fail(
            fmt::format("RenderTexture::Create: size {}x{}; expected each side in 1..4096", width, height));
    }
    if (depthBits != 0 && depthBits != 16 && depthBits != 24) {
        return Fail(fmt::format("RenderTexture::Create: depthBits {}; expected 0, 16 or 24", depthBits));
    }
    auto rt = std::make_shared<RenderTexture>();
    rt->width = width;
    rt->height = height;
    rt->depthBits = depthBits;
    rt->serial = NextSerial();
    return rt;
}

}  // namespace eng
