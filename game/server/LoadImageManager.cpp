// LoadImageManager: memory map, disk cache and downloads of pictures.
#include "game/server/LoadImageManager.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include <fmt/format.h>

#include "engine/app/Device.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/net/HttpClient.h"
#include "game/gamedata/Utils.h"

namespace game {
namespace {

namespace fs = std::filesystem;

// A picture is looked for in memory, then in the disk cache, then on the network, and what is
// found further out is stored nearer for the next call. LoadImage runs that search and awaits
// DownloadImage for both the cache file and the download, so reading and decoding share one path.
// A download is tied to the coroutine frame that waits for it, so stopping the routine cancels the
// transfer.
constexpr std::string_view kFileScheme = "file://";

// Empty text counts as blank too, as the search then finds nothing.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string::npos;
}

// The transfer a DownloadImage routine waits for. Shared with the completion, which may outlive a
// stopped routine; the routine's frame cancels the transfer when it dies first.
struct PendingDownload {
    bool done = false;
    eng::HttpResponse response;
};
// Owns one transfer for as long as it is in scope. Inside a coroutine it lives in the frame, so
// its destructor runs both on a normal end and when the routine is stopped.
class DownloadTransfer {
public:
    explicit DownloadTransfer(const std::string& url) : pending_(std::make_shared<PendingDownload>()) {
        eng::HttpRequest request;
        request.url = url;
        // The completion captures the shared state, not `this`, so it can still write its result
        // after this object is gone.
        id_ =
            eng::HttpClient::Get().Send(std::move(request), [pending = pending_](const eng::HttpResponse& r) {
                pending->done = true;
                pending->response = r;
            });
    }
    ~DownloadTransfer() {
        // After completion there is nothing left to cancel.
        if (!pending_->done) {
            eng::HttpClient::Get().Cancel(id_);
        }
    }
    // A copy would cancel the same id a second time from its own destructor.
    DownloadTransfer(const DownloadTransfer&) = delete;
    DownloadTransfer& operator=(const DownloadTransfer&) = delete;
    std::shared_ptr<PendingDownload> Pending() const { return pending_; }

private:
    uint64_t id_ = 0;
    std::shared_ptr<PendingDownload> pending_;
};

}  // namespace

LoadImageManager& LoadImageManager::instance() {
    static LoadImageManager manager;
    return manager;
}

std::string LoadImageManager::GetLocalPath() {
    std::string dir = eng::Device::Get().PersistentDataPath() + "/pics";
    std::error_code ec;
    // An existing folder is no error. On failure the path is returned all the same, and later
    // reads or writes there fail with their own warnings.
    fs::create_directories(dir, ec);
    if (ec) {
        eng::Log::Warning(fmt::format("GetLocalPath: cannot make '{}': {}", dir, ec.message()));
    }
    return dir;
}

std::string LoadImageManager::GetMD5Url(const std::string& url) {
    // The hash turns a URL full of slashes and query signs into a plain file name. URLs differing
    // in one character get separate files.
    return fmt::format("{0}/{1}.png", GetLocalPath(), Utils::MD5Encrypt(url));
}

// The arguments are taken by value because the coroutine outlives the call that started it.
eng::Routine LoadImageManager::LoadImage(std::string url, std::function<void(Image)> loadEnd) {
    auto end = [&loadEnd](Image image) {
        if (loadEnd) {
            loadEnd(std::move(image));
        }
    };
    eng::Log::Info("图片地址 " + url);
    if (IsBlank(url)) {
        end(nullptr);
        co_return;
    }
    if (auto it = imageDic.find(url); it != imageDic.end()) {
        eng::Log::Info("图片已缓存");
        end(it->second);
        co_return;
    }
    // Remembers that loadEnd was already answered with none for a bad cache file, so a failed
    // download after it does not answer again.
    bool ended = false;
    std::string path = GetMD5Url(url);
    if (std::error_code ec; fs::exists(path, ec)) {
        eng::Log::Info("图片已缓存");
        bool ok = false;
        Image image;
        // Writes into locals of this frame by reference, which stay alive because the read is
        // awaited before they are used.
        std::function<void(bool, Image)> onRead = [&](bool loaded, Image img) {
            ok = loaded;
            image = std::move(img);
        };
        eng::Routine read = DownloadImage(std::string(kFileScheme) + path, onRead);
        co_await read;
        if (ok) {
            end(image);
            imageDic.emplace(url, image);
            co_return;
        }
        eng::Log::Info("图片加载失败");
        end(nullptr);
        ended = true;
    }
    bool ok = false;
    Image image;
    std::function<void(bool, Image)> onDownloaded = [&](bool loaded, Image img) {
        ok = loaded;
        image = std::move(img);
    };
    eng::Routine download = DownloadImage(url, onDownloaded);
    co_await download;
    if (ok) {
        end(image);
        // Two routines loading the same URL at once both download it; emplace keeps the image
        // stored first.
        imageDic.emplace(url, image);
        // This also replaces a cache file that failed to decode.
        Save2LocalPath(url, image);
    } else if (!ended) {
        end(nullptr);  // Its caller waits for exactly one answer; a failed download is one too.
    }
}

eng::Routine LoadImageManager::DownloadImage(std::string url, std::function<void(bool, Image)> downloadEnd) {
    // The way out for every branch: it logs an error and turns the result into the ok flag and an
    // image, null on failure.
    auto finish = [&](eng::Result<Image> image) {
        if (!image) {
            eng::Log::Warning(fmt::format("DownloadImage: {}", image.error().message));
        }
        if (downloadEnd) {
            downloadEnd(static_cast<bool>(image), image ? *image : nullptr);
        }
    };
    if (std::string_view(url).substr(0, kFileScheme.size()) == kFileScheme) {
        // Only our own cache folder: a picture URL from outside must not read the phone's files.
        std::error_code ec;
        // Resolves ".." and symbolic links first, so the comparison sees where the path really
        // leads.
        fs::path file = fs::weakly_canonical(fs::path(url.substr(kFileScheme.size())), ec);
        fs::path root = fs::weakly_canonical(fs::path(GetLocalPath()), ec);
        // Compares whole path components, not characters: pics/a.png lies under pics, while
        // pics2/a.png differs at the first name. The folder itself is refused too, since nothing
        // is left after the root.
        auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
        if (ec || rootEnd != root.end() || fileAt == file.end()) {
            finish(eng::Fail(fmt::format("'{}' is outside the picture cache; not read", url)));
            co_return;
        }
        std::ifstream in(file, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        // The iterators read the buffer directly and leave the stream's flags alone, so this
        // catches a file that could not be opened.
        if (!in.good() && !in.eof()) {
            finish(eng::Fail(fmt::format("'{}' cannot be read", url)));
            co_return;
        }
        finish(eng::DecodeTexture(bytes, url));
        co_return;
    }
    DownloadTransfer transfer(url);
    std::shared_ptr<PendingDownload> pending = transfer.Pending();
    // g++ 12 destroys a co_await operand's temporaries twice (PR 100611): the condition captures
    // only a plain pointer, which `pending` keeps alive.
    const PendingDownload* state = pending.get();
    // If the routine is stopped while waiting here, its frame is destroyed and `transfer` cancels
    // the download.
    co_await eng::Wait::Until([state] { return state->done; });
    if (!pending->response.ok) {
        finish(eng::Fail(fmt::format("'{}': {}", url, pending->response.error)));
        co_return;
    }
    finish(eng::DecodeTexture(pending->response.body, url));
}

void LoadImageManager::Save2LocalPath(const std::string& url, const Image& image) {
    if (!image) {
        return;
    }
    std::string path = GetMD5Url(url);
    // Kept in the same folder as the target, so the rename stays on one file system.
    std::string aside = path + ".part";
    if (eng::Result<void> written = eng::WritePng(aside, image->width, image->height, image->pixels);
        !written) {
        // A full disk included: the picture stays in memory for this run and is fetched again
        // on the next; the file WritePng could not finish is gone.
        eng::Log::Warning(
            fmt::format("Save2LocalPath: the picture is not cached: {}", written.error().message));
        return;
    }
    std::error_code ec;
    fs::rename(aside, path, ec);
    if (ec) {
        eng::Log::Warning(fmt::format("Save2LocalPath: '{}': {}", path, ec.message()));
        // Reuses ec, as the rename error is already logged and a failed clean-up is not reported.
        fs::remove(aside, ec);
    }
}

const eng::ProcessReset::Entry kLoadImageManagerReset{
    "LoadImageManager", eng::ResetStage::Game, [] { LoadImageManager::instance().ResetProcessState(); }};

}  // namespace game
