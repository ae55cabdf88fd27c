// Icons: what brightlake-skillicons draws. One round badge per skill toy and battle item
// ("skillicon/<id>", the banner and button art), its colour and picture chosen by the row's skill
// kind, so a new skill toy in the tables gets its icon from its kind; special toys (group 99) wear a
// gold rim. Beside them the sprites of the flying rewards under "effect/" (the picture, its glow and
// a sparkle for each of freeze, time, goldbig and starbig), which the effect templates of
// brightlake-toys name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/skillicons/Painter.h"

namespace skillicons {

inline constexpr int kIconSize = 192;    // Pixels; the banner shows it at about 150 canvas units.
inline constexpr int kSpriteSize = 128;  // The flight's picture, 64 canvas units at scale 1.5.

struct IconFile {
    std::string path;  // Under resources/, with the extension.
    int size = kIconSize;
    std::function<void(Canvas&)> draw;
};

// The icons for every row of Configs.toies with a skill and every row of Configs.item, then the
// flight sprites. Fails (empty list, message in `error`) on a skill kind with no picture.
std::vector<IconFile> AllFiles(std::string& error);

// Draws one file's pixels (RGBA8, top row first).
std::vector<uint8_t> Render(const IconFile& file);

}  // namespace skillicons
