// Boot: brings the engine's process-wide services up from the settings, in the order they depend
// on each other: settings file, data folder, log file, resources folder, the device's key-value
// store. The game, the level simulator and scenario tests all start here.
#pragma once

#include <string>

#include "engine/core/Result.h"

namespace eng {

struct BootDef {
    std::string settingsFile;     // Empty: config/settings.json beside the resources, if any.
    bool openPlayerPrefs = true;  // Opens <dataDir>/prefs.db as the PlayerPrefs store.
};

// Fails with the first service that could not start (a malformed settings file, a data folder
// that cannot be made); the message names the file.
[[nodiscard]] Result<void> Boot(const BootDef& def);

// Closes the store and the log file; safe to call twice.
void Shutdown();

}  // namespace eng
