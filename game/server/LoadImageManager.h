// LoadImageManager: pictures by URL (player icons of the daily reward list), downloaded once: kept
// in memory for the process (imageDic) and as PNG files under <persistent data>/pics named by the
// URL's MD5, so a restart reads them from disk. PNG and JPEG are decoded (stb). The routines run on
// the caller's routine host; a transfer in flight is cancelled when its routine is stopped.
// Game thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/Routine.h"
#include "engine/render/Texture.h"

namespace game {

class LoadImageManager {
public:
    using Image = std::shared_ptr<const eng::Texture>;

    // The one manager of the process, created on first use.
    static LoadImageManager& instance();

    // URL text (unnormalised) -> image; only grows during the process.
    std::map<std::string, Image> imageDic;

    // Ends by calling loadEnd (if set): with the image from memory, the cache file or the network;
    // with none for an empty URL or when nothing could be loaded. A cache file that does not decode
    // gives loadEnd(none) first, then the download's image in a second call, and is rewritten.
    eng::Routine LoadImage(std::string url, std::function<void(Image)> loadEnd);
    // Fetches one image over http(s), or from a "file://" URL inside the cache folder (other local
    // paths are refused), and calls downloadEnd(ok, image) once.
    eng::Routine DownloadImage(std::string url, std::function<void(bool, Image)> downloadEnd);
    // Writes the image as PNG to the URL's cache file, replacing it whole (written aside, then
    // renamed, so a crash never leaves half a file). A write error is a logged warning.
    void Save2LocalPath(const std::string& url, const Image& image);
    // "<GetLocalPath()>/<md5 of url>.png".
    std::string GetMD5Url(const std::string& url);
    // "<persistent data>/pics", made when missing.
    std::string GetLocalPath();

    // Tests and restarts: forgets imageDic (the files stay, as they do across runs).
    void ResetProcessState() { imageDic.clear(); }

private:
    LoadImageManager() = default;
};

}  // namespace game
