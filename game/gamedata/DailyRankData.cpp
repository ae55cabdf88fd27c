// DailyRankData: the JSON form of the stored winners list.
#include "game/gamedata/DailyRankData.h"

#include <type_traits>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace game {
namespace {

// Copies a member into `field`; a missing or null member keeps the default, as everywhere in the
// stored data. False when the member is there with another type.
template <typename T>
bool ReadMember(const nlohmann::json& entry, const char* name, T& field) {
    // A null entry counts as missing so that field keeps the default its struct gave it, such as
    // time 0.
    const auto it = entry.find(name);
    if (it == entry.end() || it->is_null()) {
        return true;
    }
    // The type is tested before get_to because that call would throw on text where a number
    // belongs, and would quietly convert 3.7 or true to an integer.
    if (std::is_same_v<T, std::string> ? !it->is_string() : !it->is_number_integer()) {
        return false;
    }
    it->get_to(field);
    return true;
}

}  // namespace

eng::Result<std::vector<DailyRankData>> ParseDailyRanks(std::string_view text) {
    std::vector<DailyRankData> ranks;
    // Empty text has to be answered before the parser runs, since it reports empty input as a
    // parse error.
    if (text.empty()) {
        return ranks;
    }
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        return eng::Fail(fmt::format("dailyRewardDatas: not JSON ({})", e.what()));
    }
    if (!j.is_array()) {
        return eng::Fail(fmt::format("dailyRewardDatas: expected a list, got {}", j.type_name()));
    }
    for (size_t i = 0; i < j.size(); ++i) {
        const nlohmann::json& entry = j[i];
        if (!entry.is_object()) {
            return eng::Fail(
                fmt::format("dailyRewardDatas[{}]: expected an object, got {}", i, entry.type_name()));
        }
        DailyRankData rank;
        // The checks run in order and stop at the first bad member. A text time in the second
        // entry gives "dailyRewardDatas[1].time: expected an int (UTC milliseconds)".
        const char* bad = !ReadMember(entry, "RankNo", rank.RankNo)       ? "RankNo: expected an int"
                          : !ReadMember(entry, "UserName", rank.UserName) ? "UserName: expected a string"
                          : !ReadMember(entry, "icon", rank.icon)         ? "icon: expected a string"
                          : !ReadMember(entry, "time", rank.time) ? "time: expected an int (UTC milliseconds)"
                                                                  : nullptr;
        if (bad != nullptr) {
            return eng::Fail(fmt::format("dailyRewardDatas[{}].{}", i, bad));
        }
        // Stored order is kept without sorting; PlayerData takes the front entry as the newest.
        ranks.push_back(std::move(rank));
    }
    return ranks;
}

std::string DailyRanksToJson(const std::vector<DailyRankData>& ranks) {
    // Starting from an explicit array makes an empty list dump as "[]"; a default json value would
    // dump as "null", which ParseDailyRanks rejects.
    nlohmann::json j = nlohmann::json::array();
    for (const DailyRankData& rank : ranks) {
        j.push_back(
            {{"RankNo", rank.RankNo}, {"UserName", rank.UserName}, {"icon", rank.icon}, {"time", rank.time}});
    }
    return j.dump();
}

}  // namespace game
