// Rules file parsing.
#include "backend/rules/Rules.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/JsonFields.h"

namespace srv {

eng::Result<Rules> ParseRules(std::string_view jsonText, std::string_view source) {
    nlohmann::json json = nlohmann::json::parse(jsonText, nullptr, false);
    if (json.is_discarded()) {
        return eng::Fail(fmt::format("{}: not valid JSON", source));
    }
    Rules rules;
    try {
        JsonFields top(json, "");
        JsonFields ranking = top.Object("ranking");
        rules.ranking.periodDays = ranking.Int("periodDays", rules.ranking.periodDays, 1, 366);
        std::string firstDay = ranking.String("firstDay", "2024-01-01");
        eng::Result<int64_t> day = ParseDay(firstDay);
        if (!day) {
            return eng::Fail(fmt::format("{}: ranking.firstDay: {}", source, day.error().message));
        }
        rules.ranking.firstDay = *day;
        ranking.Finish();
        top.Finish();
    } catch (const JsonFieldError& e) {
        return eng::Fail(fmt::format("{}: {}", source, e.what()));
    }
    return rules;
}

eng::Result<Rules> LoadRulesFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return eng::Fail(fmt::format("rules file '{}': cannot open: {}", path, std::strerror(errno)));
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseRules(text.str(), fmt::format("rules file '{}'", path));
}

std::string DefaultRulesJson() {
    nlohmann::ordered_json json = {
        {"_comment", "Brightlake server rules. Read once at start-up: restart the server after an edit."},
        {"ranking",
         {
             {"_comment",
              "Ranking periods: periodDays days each, the first starting at 00:00 UTC+8 of firstDay."},
             {"periodDays", 7},
             {"firstDay", "2024-01-01"},
         }},
    };
    return json.dump(2) + "\n";
}

}  // namespace srv
