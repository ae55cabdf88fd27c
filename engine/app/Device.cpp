// DesktopDevice: the Linux desktop's answers to the game's device questions, and the Device slot.
#include "engine/app/Device.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

#include <fmt/format.h>
#include <openssl/rand.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"

extern char** environ;

namespace eng {
namespace {

constexpr const char* kCategory = "device";
constexpr const char* kIdFileName = "device-id";
constexpr size_t kIdBytes = 16;

std::string Trim(std::string text) {
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    text.erase(std::find_if_not(text.rbegin(), text.rend(), isSpace).base(), text.end());
    text.erase(text.begin(), std::find_if_not(text.begin(), text.end(), isSpace));
    return text;
}

std::string ReadSmallFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void RandomBytes(unsigned char* out, size_t count) {
    if (RAND_bytes(out, static_cast<int>(count)) == 1) {
        return;
    }
    // OpenSSL only fails here when the OS has no entropy source to give; an id that is merely
    // unpredictable-ish beats a game that cannot start.
    ENG_LOG_WARN(kCategory, "RAND_bytes failed; using std::random_device for this id");
    std::random_device device;
    for (size_t i = 0; i < count; ++i) {
        out[i] = static_cast<unsigned char>(device());
    }
}

std::string Hex(const unsigned char* bytes, size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += fmt::format("{:02x}", bytes[i]);
    }
    return text;
}

bool IsDeviceId(const std::string& text) {
    return text.size() == 2 * kIdBytes && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// Only pages go to the browser. xdg-open would as happily run a "file:" or a desktop-specific
// scheme, and a URL from a server reply or a config must not become a way to open local files.
bool IsWebUrl(const std::string& url) {
    std::string lower;
    for (char c : url.substr(0, 8)) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    size_t hostStart = lower.rfind("https://", 0) == 0 ? 8 : lower.rfind("http://", 0) == 0 ? 7 : 0;
    if (hostStart == 0 || url.size() == hostStart || url[hostStart] == '/') {
        return false;
    }
    // Spaces and control characters are never part of a valid URL and only confuse the opener.
    return std::none_of(url.begin(), url.end(), [](char c) {
        auto u = static_cast<unsigned char>(c);
        return u <= 0x20 || u == 0x7f;
    });
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The file a "file:///..." URL names, when it is a regular file inside the resources folder (our
// own pages), as the URL of its real path; otherwise empty. Symbolic links and ".." are resolved
// before the test, so neither leads out of the folder; a query or a fragment is refused, as the
// opener would take it for part of the file name.
std::string ResourceFileUrl(const std::string& url) {
    constexpr std::string_view kScheme = "file://";
    if (url.size() <= kScheme.size() || url[kScheme.size()] != '/') {
        return {};
    }
    for (size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) {
            return {};
        }
    }
    std::string path;
    for (size_t i = kScheme.size(); i < url.size(); ++i) {
        char c = url[i];
        if (c == '%' && i + 2 < url.size() && HexDigit(url[i + 1]) >= 0 && HexDigit(url[i + 2]) >= 0) {
            c = static_cast<char>(HexDigit(url[i + 1]) * 16 + HexDigit(url[i + 2]));
            i += 2;
        } else if (c == '%' || c == '?' || c == '#') {
            return {};
        }
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            return {};
        }
        path += c;
    }
    std::error_code ec;
    const std::filesystem::path file = std::filesystem::canonical(path, ec);
    if (ec || !std::filesystem::is_regular_file(file, ec)) {
        return {};
    }
    const std::filesystem::path root = std::filesystem::canonical(Settings::GetString("resourcesDir"), ec);
    if (ec) {
        return {};
    }
    auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    if (rootEnd != root.end() || fileAt == file.end()) {
        return {};
    }
    return FileUrl(file.string());
}

}  // namespace

std::string FileUrl(std::string_view absolutePath) {
    std::string url = "file://";
    for (char c : absolutePath) {
        auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            url += c;
        } else {
            url += fmt::format("%{:02X}", u);
        }
    }
    return url;
}

DesktopDevice::DesktopDevice(DesktopDeviceDef def) : def_(std::move(def)) {}

DesktopDevice::~DesktopDevice() {
    ReapOpeners();
}

std::string DesktopDevice::PersistentDataPath() {
    std::string dir = def_.dataDir.empty() ? Settings::GetString("dataDir") : def_.dataDir;
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        ENG_LOG_WARN(kCategory, "PersistentDataPath: cannot create '{}': {}", dir, ec.message());
    }
    return dir;
}

std::string DesktopDevice::DeviceModel() {
    // The board's own name is the desktop's counterpart of a phone's model. The host name would
    // be easier to get, but it often holds the owner's name and this string goes to analytics.
    std::string vendor = Trim(ReadSmallFile("/sys/devices/virtual/dmi/id/sys_vendor"));
    std::string product = Trim(ReadSmallFile("/sys/devices/virtual/dmi/id/product_name"));
    if (!product.empty()) {
        return vendor.empty() ? product : vendor + " " + product;
    }
    utsname names{};
    return uname(&names) == 0 ? names.machine : "unknown";
}

std::string DesktopDevice::OperatingSystem() {
    utsname names{};
    if (uname(&names) != 0) {
        return "unknown";
    }
    // "6.1.0-18-amd64" -> "6.1": the distribution's build suffix says nothing a report needs.
    std::string release = names.release;
    size_t end = 0;
    int dots = 0;
    while (end < release.size() &&
           (std::isdigit(static_cast<unsigned char>(release[end])) || (release[end] == '.' && ++dots < 2))) {
        ++end;
    }
    if (end > 0) {
        release.resize(end);
    }
    return fmt::format("{} {} {}", names.sysname, release, names.machine);
}

std::string DesktopDevice::DeviceUniqueId() {
    if (!uniqueId_.empty()) {
        return uniqueId_;
    }
    std::filesystem::path file = std::filesystem::path(PersistentDataPath()) / kIdFileName;
    std::error_code ec;
    bool exists = std::filesystem::exists(file, ec);
    if (exists) {
        std::string stored = Trim(ReadSmallFile(file));
        if (IsDeviceId(stored)) {
            uniqueId_ = stored;
            return uniqueId_;
        }
        ENG_LOG_WARN(kCategory, "DeviceUniqueId: '{}' does not hold a device id; making a new one",
                     file.string());
    }
    std::array<unsigned char, kIdBytes> bytes{};
    RandomBytes(bytes.data(), bytes.size());
    uniqueId_ = Hex(bytes.data(), bytes.size());

    // Written beside and renamed into place, so a crash mid-write never leaves half an id that
    // the next run would replace (and the server would see as a new device).
    std::filesystem::path temp = file;
    temp += fmt::format(".tmp-{}", ::getpid());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << uniqueId_ << '\n';
        out.close();
        if (!out) {
            ENG_LOG_WARN(kCategory, "DeviceUniqueId: cannot write '{}'; the id holds for this run only",
                         temp.string());
            std::filesystem::remove(temp, ec);
            return uniqueId_;
        }
    }
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        ENG_LOG_WARN(kCategory, "DeviceUniqueId: cannot save '{}': {}; the id holds for this run only",
                     file.string(), ec.message());
        std::filesystem::remove(temp, ec);
    }
    return uniqueId_;
}

bool DesktopDevice::OpenURL(const std::string& url) {
    ReapOpeners();
    std::string argument = IsWebUrl(url) ? url : ResourceFileUrl(url);
    if (argument.empty()) {
        ENG_LOG_WARN(kCategory,
                     "OpenURL('{}'): only http and https addresses, and files inside the resources folder, "
                     "are opened",
                     url);
        return false;
    }
    // An argv array and no shell: the URL reaches the opener as one argument whatever it holds.
    std::string program = def_.openCommand;
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (rc != 0) {
        ENG_LOG_WARN(kCategory, "OpenURL('{}'): cannot start '{}': {}", url, program, std::strerror(rc));
        return false;
    }
    // Not waited for here: a browser started by the opener can keep it running for the whole
    // session. ReapOpeners collects it later without blocking a frame.
    openerPids_.push_back(pid);
    return true;
}

std::string DesktopDevice::NewGuid() {
    std::array<unsigned char, 16> b{};
    RandomBytes(b.data(), b.size());
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // Version 4: random.
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // Variant 10xx: RFC 4122.
    std::string hex = Hex(b.data(), b.size());
    return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4),
                       hex.substr(16, 4), hex.substr(20));
}

void DesktopDevice::ReapOpeners() {
    std::erase_if(openerPids_, [](int pid) {
        int status = 0;
        return waitpid(pid, &status, WNOHANG) != 0;  // Exited, or not ours to wait for any more.
    });
}

namespace {
std::unique_ptr<DeviceServices>& Slot() {
    static std::unique_ptr<DeviceServices> services;
    return services;
}
}  // namespace

DeviceServices& Device::Get() {
    if (!Slot()) {
        Slot() = std::make_unique<DesktopDevice>();
    }
    return *Slot();
}

void Device::Set(std::unique_ptr<DeviceServices> services) {
    Slot() = std::move(services);
}

// A new desktop device on next use, which reads the settings of that time.
const ProcessReset::Entry kDeviceReset{"Device", ResetStage::Engine, [] { Device::Set(nullptr); }};

}  // namespace eng
