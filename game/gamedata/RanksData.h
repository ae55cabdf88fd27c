// RanksData: the trophy ranking as the game server answers it (the list, the player's own rank,
// the seconds to the next reset, trophies, the start allowance and last period's rank). Read by
// field name; missing members keep their defaults.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Result.h"

namespace game {

struct RankData {
    std::string name;
    int trophy = 0;
};

struct RanksData {
    std::vector<RankData> datas;  // In rank order.
    int myrank = 0;               // 0: not ranked.
    int secondFlush = 0;          // Seconds from the reply to the list's reset.
    int trophy = 0;
    int trophyCount = 0;
    int oldrank = 0;  // Rank in the previous period.

    // Fails, naming the member, on text that is not a JSON object or a member of the wrong type.
    [[nodiscard]] static eng::Result<RanksData> Parse(std::string_view text);
};

void from_json(const nlohmann::json& j, RankData& r);
void from_json(const nlohmann::json& j, RanksData& r);

}  // namespace game
