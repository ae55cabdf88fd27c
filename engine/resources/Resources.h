// Resources: the game's data files by path under the resources folder ("Configs/base",
// "items/2308", "skillicon/2011"), without extension. Text and existence here; templates and
// their instantiation live in engine/resources/Template.h. Game thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace eng {

class Resources {
public:
    // The folder that paths are relative to. Chosen at start-up from the settings; until then the
    // BRIGHTLAKE_RESOURCES_DIR environment variable, else the source tree's resources/.
    static void SetRoot(std::string root);
    static const std::string& Root();

    // Reads "<root>/<path>" trying the extensions .txt, .json, .bytes, then the bare path.
    // Fails with the path and the folder searched when no such file can be read.
    [[nodiscard]] static Result<std::string> LoadText(std::string_view path);

    // True when a file for the path exists under any known extension (.txt .json .png .wav .ogg
    // .bytes) or was registered in memory. Callers use it to pick a fallback without a warning.
    static bool Exists(std::string_view path);

    // Full file name of the first existing file for path, or empty.
    static std::string Locate(std::string_view path);

    // Registers generated text under a path (tests, procedurally made assets); it wins over files.
    static void RegisterText(std::string path, std::string text);
    static void UnregisterText(std::string_view path);
};

}  // namespace eng
