// PlayerPrefs: the game's saved values (coins, levels, settings toggles) through one process-wide
// KeyValueStore, with the static calls the game's code is written against. Setters report a failed
// write here, once, as a warning naming the key, so game code does not handle storage errors.
// Game thread only. Opened at start-up on "<dataDir>/prefs.db".
#pragma once

#include <string>

#include "engine/core/Result.h"
#include "engine/storage/KeyValueStore.h"

namespace eng {

class PlayerPrefs {
public:
    // Opens the store every later call uses; an open store is closed first. On failure the
    // previous store (if any) stays in use and the error names the path.
    [[nodiscard]] static Result<void> Open(const std::string& path);
    // Closes the store. A call after this opens an in-memory store again (with a warning).
    static void Close();
    static bool IsOpen();

    // As KeyValueStore: the stored value, or def when missing or of another type.
    static int GetInt(const std::string& key, int def = 0);
    static float GetFloat(const std::string& key, float def = 0.0f);
    static std::string GetString(const std::string& key, const std::string& def = "");
    static bool HasKey(const std::string& key);

    // Committed before returning. A failed write is warned with the key; the old value stays.
    static void SetInt(const std::string& key, int value);
    static void SetFloat(const std::string& key, float value);
    static void SetString(const std::string& key, const std::string& value);
    static void DeleteKey(const std::string& key);
    static void DeleteAll();
    // Every Set is already on disk; kept so game code that saves at checkpoints reads as intended.
    static void Save() {}

    // The store behind the facade (opened in memory if none is). Valid until the next Open/Close.
    static KeyValueStore& Store();
};

}  // namespace eng
