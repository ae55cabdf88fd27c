// PlayerPrefs: the process-wide store and the one place its write failures are logged.
#include "engine/storage/PlayerPrefs.h"

#include <optional>
#include <utility>

#include "engine/core/Log.h"

namespace eng {
namespace {

std::optional<KeyValueStore>& Current() {
    static std::optional<KeyValueStore> store;
    return store;
}

void WarnIfFailed(const Result<void>& written) {
    if (!written) {
        ENG_LOG_WARN("store", "PlayerPrefs: {}; the value was not saved", written.error().message);
    }
}

}  // namespace

Result<void> PlayerPrefs::Open(const std::string& path) {
    // Open the new file before dropping the old store, so a failure leaves the game a working one.
    Result<KeyValueStore> opened = KeyValueStore::Open(path);
    if (!opened) {
        return opened.error();
    }
    Current().reset();
    Current().emplace(std::move(opened).value());
    return {};
}

void PlayerPrefs::Close() {
    Current().reset();
}

bool PlayerPrefs::IsOpen() {
    return Current().has_value();
}

KeyValueStore& PlayerPrefs::Store() {
    std::optional<KeyValueStore>& store = Current();
    if (!store) {
        // Start-up order slipped: something read or wrote a pref before the data directory was
        // known. Keep the game running; the warning says its values will not survive a restart.
        ENG_LOG_WARN("store",
                     "PlayerPrefs used before Open; keeping values in memory only until the "
                     "process exits");
        Result<KeyValueStore> memory = KeyValueStore::Open(":memory:");
        ENG_ASSERT(memory.has_value(), "in-memory store: {}", memory.error().message);
        store.emplace(std::move(memory).value());
    }
    return *store;
}

int PlayerPrefs::GetInt(const std::string& key, int def) {
    return Store().GetInt(key, def);
}
float PlayerPrefs::GetFloat(const std::string& key, float def) {
    return Store().GetFloat(key, def);
}
std::string PlayerPrefs::GetString(const std::string& key, const std::string& def) {
    return Store().GetString(key, def);
}
bool PlayerPrefs::HasKey(const std::string& key) {
    return Store().HasKey(key);
}

void PlayerPrefs::SetInt(const std::string& key, int value) {
    WarnIfFailed(Store().SetInt(key, value));
}
void PlayerPrefs::SetFloat(const std::string& key, float value) {
    WarnIfFailed(Store().SetFloat(key, value));
}
void PlayerPrefs::SetString(const std::string& key, const std::string& value) {
    WarnIfFailed(Store().SetString(key, value));
}
void PlayerPrefs::DeleteKey(const std::string& key) {
    WarnIfFailed(Store().DeleteKey(key));
}
void PlayerPrefs::DeleteAll() {
    WarnIfFailed(Store().DeleteAll());
}

}  // namespace eng
