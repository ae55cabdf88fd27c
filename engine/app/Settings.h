// Settings: the operator's and developer's knobs (server address, CA file, data folder...) from one
// JSON settings file, each overridable by an environment variable. Read at start-up by the app and
// the engine's services; not for player data (PlayerPrefs) or game balance (resources/Configs).
// Game thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace eng {

// Known keys and what an unset one means (config/settings.json lists them all):
//   dataDir           player data, device id, logs. $XDG_DATA_HOME/brightlake, else
//                     ~/.local/share/brightlake.
//   resourcesDir      the game's data files. The source tree's resources/ folder.
//   serverBaseUrl     the game server. https://127.0.0.1:8443, a local brightlake-server.
//   caFile            extra CA certificate to trust (the local server's own). None: system CAs only.
//   httpTimeoutSec    longest an HTTP transfer may take, connecting included. 15.
//   privacyPolicyUrl  page both agreement links open. Our own page in the resources folder,
//                     file://<resourcesDir>/privacy/privacy.html. Cleared (below): the links are hidden.
//   timeServer        SNTP server the analytics clock is calibrated against, "host" or "host:port"
//                     (port 123 by default; "[v6 address]:port"). None: the device's clock, uncalibrated.
//   logFile           log lines are appended here too. <dataDir>/brightlake.log.
//   fontFile          the UI font. None: WenQuanYi Micro Hei from the system fonts.
//   ad...Id           ad-slot ids of the platforms' ad accounts (game/platform/SDKAdapters.h).
//                     None: empty ids.
//   analyticsEventsFile  the analytics stand-in's events. <dataDir>/analytics-events.jsonl.
//   analyticsAppId    app id of analytics events tracked without one. None: empty.
//   eventReportHost   the outside event-reporting service (HttpAdapter::TeaReport). None: not sent.
//   eventReportAppKey its application key, 32 lowercase hex digits. None: not sent.
//   testerVideos      on: the desktop shows a stand-in video to wait out or close
//                     (game/platform/TesterVideo.h). Off: videos complete at once.
//   writeReplay       true: each level's replay is written to <dataDir>/last-battle.replay when
//                     it ends, for bug reports. None: not written.
//   stageDebug        on: the settings window shows a stage field for testers, whose value
//                     becomes the player's stage when the window closes. None: hidden, never read.
class Settings {
public:
    // Reads a JSON object of strings, numbers and bools. A missing file means every default;
    // unreadable or malformed JSON fails with the path and the line and column, and the values
    // loaded before stay in force.
    [[nodiscard]] static Result<void> Load(const std::string& path);

    // The value from, in order: Set, the environment (EnvName(key)), the file, the known key's
    // default above, then def. An empty string in the environment or the file counts as unset.
    // A key is cleared on purpose, so that it reads as "" and not as its default, by Set(key, "")
    // or by null in the file. A value that does not parse as the asked type is warned and reads
    // as def.
    static std::string GetString(const std::string& key, const std::string& def = "");
    static int GetInt(const std::string& key, int def = 0);
    static float GetFloat(const std::string& key, float def = 0.0f);
    static bool GetBool(const std::string& key, bool def = false);  // true/false, 1/0, yes/no, on/off.

    // Whether Set, the environment or the file gives the key a value (a cleared one included);
    // false when it reads its default.
    static bool IsSet(const std::string& key);

    // Wins over the environment and the file until Reset. Tests and command-line flags.
    static void Set(const std::string& key, std::string value);
    // Forgets the loaded file and every Set; the environment is read afresh on each Get anyway.
    static void Reset();

    // "serverBaseUrl" -> "BRIGHTLAKE_SERVER_BASE_URL".
    static std::string EnvName(std::string_view key);
};

}  // namespace eng
