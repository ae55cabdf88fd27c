// Engine start-up order.
#include "engine/app/Boot.h"

#include <filesystem>

#include "engine/app/Device.h"
#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/storage/PlayerPrefs.h"

namespace eng {

// Each step returns at the first failure and leaves earlier services running. Settings load first
// because the resource root and log file name come from them.
Result<void> Boot(const BootDef& def) {
    std::string settingsFile = def.settingsFile;
    if (settingsFile.empty()) {
        // With a resource root of "/game/res" this gives "/game/config/settings.json". The root is
        // read before the resourcesDir setting can change it.
        std::filesystem::path beside =
            std::filesystem::path(Resources::Root()).parent_path() / "config" / "settings.json";
        settingsFile = beside.string();
    }
    if (Result<void> loaded = Settings::Load(settingsFile); !loaded) {
        return loaded.error();
    }
    std::string resources = Settings::GetString("resourcesDir");
    if (!resources.empty()) {
        Resources::SetRoot(resources);
    }
    std::string dataDir = Device::Get().PersistentDataPath();
    std::error_code ec;
    // PersistentDataPath may only warn when it cannot create the folder, so the result is checked
    // here, before the log and store open.
    if (!std::filesystem::is_directory(dataDir, ec)) {
        return Fail(fmt::format("Boot: the data folder '{}' does not exist and could not be made", dataDir));
    }
    std::string logFile = Settings::GetString("logFile");
    if (!logFile.empty()) {
        Log::OpenFile(logFile);
    }
    if (def.openPlayerPrefs) {
        std::string prefs = (std::filesystem::path(dataDir) / "prefs.db").string();
        if (Result<void> opened = PlayerPrefs::Open(prefs); !opened) {
            return opened.error();
        }
    }
    ENG_LOG_INFO("boot", "data in '{}', resources in '{}'", dataDir, Resources::Root());
    return {};
}

void Shutdown() {
    // The store closes first, so messages logged while it closes can still reach the log file.
    PlayerPrefs::Close();
    Log::CloseFile();
}

}  // namespace eng
