// Resource lookup on the file system, with in-memory overrides.
#include "engine/resources/Resources.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <fmt/format.h>

#ifndef BRIGHTLAKE_SOURCE_RESOURCES
// Used only when the build defines no path. Being relative, it is resolved against the working
// directory of the process.
#define BRIGHTLAKE_SOURCE_RESOURCES "resources"
#endif

namespace eng {
namespace {

struct ResourceState {
    std::string root;
    // The transparent comparator std::less<> lets find take a string_view without building a
    // std::string.
    std::map<std::string, std::string, std::less<>> memory;
    // Runs on the first call of State(), so the environment is read once; SetRoot replaces the
    // result. A variable set to an empty string counts as unset.
    ResourceState() {
        const char* env = std::getenv("BRIGHTLAKE_RESOURCES_DIR");
        root = (env != nullptr && *env != '\0') ? env : BRIGHTLAKE_SOURCE_RESOURCES;
    }
};

ResourceState& State() {
    static ResourceState state;
    return state;
}

// Resource paths come from our own tables and templates, but a path that climbs out of the
// resources folder is never a resource, whatever wrote it.
bool IsSafePath(std::string_view path) {
    if (path.empty() || path.front() == '/') {
        return false;
    }
    // Normalising first catches climbs hidden in the middle: "a/../../b" becomes "../b" and is
    // refused, while "a/../b" becomes "b" and passes.
    return std::filesystem::path(path).lexically_normal().string().rfind("..", 0) != 0;
}

// The order decides which file Locate returns when several share a path. The empty entry tries the
// path exactly as given.
const char* const kExtensions[] = {".txt", ".json", ".bytes", ".png", ".wav", ".ogg", ""};

}  // namespace

void Resources::SetRoot(std::string root) { State().root = std::move(root); }
const std::string& Resources::Root() { return State().root; }

std::string Resources::Locate(std::string_view path) {
    if (!IsSafePath(path)) {
        return {};
    }
    // With an error code, is_regular_file reports trouble as "no such file" instead of throwing.
    std::error_code ec;
    for (const char* ext : kExtensions) {
        std::filesystem::path file = std::filesystem::path(State().root) / (std::string(path) + ext);
        if (std::filesystem::is_regular_file(file, ec)) {
            return file.string();
        }
    }
    return {};
}

bool Resources::Exists(std::string_view path) {
    return State().memory.find(path) != State().memory.end() || !Locate(path).empty();
}

Result<std::string> Resources::LoadText(std::string_view path) {
    if (auto it = State().memory.find(path); it != State().memory.end()) {
        return it->second;
    }
    if (!IsSafePath(path)) {
        return Fail(fmt::format("Resources::LoadText('{}'): not a path inside the resources folder", path));
    }
    // Text extensions only, so Exists can be true for a path that fails here, such as one with
    // just a .png.
    for (const char* ext : {".txt", ".json", ".bytes", ""}) {
        std::filesystem::path file = std::filesystem::path(State().root) / (std::string(path) + ext);
        std::ifstream in(file, std::ios::binary);
        if (!in) {
            continue;
        }
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    return Fail(fmt::format("Resources::LoadText('{}'): no readable file under '{}'", path, State().root));
}

void Resources::RegisterText(std::string path, std::string text) {
    // Replaces text registered earlier under the same path.
    State().memory[std::move(path)] = std::move(text);
}

void Resources::UnregisterText(std::string_view path) {
    if (auto it = State().memory.find(path); it != State().memory.end()) {
        State().memory.erase(it);
    }
}

}  // namespace eng
