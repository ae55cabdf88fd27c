// Settings: file values, Set overrides and environment lookups, merged on every Get.
#include "engine/app/Settings.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/app/Device.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"

#ifndef BRIGHTLAKE_SOURCE_RESOURCES
// Used when the build does not define the path; being relative, it resolves against the working
// directory.
#define BRIGHTLAKE_SOURCE_RESOURCES "resources"
#endif

namespace eng {
namespace {

using Json = nlohmann::json;

struct SettingsState {
    std::map<std::string, Json, std::less<>> file;
    std::map<std::string, std::string, std::less<>> overrides;
};

// A function-local static is built on first use, so settings can be read or set from another
// file's static initialisers whatever the link order.
SettingsState& State() {
    static SettingsState state;
    return state;
}

std::string NonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

std::string DefaultDataDir() {
    // The XDG base-directory rules say a relative XDG_DATA_HOME is invalid and must be ignored.
    std::string xdg = NonEmptyEnv("XDG_DATA_HOME");
    if (!xdg.empty() && xdg.front() == '/') {
        return xdg + "/brightlake";
    }
    std::string home = NonEmptyEnv("HOME");
    if (!home.empty()) {
        return home + "/.local/share/brightlake";
    }
    return ".brightlake";  // No home at all (a bare container): next to wherever we were started.
}

// Defaults may build on other settings. logFile and privacyPolicyUrl go back through GetString, so
// they follow an overridden folder: after Set("dataDir", "/tmp/x"), logFile defaults to
// "/tmp/x/brightlake.log". The recursion ends because dataDir and resourcesDir depend on no other
// key; a new default must not form a cycle.
std::optional<std::string> KnownDefault(std::string_view key) {
    if (key == "dataDir") {
        return DefaultDataDir();
    }
    if (key == "resourcesDir") {
        return std::string(BRIGHTLAKE_SOURCE_RESOURCES);
    }
    if (key == "serverBaseUrl") {
        return std::string("https://127.0.0.1:8443");
    }
    if (key == "logFile") {
        return Settings::GetString("dataDir") + "/brightlake.log";
    }
    if (key == "httpTimeoutSec") {
        return std::string("15");
    }
    if (key == "privacyPolicyUrl") {
        // A file URL needs an absolute path. lexically_normal folds "." and ".." by text alone, so
        // the folder need not exist.
        return FileUrl((std::filesystem::absolute(Settings::GetString("resourcesDir")) / "privacy" /
                        "privacy.html")
                           .lexically_normal()
                           .string());
    }
    // Known but empty, which differs from nullopt below: Find reports a source, so GetString
    // returns this empty text and not the caller's def.
    if (key == "caFile" || key == "timeServer") {
        return std::string();
    }
    return std::nullopt;
}

// Where a value came from, for the warning when it does not parse.
struct Found {
    std::string text;            // The value as text (file numbers and bools included).
    // Points into State().file, so it holds only until the next Load or Reset; use a Found at once
    // and do not keep it.
    const Json* json = nullptr;  // The file's value, when it came from the file.
    std::string source;          // Empty when nothing was found.
};

// The first source that has the key wins. Callers must test `source`, not `text`, to learn whether
// anything was found, since a cleared key has a source and empty text.
Found Find(const std::string& key) {
    SettingsState& state = State();
    // No check for empty text here, unlike the two sources below: that is how Set(key, "") clears
    // a key.
    if (auto it = state.overrides.find(key); it != state.overrides.end()) {
        return {it->second, nullptr, "Settings::Set"};
    }
    std::string envName = Settings::EnvName(key);
    if (std::string env = NonEmptyEnv(envName.c_str()); !env.empty()) {
        return {env, nullptr, fmt::format("environment variable {}", envName)};
    }
    if (auto it = state.file.find(key); it != state.file.end()) {
        const Json& value = it->second;
        if (value.is_null()) {
            return {"", &value, "the settings file"};  // Cleared on purpose: no value, not the default.
        }
        // dump() gives 15 as "15" and true as "true", so GetString works on unquoted values; on a
        // string it would add quotes, hence get.
        std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        if (!text.empty()) {
            return {text, &value, "the settings file"};
        }
    }
    if (std::optional<std::string> known = KnownDefault(key)) {
        return {*known, nullptr, "the default"};
    }
    return {};
}

void WarnUnparsed(const std::string& key, const Found& found, const char* expected) {
    ENG_LOG_WARN("settings", "Settings: '{}' from {} is '{}'; expected {}, using the caller's default", key,
                 found.source, found.text, expected);
}

}  // namespace

// An underscore goes in only where a capital follows a lowercase letter or digit, so a run of
// capitals stays together: "httpTimeoutSec" ends in HTTP_TIMEOUT_SEC, while "eventURLPath" would
// end in EVENT_URLPATH.
std::string Settings::EnvName(std::string_view key) {
    std::string name = "BRIGHTLAKE_";
    for (size_t i = 0; i < key.size(); ++i) {
        // The <cctype> functions are undefined for negative values, which a plain char may hold.
        unsigned char c = static_cast<unsigned char>(key[i]);
        unsigned char before = i > 0 ? static_cast<unsigned char>(key[i - 1]) : 0;
        if (std::isupper(c) && (std::islower(before) || std::isdigit(before))) {
            name += '_';
        }
        name += static_cast<char>(std::toupper(c));
    }
    return name;
}

// Builds the new values aside and installs them last, so each failure return leaves the earlier
// ones untouched. A missing file is a success that clears them.
Result<void> Settings::Load(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        ENG_LOG_INFO("settings", "Settings::Load('{}'): no such file; using the defaults", path);
        State().file.clear();
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // Catches a file that would not open. An empty file sets the fail bit on `text`, not on `in`,
    // so it gets past here and is refused by the parser.
    if (!in) {
        return Fail(fmt::format("Settings::Load('{}'): the file exists but cannot be read", path));
    }
    Json parsed;
    try {
        parsed = Json::parse(text.str());
    } catch (const Json::parse_error& e) {
        // e.what() carries "at line L, column C"; the byte offset helps with one-line files.
        return Fail(
            fmt::format("Settings::Load('{}'): malformed JSON at byte {}: {}", path, e.byte, e.what()));
    }
    if (!parsed.is_object()) {
        return Fail(fmt::format("Settings::Load('{}'): expected a JSON object of settings, got {}", path,
                                parsed.type_name()));
    }
    std::map<std::string, Json, std::less<>> values;
    for (auto& [key, value] : parsed.items()) {
        // One nested object or array rejects the whole file, because the getters handle only
        // scalars and null.
        if (!value.is_string() && !value.is_number() && !value.is_boolean() && !value.is_null()) {
            return Fail(fmt::format("Settings::Load('{}'): '{}' is {}; expected a string, number, bool or null",
                                    path, key, value.type_name()));
        }
        values.emplace(key, value);
    }
    // Replaces, never merges: a key found only in the previously loaded file is gone.
    State().file = std::move(values);
    return {};
}

std::string Settings::GetString(const std::string& key, const std::string& def) {
    Found found = Find(key);
    return found.source.empty() ? def : found.text;
}

int Settings::GetInt(const std::string& key, int def) {
    Found found = Find(key);
    if (found.source.empty() || (found.json != nullptr && found.json->is_null())) {
        return def;
    }
    // A file's 15.0 or true is refused here, while the quoted "15" goes on to be parsed.
    if (found.json != nullptr && !found.json->is_string() && !found.json->is_number_integer()) {
        WarnUnparsed(key, found, "an integer");
        return def;
    }
    int value = 0;
    const char* end = found.text.data() + found.text.size();
    auto [ptr, errc] = std::from_chars(found.text.data(), end, value);
    // Requires the whole text to be the number: "15s" stops early, " 15" and "+15" do not start,
    // and 3000000000 overflows int. Each warns and yields def.
    if (errc != std::errc() || ptr != end) {
        WarnUnparsed(key, found, "an integer");
        return def;
    }
    return value;
}

float Settings::GetFloat(const std::string& key, float def) {
    Found found = Find(key);
    if (found.source.empty() || (found.json != nullptr && found.json->is_null())) {
        return def;
    }
    // Any JSON number will do, so an integer 2 in the file reads as 2.0f without passing through
    // text.
    if (found.json != nullptr && found.json->is_number()) {
        return found.json->get<float>();
    }
    float value = 0;
    const char* end = found.text.data() + found.text.size();
    auto [ptr, errc] = std::from_chars(found.text.data(), end, value);
    if (errc != std::errc() || ptr != end || (found.json != nullptr && !found.json->is_string())) {
        WarnUnparsed(key, found, "a number");
        return def;
    }
    return value;
}

bool Settings::GetBool(const std::string& key, bool def) {
    Found found = Find(key);
    if (found.source.empty() || (found.json != nullptr && found.json->is_null())) {
        return def;
    }
    if (found.json != nullptr && found.json->is_boolean()) {
        return found.json->get<bool>();
    }
    // Lowercased, so "Yes" and "TRUE" match. A file's number 1 also arrives here, as the text "1";
    // 2 matches nothing and warns.
    std::string lower;
    for (char c : found.text) {
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (lower == "1" || lower == "true" || lower == "yes" || lower == "on") {
        return true;
    }
    if (lower == "0" || lower == "false" || lower == "no" || lower == "off") {
        return false;
    }
    WarnUnparsed(key, found, "true or false");
    return def;
}

bool Settings::IsSet(const std::string& key) {
    const std::string source = Find(key).source;
    // Compares with the exact source text that Find gives for a known default; change the two
    // together, or defaults will count as set.
    return !source.empty() && source != "the default";
}

// Nothing is cached, so the next Get sees the value; whoever read the key earlier keeps the old
// one.
void Settings::Set(const std::string& key, std::string value) {
    State().overrides[key] = std::move(value);
}

void Settings::Reset() {
    State().file.clear();
    State().overrides.clear();
}

// Has its own stage because Headless resets with ProcessReset::AllButSettings and counts on values
// set before it to survive.
const ProcessReset::Entry kSettingsReset{"Settings", ResetStage::Settings, [] { Settings::Reset(); }};

}  // namespace eng
