// MiracleData: the player's miracle upgrade levels (upgrade type -> level; types are miracle table
// ids / 1000: 101 time, 102 gold, 103 star, 104 item) and their stored form, a JSON object keyed by
// the type in decimal ({"101":2,"102":0}). PlayerData::MiracleData reads and writes the key
// "miracle" with these. Game thread only.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "game/gamedata/Configs.h"

namespace game {

using MiracleLevels = std::map<int, int>;

// Reads the stored text. Fails, naming what is wrong, on anything but an object of whole-number
// keys and int levels.
[[nodiscard]] eng::Result<MiracleLevels> ParseMiracleData(std::string_view text);

std::string MiracleDataToJson(const MiracleLevels& levels);

// One entry per distinct type (id / 1000) of the miracle table, each at level 0.
MiracleLevels DefaultMiracleData(const Configs::Table<Configs::miracleItem>& miracle);

}  // namespace game
