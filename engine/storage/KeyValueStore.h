// KeyValueStore: the device's ints, floats and strings by key, on one SQLite file. Every Set is its
// own committed transaction, so a crash or a killed process loses nothing a Set reported as saved.
// A corrupt file is moved aside and salvaged at Open instead of failing the game's start.
// Game code reaches it through PlayerPrefs; this class is for the engine and tests. Game thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Result.h"

namespace eng {

class KeyValueStore {
public:
    // Opens or creates the store at path (":memory:" for a store that dies with the object). A file
    // SQLite cannot read as a database is moved aside to "<path>.corrupt-<n>" with a warning, the
    // rows still readable from it are copied into a fresh store, and Open succeeds. Fails when the
    // file cannot be created or is busy, with the path and SQLite's reason.
    [[nodiscard]] static Result<KeyValueStore> Open(const std::string& path);

    KeyValueStore(KeyValueStore&& other) noexcept;
    KeyValueStore& operator=(KeyValueStore&& other) noexcept;
    ~KeyValueStore();  // Closes the file; everything already Set is on disk.

    // Stored value, or def when the key is missing, holds another type, or cannot be read (warned).
    int GetInt(const std::string& key, int def = 0) const;
    float GetFloat(const std::string& key, float def = 0.0f) const;
    std::string GetString(const std::string& key, const std::string& def = "") const;
    bool HasKey(const std::string& key) const;  // Any type.

    // Writes and commits at once; a later Set of another type replaces the value. Errors name the
    // call, the key and SQLite's reason ("KeyValueStore::SetInt('coin'): database or disk is full").
    [[nodiscard]] Result<void> SetInt(const std::string& key, int value);
    [[nodiscard]] Result<void> SetFloat(const std::string& key, float value);  // NaN is refused.
    [[nodiscard]] Result<void> SetString(const std::string& key, const std::string& value);
    [[nodiscard]] Result<void> DeleteKey(const std::string& key);  // A missing key is not an error.
    [[nodiscard]] Result<void> DeleteAll();

    const std::string& Path() const;  // As given to Open.

    // The next write (Set*, Delete*) fails with this SQLite result code (SQLITE_FULL...) instead of
    // touching the file. One write only. Tests only.
    void InjectFaultForTesting(int sqliteCode);

private:
    struct Impl;
    explicit KeyValueStore(std::unique_ptr<Impl> impl);

    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
