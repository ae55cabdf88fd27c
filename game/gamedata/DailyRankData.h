// DailyRankData: one made-up winner of the daily reward ranking, and the stored list of them under
// "dailyRewardDatas": a JSON array of {"RankNo","UserName","icon","time"}, newest first. Written
// and read by PlayerData (generation, trimming), shown by the daily reward ranking window.
// Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Result.h"

namespace game {

struct DailyRankData {
    int RankNo = 0;        // 1 = newest.
    std::string UserName;  // A generated name.
    std::string icon;      // Image address; the game never fills it.
    int64_t time = 0;      // When the prize was won: UTC milliseconds since 1970; shown in local time.
};

// Reads the stored text; empty text is an empty list. Fails, naming the entry and the member, on
// anything else that is not such a list.
[[nodiscard]] eng::Result<std::vector<DailyRankData>> ParseDailyRanks(std::string_view text);

std::string DailyRanksToJson(const std::vector<DailyRankData>& ranks);

}  // namespace game
