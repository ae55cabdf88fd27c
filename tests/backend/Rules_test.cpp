// Tests for the rules file: its defaults, and that every mistake an operator can make stops
// start-up with the path of the bad member.
#include "backend/rules/Rules.h"

#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace srv {
namespace {

using ::testing::HasSubstr;

// JSON text goes through ParseRules, and the tests check either the rules that come out or the
// message that refuses them. Good input covers the written defaults, an empty object, a single
// override and a file that fills each section. Bad input sits in two tables, one for the general
// shape and the ranking section and one for the other sections, and both run through the same
// parameterized test. LoadRulesFile is tested at the end for a file that exists and one that does
// not. The defaults are also compared with a Rules object built without any JSON, so the two
// sources cannot drift apart unnoticed.
TEST(RulesDefaults, AreWhatTheWrittenFileSays) {
    Rules rules = ParseRules(DefaultRulesJson(), "defaults").value();
    EXPECT_EQ(rules.ranking.periodDays, 7);
    EXPECT_EQ(rules.ranking.firstDay, ParseDay("2024-01-01").value());
    EXPECT_EQ(ParseRules("{}", "empty").value().ranking.periodDays, 7);
}

// Within a section, a member that is left out keeps its default: changing periodDays must not
// disturb firstDay. Tables keyed by number behave differently and are replaced whole, as the test
// that reads each section shows.
TEST(RulesFile, OverridesOnlyWhatItNames) {
    Rules rules = ParseRules(R"({"ranking": {"periodDays": 14}})", "rules.json").value();
    EXPECT_EQ(rules.ranking.periodDays, 14);
    EXPECT_EQ(rules.ranking.firstDay, ParseDay("2024-01-01").value());
}

// The error is searched for inside the message, so a row may give just the part that matters: the
// row with 30 February names only the member, not the wording after it.
struct BadRulesCase {
    const char* name;
    const char* json;
    const char* error;
};
// Makes GoogleTest print the row's name where it would otherwise dump the struct's bytes.
void PrintTo(const BadRulesCase& c, std::ostream* out) {
    *out << c.name;
}
// clang-format off
const BadRulesCase kBadRules[] = {
    {"NotJson", "{ranking", "rules.json: not valid JSON"},
    {"NotAnObject", "[1]", "expected an object"},
    {"ZeroDays", R"({"ranking": {"periodDays": 0}})", "ranking.periodDays: expected an integer in [1, 366], got 0"},
    {"DaysAsText", R"({"ranking": {"periodDays": "7"}})", "ranking.periodDays: expected an integer"},
    {"FractionalDays", R"({"ranking": {"periodDays": 7.5}})", "ranking.periodDays: expected an integer in [1, 366], got 7.5"},
    {"NotADate", R"({"ranking": {"firstDay": "2024-02-30"}})", "ranking.firstDay"},
    {"ATypoInASection", R"({"ranking": {"periodDay": 7}})", "ranking.periodDay: unknown setting"},
    {"AnUnknownSection", R"({"rankings": {}})", "rankings: unknown setting"},
    {"ASectionThatIsNoObject", R"({"ranking": 7})", "ranking: expected an object"},
};
// clang-format on

class RulesWith : public ::testing::TestWithParam<BadRulesCase> {};

// Runs for both tables of mistakes. They are instantiated under different prefixes, Mistakes and
// SectionMistakes, because GoogleTest needs those to be unique within a suite.
TEST_P(RulesWith, FailsNamingTheFileAndTheMember) {
    // The second argument is only the name to use in messages; the text comes from the row and not
    // from disk.
    eng::Result<Rules> rules = ParseRules(GetParam().json, "rules.json");
    ASSERT_FALSE(rules.has_value());
    EXPECT_THAT(rules.error().message, HasSubstr("rules.json"));
    // Most rows expect the full path of the member, the accepted range or kind, and the value
    // found, such as \"got 0\" for a period of zero days. Long text is cut and ends in dots, so a
    // bad value cannot flood the message.
    EXPECT_THAT(rules.error().message, HasSubstr(GetParam().error));
}
INSTANTIATE_TEST_SUITE_P(Mistakes, RulesWith, ::testing::ValuesIn(kBadRules),
                         [](const auto& info) { return std::string(info.param.name); });

// Every section of the file reaches the rules it names; a table replaces the default table whole.
TEST(RulesFile, ReadsEverySection) {
    // Table keys are text in JSON but integers in the rules, so \"19\" is looked up as 19. Some
    // rows leave members out on purpose, to show what an absent member means in a row that
    // replaces the default table.
    Rules rules = ParseRules(R"({
        "grants": {"19": {"amountFen": 45, "dailyCap": 7}, "21": {"effect": "wheelSpin", "dailyCap": 3},
                   "22": {"account": "starMoney", "amountFen": 5, "dailyCap": 9},
                   "26": {"effect": "miaoShaRegister", "flashLevel": 2, "dailyCap": 1}},
        "ladder": {"1": {"moneyFen": 50, "stage": 3, "adToday": 1, "adTotal": 2, "signInDays": 1},
                   "2": {"moneyFen": 200, "stage": 12}},
        "version": {"needUpdate": true, "forceUpdate": true, "apkUrl": "https://example.com/a.apk", "log": "修复"},
        "day": {"freeWheelSpins": 5, "wheelResetHours": [6, 20], "wheelSectorFen": [1, 2, 3, 4, 5, 6, 7, 8],
                "adIntervalSec": 9, "chaPingRate": 55, "firstRedFree": false, "firstGiveUpFree": false},
        "star": {"open": false, "periodDays": 3},
        "flash": {"prizes": {"1": {"amountFen": 70, "lxSignInDays": 2}}},
        "daily": {"videosPerDay": 4, "expPerVideo": 2.5, "slots": {"1": {"exp": 5, "amountFen": 60}}},
        "certification": {"oneNumberPerPlayer": false}
    })",
                             "rules.json")
                      .value();

    ASSERT_EQ(rules.grants.size(), 4u) << "the default purposes are gone";
    EXPECT_EQ(rules.grants.at(19).amountFen, 45);
    EXPECT_EQ(rules.grants.at(19).dailyCap, 7);
    // The row for 19 names no account, so this is the value a grant gets when the file is silent.
    EXPECT_EQ(rules.grants.at(19).account, "redPacketMoney");
    // Effects are words in the file and become enum values here; an unknown word is refused, as
    // the row with \"jump\" shows.
    EXPECT_EQ(rules.grants.at(21).effect, GrantEffect::WheelSpin);
    EXPECT_EQ(rules.grants.at(22).account, "starMoney");
    EXPECT_EQ(rules.grants.at(26).effect, GrantEffect::MiaoShaRegister);
    EXPECT_EQ(rules.grants.at(26).flashLevel, 2);

    ASSERT_EQ(rules.ladder.size(), 2u);
    const LadderStep& first = rules.ladder.at(1);
    // The five numbers are compared as one list, so a failure prints them side by side. Both lists
    // use int64_t, which spares a separate comparison for members of different integer types.
    EXPECT_EQ(
        std::vector<int64_t>({first.moneyFen, first.stage, first.adToday, first.adTotal, first.signInDays}),
        std::vector<int64_t>({50, 3, 1, 2, 1}));
    EXPECT_EQ(rules.ladder.at(2).moneyFen, 200);
    EXPECT_EQ(rules.ladder.at(2).signInDays, 0) << "an absent condition is no condition";

    EXPECT_TRUE(rules.version.needUpdate);
    EXPECT_TRUE(rules.version.forceUpdate);
    EXPECT_EQ(rules.version.apkUrl, "https://example.com/a.apk");
    EXPECT_EQ(rules.version.log, "修复");

    EXPECT_EQ(rules.day.freeWheelSpins, 5);
    // The hours have to be given in ascending order; the table of mistakes has 12 before 0 being
    // refused.
    EXPECT_EQ(rules.day.wheelResetHours, std::vector<int>({6, 20}));
    // The list must have exactly eight amounts, one per sector, which is why this test gives all
    // eight.
    EXPECT_EQ(rules.day.wheelSectorFen, std::vector<int64_t>({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(rules.day.adIntervalSec, 9);
    EXPECT_EQ(rules.day.chaPingRate, 55);
    EXPECT_FALSE(rules.day.firstRedFree);
    EXPECT_FALSE(rules.day.firstGiveUpFree);

    EXPECT_FALSE(rules.star.open);
    EXPECT_EQ(rules.star.periodDays, 3);
    // Checked before the lookup: one prize in the file means one prize in the rules, with no
    // default rows left over.
    ASSERT_EQ(rules.flash.prizes.size(), 1u);
    EXPECT_EQ(rules.flash.prizes.at(1).amountFen, 70);
    EXPECT_EQ(rules.flash.prizes.at(1).lxSignInDays, 2);
    EXPECT_EQ(rules.daily.videosPerDay, 4);
    // Experience may be a fraction, unlike the integer settings, where 7.5 is refused.
    EXPECT_DOUBLE_EQ(rules.daily.expPerVideo, 2.5);
    ASSERT_EQ(rules.daily.slots.size(), 1u);
    // The file has a plain 5 here, so a whole number must also be accepted where a fraction is
    // allowed.
    EXPECT_DOUBLE_EQ(rules.daily.slots.at(1).exp, 5);
    EXPECT_EQ(rules.daily.slots.at(1).amountFen, 60);
    // The file calls this certification.oneNumberPerPlayer; the rules keep it under another name,
    // outside any section.
    EXPECT_FALSE(rules.oneIdentityPerPlayer);
}

TEST(RulesDefaults, CoverEverySectionTheServerReads) {
    Rules rules = ParseRules(DefaultRulesJson(), "defaults").value();
    // Built without any JSON, so it holds the defaults written in the code. Whoever changes a
    // default has to change it here and in the default text, or the comparisons below fail.
    Rules built;
    // For the tables it is mostly sizes that are compared, with a few single rows looked up as
    // samples. A changed amount in another row would keep the sizes equal and pass.
    EXPECT_EQ(rules.grants.size(), built.grants.size());
    EXPECT_EQ(rules.grants.at(20).effect, GrantEffect::SignIn);
    EXPECT_EQ(rules.grants.at(22).account, "starMoney");
    // Asserted and not just expected, because the next line looks up step 4 in both ladders and
    // would throw if one had lost it.
    ASSERT_EQ(rules.ladder.size(), built.ladder.size());
    EXPECT_EQ(rules.ladder.at(4).moneyFen, built.ladder.at(4).moneyFen);
    EXPECT_EQ(rules.day.wheelResetHours, built.day.wheelResetHours);
    EXPECT_EQ(rules.day.wheelSectorFen, built.day.wheelSectorFen);
    EXPECT_EQ(rules.flash.prizes.size(), built.flash.prizes.size());
    EXPECT_EQ(rules.daily.slots.size(), built.daily.slots.size());
    EXPECT_EQ(rules.star.periodDays, built.star.periodDays);
    EXPECT_EQ(rules.oneIdentityPerPlayer, built.oneIdentityPerPlayer);
}

// Each section's mistakes name the member and what the file holds there.
// clang-format off
const BadRulesCase kBadSections[] = {
    {"GrantKeyNotANumber", R"({"grants": {"abc": {}}})", "grants.abc: expected a key from 1 to 1000"},
    {"GrantAmountNegative", R"({"grants": {"19": {"amountFen": -1}}})", "grants.19.amountFen: expected an integer in [0, 1000000], got -1"},
    {"GrantAccountUnknown", R"({"grants": {"19": {"account": "gold"}}})", "grants.19.account: expected redPacketMoney or starMoney, got \"gold\""},
    {"GrantEffectUnknown", R"({"grants": {"19": {"effect": "jump"}}})", "grants.19.effect: expected none, signIn, wheelSpin or miaoShaRegister, got \"jump\""},
    {"GrantTypo", R"({"grants": {"19": {"amount": 5}}})", "grants.19.amount: unknown setting"},
    {"GrantRowNotAnObject", R"({"grants": {"19": 5}})", "grants.19: expected an object, got 5"},
    {"LadderEmpty", R"({"ladder": {}})", "ladder: expected at least one step"},
    {"LadderStepFree", R"({"ladder": {"1": {"moneyFen": 0}}})", "ladder.1.moneyFen: expected an integer in [1, 100000000], got 0"},
    {"LadderStageAsText", R"({"ladder": {"1": {"moneyFen": 30, "stage": "2"}}})", "ladder.1.stage: expected an integer in [0, 1000000], got \"2\""},
    {"VersionFlagAsText", R"({"version": {"needUpdate": "yes"}})", "version.needUpdate: expected true or false, got \"yes\""},
    {"VersionLogNotText", R"({"version": {"log": 5}})", "version.log: expected a string, got 5"},
    {"DayHourOutOfRange", R"({"day": {"wheelResetHours": [0, 24]}})", "day.wheelResetHours: expected a list of integers in [0, 23], got 24"},
    {"DayHoursOutOfOrder", R"({"day": {"wheelResetHours": [12, 0]}})", "day.wheelResetHours: expected hours in ascending order, got 0 after 12"},
    {"DaySectorsTooFew", R"({"day": {"wheelSectorFen": [1, 2]}})", "day.wheelSectorFen: expected 8 amounts, one per sector, got 2"},
    {"DayRateOver100", R"({"day": {"chaPingRate": 101}})", "day.chaPingRate: expected an integer in [0, 100], got 101"},
    {"StarPeriodZero", R"({"star": {"periodDays": 0}})", "star.periodDays: expected an integer in [1, 3650], got 0"},
    {"FlashKeyZero", R"({"flash": {"prizes": {"0": {"amountFen": 5}}}})", "flash.prizes.0: expected a key from 1 to 1000"},
    {"FlashPrizeFree", R"({"flash": {"prizes": {"1": {"amountFen": 0}}}})", "flash.prizes.1.amountFen: expected an integer in [1, 100000000], got 0"},
    {"DailyExpNegative", R"({"daily": {"expPerVideo": -1}})", "daily.expPerVideo: expected a number in [0, 1000000], got -1"},
    {"DailySlotExpAsText", R"({"daily": {"slots": {"1": {"exp": "x", "amountFen": 5}}}})", "daily.slots.1.exp: expected a number in [0, 1000000000], got \"x\""},
    {"CertificationFlagAsNumber", R"({"certification": {"oneNumberPerPlayer": 1}})", "certification.oneNumberPerPlayer: expected true or false, got 1"},
    {"LongTextIsCut", R"({"ranking": {"periodDays": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}})", "got \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...\""},
};
// clang-format on
INSTANTIATE_TEST_SUITE_P(SectionMistakes, RulesWith, ::testing::ValuesIn(kBadSections),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RulesFile, ThatIsMissingFailsWithItsPath) {
    eng::Result<Rules> rules = LoadRulesFile("/nonexistent/rules.json");
    ASSERT_FALSE(rules.has_value());
    // The path has to be in the message, since an operator may not know which file the server
    // tried to open.
    EXPECT_THAT(rules.error().message, HasSubstr("/nonexistent/rules.json"));
}

TEST(RulesFile, IsReadFromDisk) {
    eng::test::TempDir dir;
    // The member _comment is accepted although other unknown names are refused, so operators can
    // leave notes in the file. The period of 1 is the lowest allowed and differs from the default
    // of 7, so it can only have come from the file.
    eng::test::WriteFileText(dir.File("rules.json"), R"({"_comment": "ours", "ranking": {"periodDays": 1}})");
    EXPECT_EQ(LoadRulesFile(dir.File("rules.json")).value().ranking.periodDays, 1);
}

}  // namespace
}  // namespace srv
