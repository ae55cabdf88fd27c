// Tests for the rules file: its defaults, and that every mistake an operator can make stops
// start-up with the path of the bad member.
#include "backend/rules/Rules.h"

#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/backend/support/TempDir.h"

namespace srv {
namespace {

using ::testing::HasSubstr;

TEST(RulesDefaults, AreWhatTheWrittenFileSays) {
    Rules rules = ParseRules(DefaultRulesJson(), "defaults").value();
    EXPECT_EQ(rules.ranking.periodDays, 7);
    EXPECT_EQ(rules.ranking.firstDay, ParseDay("2024-01-01").value());
    EXPECT_EQ(ParseRules("{}", "empty").value().ranking.periodDays, 7);
}

TEST(RulesFile, OverridesOnlyWhatItNames) {
    Rules rules = ParseRules(R"({"ranking": {"periodDays": 14}})", "rules.json").value();
    EXPECT_EQ(rules.ranking.periodDays, 14);
    EXPECT_EQ(rules.ranking.firstDay, ParseDay("2024-01-01").value());
}

struct BadRulesCase {
    const char* name;
    const char* json;
    const char* error;
};
void PrintTo(const BadRulesCase& c, std::ostream* out) {
    *out << c.name;
}
// clang-format off
const BadRulesCase kBadRules[] = {
    {"NotJson", "{ranking", "rules.json: not valid JSON"},
    {"NotAnObject", "[1]", "expected an object"},
    {"ZeroDays", R"({"ranking": {"periodDays": 0}})", "ranking.periodDays: expected an integer in [1, 366]"},
    {"DaysAsText", R"({"ranking": {"periodDays": "7"}})", "ranking.periodDays: expected an integer"},
    {"FractionalDays", R"({"ranking": {"periodDays": 7.5}})", "ranking.periodDays: expected an integer"},
    {"NotADate", R"({"ranking": {"firstDay": "2024-02-30"}})", "ranking.firstDay"},
    {"ATypoInASection", R"({"ranking": {"periodDay": 7}})", "ranking.periodDay: unknown setting"},
    {"AnUnknownSection", R"({"rankings": {}})", "rankings: unknown setting"},
    {"ASectionThatIsNoObject", R"({"ranking": 7})", "ranking: expected an object"},
};
// clang-format on

class RulesWith : public ::testing::TestWithParam<BadRulesCase> {};

TEST_P(RulesWith, FailsNamingTheFileAndTheMember) {
    eng::Result<Rules> rules = ParseRules(GetParam().json, "rules.json");
    ASSERT_FALSE(rules.has_value());
    EXPECT_THAT(rules.error().message, HasSubstr("rules.json"));
    EXPECT_THAT(rules.error().message, HasSubstr(GetParam().error));
}
INSTANTIATE_TEST_SUITE_P(Mistakes, RulesWith, ::testing::ValuesIn(kBadRules),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RulesFile, ThatIsMissingFailsWithItsPath) {
    eng::Result<Rules> rules = LoadRulesFile("/nonexistent/rules.json");
    ASSERT_FALSE(rules.has_value());
    EXPECT_THAT(rules.error().message, HasSubstr("/nonexistent/rules.json"));
}

TEST(RulesFile, IsReadFromDisk) {
    test::TempDir dir;
    test::WriteFileText(dir.Join("rules.json"), R"({"_comment": "ours", "ranking": {"periodDays": 1}})");
    EXPECT_EQ(LoadRulesFile(dir.Join("rules.json")).value().ranking.periodDays, 1);
}

}  // namespace
}  // namespace srv
