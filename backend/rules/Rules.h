// Rules: the numbers of the server's rules, from a JSON file an operator edits (path in the
// settings; written with every default on first run). Loaded once at start-up and read-only
// after, so any thread may read it. A bad file stops start-up with the path of the bad member.
#pragma once

#include <string>
#include <string_view>

#include "backend/rules/Calendar.h"
#include "engine/core/Result.h"

namespace srv {

struct Rules {
    RankPeriodRule ranking;  // "ranking": {"periodDays": 7, "firstDay": "2024-01-01"}
};

// Parses a rules file's text; source names it in messages ("rules.json: ranking.periodDays: ...").
// Absent members keep their defaults; unknown members fail (a typo must not silently keep one).
[[nodiscard]] eng::Result<Rules> ParseRules(std::string_view jsonText, std::string_view source);
// Reads and parses the file at path.
[[nodiscard]] eng::Result<Rules> LoadRulesFile(const std::string& path);
// The text of a rules file holding every default, with "_comment" members explaining them.
std::string DefaultRulesJson();

}  // namespace srv
