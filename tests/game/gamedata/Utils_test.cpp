// Tests for Utils: weighted choice, server time stamps in China time, the stored date form, MD5,
// and the list helpers' promises about their source list and the random draws they make.
#include "game/gamedata/Utils.h"

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"

namespace game {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// ---- RandomByWeight ------------------------------------------------------------------------

struct WeightCase {
    // Also becomes the suffix of the test's name, so it has to be unique in the table and hold
    // only letters, digits and underscores.
    const char* name;
    std::vector<std::pair<int, int>> weights;  // Walked in this order.
    // A key left out here must not be drawn at all, which is how the cases with zero and negative
    // weights state their rule.
    std::map<int, double> share;               // Expected share of the draws per key.
};
// GoogleTest finds this by the argument's type and prints the case name in a failure instead of
// the raw bytes of the struct.
void PrintTo(const WeightCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const WeightCase kWeightCases[] = {
    {"AZeroWeightFirstIsNeverDrawn", {{5, 0}, {7, 10}}, {{7, 1.0}}},
    {"AZeroWeightBetweenIsNeverDrawn", {{1, 1}, {2, 0}, {3, 3}}, {{1, 0.25}, {3, 0.75}}},
    {"ANegativeWeightCountsAsZero", {{1, -5}, {2, 1}}, {{2, 1.0}}},
    {"SlotMachineOdds", {{9, 10}, {10, 30}, {11, 60}}, {{9, 0.1}, {10, 0.3}, {11, 0.6}}},
};
// clang-format on

class RandomByWeightOver : public ::testing::TestWithParam<WeightCase> {};

TEST_P(RandomByWeightOver, DrawsEachKeyByItsShare) {
    // A fixed seed gives the same draws on each run, so the tolerance below cannot fail now and
    // then by chance.
    eng::Random::Seed(20240611);
    constexpr int kDraws = 4000;
    std::map<int, int> drawn;
    for (int i = 0; i < kDraws; ++i) {
        ++drawn[Utils::RandomByWeight(GetParam().weights)];
    }
    for (const auto& [key, count] : drawn) {
        // Catches a key whose weight should rule it out, and ends the test before at() below would
        // throw on the missing key.
        ASSERT_TRUE(GetParam().share.count(key)) << "drew key " << key;
        // With 4000 draws a share of 0.6 has a standard deviation of about 0.008, so 0.03 leaves
        // nearly four of them. For the share 0.75 it accepts counts from about 2880 to 3120.
        EXPECT_NEAR(static_cast<double>(count) / kDraws, GetParam().share.at(key), 0.03) << "key " << key;
    }
}
INSTANTIATE_TEST_SUITE_P(Weights, RandomByWeightOver, ::testing::ValuesIn(kWeightCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RandomByWeightWithNothingToDraw, WarnsAndReturnsZero) {
    eng::LogCapture log;
    // Two ways to have nothing to draw: no entries, and entries whose weights add up to 0. The
    // second uses keys 3 and 4, so the returned 0 cannot be mistaken for a drawn key. Each call
    // warns once, hence the count of 2.
    EXPECT_EQ(Utils::RandomByWeight(std::map<int, int>{}), 0);
    EXPECT_EQ(Utils::RandomByWeight(std::map<int, int>{{3, 0}, {4, 0}}), 0);
    EXPECT_EQ(log.Count("权重没找到，随机错误"), 2);
}

// ---- time stamps and dates -----------------------------------------------------------------

struct StampCase {
    const char* name;
    // Milliseconds since 1970 in UTC, as decimal text.
    const char* text;
    const char* shown;  // ConverDT2Secs of the result.
};
void PrintTo(const StampCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const StampCase kStampCases[] = {
    {"EpochIsEightInTheMorning", "0", "1970-01-01,08:00:00"},
    {"MillisecondsAreCutNotRounded", "999", "1970-01-01,08:00:00"},
    {"UtcEveningIsTheNextChinaDay", "1700000000000", "2023-11-15,06:13:20"},
    {"MidnightAfterALeapDay", "1709222400000", "2024-03-01,00:00:00"},
    {"LastShowableMoment", "253402271999999", "9999-12-31,23:59:59"},
    {"SpacesAround", " 0 ", "1970-01-01,08:00:00"},
};
// clang-format on

class ConvertTimeStampOf : public ::testing::TestWithParam<StampCase> {};

// The device zone is set to New York on purpose: the server's clock is China time for every player.
TEST_P(ConvertTimeStampOf, ShowsChinaTimeWhateverTheDeviceZone) {
    // Time 0 with a zone five hours behind UTC. If the device zone leaked into the conversion, the
    // stamp "0" would show 1969-12-31,19:00:00 instead of eight in the morning.
    eng::WallClock::SetFake(0, -5 * 3600);
    eng::Result<eng::LocalDateTime> when = Utils::ConvertTimeStamp(GetParam().text);
    // Goes back to the system clock before the checks: a failing ASSERT returns from the test and
    // would leave the fake clock to the tests after it.
    eng::WallClock::UseSystem();
    ASSERT_TRUE(when.has_value()) << when.error().message;
    // Worked example: 1700000000000 ms is 2023-11-14 22:13:20 in UTC, and eight hours more give
    // 06:13:20 on the 15th.
    EXPECT_EQ(Utils::ConverDT2Secs(*when), GetParam().shown);
}
INSTANTIATE_TEST_SUITE_P(Stamps, ConvertTimeStampOf, ::testing::ValuesIn(kStampCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ConvertTimeStampOfBadText, FailsAndNamesTheText) {
    // The twenty nines do not fit in 64 bits. The last text is one millisecond after
    // LastShowableMoment above and would need a five-digit year.
    for (const char* text : {"", "abc", "-1", "12x", "1.5", "99999999999999999999", "253402272000000"}) {
        eng::Result<eng::LocalDateTime> when = Utils::ConvertTimeStamp(text);
        ASSERT_FALSE(when.has_value()) << "'" << text << "'";
        // The quotes are part of what is searched for, so the message has to show exactly where
        // the bad text starts and ends.
        EXPECT_THAT(when.error().message, ::testing::HasSubstr(std::string("'") + text + "'"));
    }
}

TEST(ConverDT2Secs, PadsEveryFieldToTheStoredForm) {
    // Month, day, hour, minute and second are all single digits, so a missing zero shows in
    // whichever field lacks it. The weekday has no place in the stored form.
    EXPECT_EQ(Utils::ConverDT2Secs(
                  {.year = 2024, .month = 3, .day = 7, .hour = 5, .minute = 4, .second = 9, .weekday = 4}),
              "2024-03-07,05:04:09");
}

// ---- MD5 -----------------------------------------------------------------------------------

TEST(MD5Encrypt, MatchesKnownDigestsInLowercaseHex) {
    // clang-format off
    const std::pair<const char*, const char*> kKnown[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},  // UTF-8 bytes.
        {"https://example.com/avatar/42.png", "89ab286b7c00ef67d9acd81c741d06d8"},
    };
    // clang-format on
    for (const auto& [text, digest] : kKnown) {
        // Compares whole strings, so uppercase digits fail, and so does a byte printed without its
        // leading zero: the second byte of the digest of "abc" is 01.
        EXPECT_EQ(Utils::MD5Encrypt(text), digest) << "'" << text << "'";
    }
}

// ---- list helpers --------------------------------------------------------------------------

TEST(MShuffle, MovesEveryElementOutOfTheSourceInSomeOrder) {
    eng::Random::Seed(7);
    std::vector<std::string> source = {"a", "b", "c", "d"};
    // The source is emptied by the call, so a caller that still needs the list has to copy it
    // first.
    std::vector<std::string> shuffled = mShuffle(source);
    EXPECT_THAT(source, IsEmpty());
    EXPECT_THAT(shuffled, UnorderedElementsAre("a", "b", "c", "d"));

    std::vector<int> none;
    EXPECT_THAT(mShuffle(none), IsEmpty());
}

TEST(MShuffle, ReachesEveryOrderOfThree) {
    eng::Random::Seed(11);
    std::map<std::vector<int>, int> seen;
    for (int i = 0; i < 600; ++i) {
        // Built anew each round because mShuffle empties it; a list kept outside the loop would be
        // empty from the second round on.
        std::vector<int> source = {1, 2, 3};
        ++seen[mShuffle(source)];
    }
    // Three elements have 3 * 2 * 1 = 6 orders. In 600 rounds a fair shuffle gives each about 100
    // times, so a missing order means it cannot be reached.
    EXPECT_EQ(seen.size(), 6u);
}

TEST(MRandom, ReturnsTheOnlyElementWithoutDrawing) {
    eng::Random::Seed(3);
    // The first number after seed 3. Seeding again rewinds the sequence, so the last check gets
    // this number only if mRandom drew nothing in between.
    const int expected = eng::Random::Range(0, 1000);
    eng::Random::Seed(3);
    const std::vector<int> one = {42};
    EXPECT_EQ(mRandom(one), 42);
    EXPECT_EQ(eng::Random::Range(0, 1000), expected);  // The sequence did not move.
}

// GoogleTest runs suites whose names end in DeathTest before the others, so keep the ending.
TEST(MRandomDeathTest, StopsOnAnEmptyListWithItsMessage) {
    // This style starts the test program afresh for the dying child instead of only forking, which
    // stays reliable when other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<int> empty;
    // The message is matched as a regular expression, hence the escaped parentheses.
    EXPECT_DEATH(mRandom(empty), "List needs at least one entry to call Random\\(\\)");
}

TEST(MPopLast, RemovesAndReturnsTheLastElement) {
    std::vector<int> list = {1, 2, 3};
    EXPECT_EQ(mPopLast(list), 3);
    EXPECT_THAT(list, ElementsAre(1, 2));
}

TEST(MFindMax, ReturnsTheFirstOfEqualMaxima) {
    struct Row {
        int id;
        int score;
    };
    // Rows 2 and 3 tie at 9. A search that replaced its best on equal scores would return row 3.
    std::vector<Row> rows = {{1, 5}, {2, 9}, {3, 9}, {4, 2}};
    Row& best = mFindMax(rows, [](const Row& row) { return row.score; });
    EXPECT_EQ(best.id, 2);
    best.score = 0;  // A reference into the list, not a copy.
    EXPECT_EQ(rows[1].score, 0);
}

}  // namespace
}  // namespace game
