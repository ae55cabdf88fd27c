// MiracleData: the JSON form of the upgrade levels.
#include "game/gamedata/MiracleData.h"

#include <charconv>
#include <limits>
#include <system_error>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace game {

// Converts upgrade levels between a map and a JSON object, and builds the starting map from the
// miracle table. PlayerData uses the defaults when nothing is stored, so empty text is not a valid
// input to the parser and fails as bad JSON. Parsing stops at the first fault and returns no
// partial map.
eng::Result<MiracleLevels> ParseMiracleData(std::string_view text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        return eng::Fail(fmt::format("miracle: not JSON ({})", e.what()));
    }
    if (!j.is_object()) {
        return eng::Fail(fmt::format("miracle: expected an object of type -> level, got {}", j.type_name()));
    }
    MiracleLevels levels;
    for (const auto& [name, value] : j.items()) {
        int type = 0;
        const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), type);
        // The whole key must be consumed: "101x" parses as 101 but stops at the x, so it is
        // refused.
        if (name.empty() || ec != std::errc{} || end != name.data() + name.size()) {
            return eng::Fail(fmt::format("miracle: expected an upgrade type number as key, got '{}'", name));
        }
        // The range is checked in 64 bits because get<int> would narrow silently; 3000000000 is
        // refused here.
        if (!value.is_number_integer() || value.get<int64_t>() < std::numeric_limits<int>::min() ||
            value.get<int64_t>() > std::numeric_limits<int>::max()) {
            return eng::Fail(fmt::format("miracle.{}: expected an int level, got {}", name, value.dump()));
        }
        levels[type] = value.get<int>();
    }
    return levels;
}

std::string MiracleDataToJson(const MiracleLevels& levels) {
    // An explicit object makes an empty map dump as "{}", which reads back, and not as "null".
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [type, level] : levels) {
        j[std::to_string(type)] = level;
    }
    return j.dump();
}

MiracleLevels DefaultMiracleData(const Configs::Table<Configs::miracleItem>& miracle) {
    MiracleLevels levels;
    for (const auto& [id, row] : miracle) {
        // Rows of one type share a quotient, as 101001 and 101002 both give 101; emplace ignores
        // the repeats.
        levels.emplace(id / 1000, 0);
    }
    return levels;
}

}  // namespace game
