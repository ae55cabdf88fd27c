// Tests for Calendar: the day change at 00:00 UTC+8, reset hours within a day, ranking periods
// from a Monday, and the seconds left until each.
#include "backend/rules/Calendar.h"

#include <array>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace srv {
namespace {

// The tests name instants as millisecond offsets from one known Monday midnight and probe each
// boundary from both sides, since an error there shifts a result by a whole day or period.
// ParseDay supplies the expected day numbers, and DayNumber and DayStartMs must agree with it.
// Tables of cases run as parameterized tests, while single boundaries sit in plain ones.
constexpr int64_t kHourMs = 3600 * 1000;
// 2024-01-01 00:00 UTC+8 (a Monday) is 2023-12-31 16:00 UTC.
constexpr int64_t kMonday2024Ms = 1704038400000;

TEST(DayChange, HappensAtMidnightInUtcPlus8) {
    int64_t monday = ParseDay("2024-01-01").value();
    EXPECT_EQ(DayNumber(kMonday2024Ms), monday);
    EXPECT_EQ(DayNumber(kMonday2024Ms - 1), monday - 1);
    EXPECT_EQ(DayStartMs(monday), kMonday2024Ms);
    EXPECT_TRUE(IsSameDay(kMonday2024Ms, kMonday2024Ms + 24 * kHourMs - 1));
    EXPECT_FALSE(IsSameDay(kMonday2024Ms - 1, kMonday2024Ms));
    // 15:59 and 16:00 UTC on one UTC date are two days here.
    EXPECT_FALSE(IsSameDay(kMonday2024Ms + 23 * kHourMs + 59 * 60000, kMonday2024Ms + 24 * kHourMs));
}

TEST(DayChange, GrowsThroughTimesBefore1970) {
    // Midnight of 1970-01-01 in UTC+8 is 16:00 UTC the day before, hence minus 8 hours for day 0.
    // One millisecond earlier must be day -1: a division that truncates toward zero would give 0
    // and make that day twice as long.
    EXPECT_EQ(DayNumber(-8 * kHourMs), 0);
    EXPECT_EQ(DayNumber(-8 * kHourMs - 1), -1);
    EXPECT_EQ(SecondsToNextDay(-8 * kHourMs - 1), 1);
}

struct SecondsCase {
    const char* name;
    int64_t atMs;
    int64_t expected;
};
void PrintTo(const SecondsCase& c, std::ostream* out) {
    *out << c.name;
}
// clang-format off
const SecondsCase kSecondsToNextDay[] = {
    {"AtMidnightAWholeDay", kMonday2024Ms, 86400},
    {"OneMsAfterMidnight", kMonday2024Ms + 1, 86400},
    {"HalfASecondBeforeMidnightRoundsUp", kMonday2024Ms + 24 * kHourMs - 500, 1},
    {"AtNoon", kMonday2024Ms + 12 * kHourMs, 43200},
};
// clang-format on

class SecondsToNextDayAt : public ::testing::TestWithParam<SecondsCase> {};

// One millisecond after midnight 86,399,999 ms are left, which is 86399.999 s and rounds up to
// 86400. With 500 ms left the answer is 1, so a countdown does not show 0 before the day has
// changed.
TEST_P(SecondsToNextDayAt, CountsWholeSecondsRoundedUp) {
    EXPECT_EQ(SecondsToNextDay(GetParam().atMs), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Times, SecondsToNextDayAt, ::testing::ValuesIn(kSecondsToNextDay),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ParseDay, TakesOnlyRealDates) {
    EXPECT_EQ(ParseDay("1970-01-01").value(), 0);
    EXPECT_EQ(ParseDay("2024-02-29").value(), ParseDay("2024-03-01").value() - 1);
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-1-01", "2024/01/01", "", "2024-01-01x"}) {
        EXPECT_FALSE(ParseDay(bad).has_value()) << bad;
    }
}

// Only differences from the midnight count are checked, so the count's starting point is free. The
// millisecond before midnight belongs to the 18:00 reset of the day before, one less; a full day
// adds three, one for each hour in kHours.
TEST(ResetCount, ChangesAtEachResetHourAndNowhereElse) {
    constexpr std::array<int, 3> kHours = {0, 12, 18};
    int64_t dayStart = kMonday2024Ms;
    int64_t atMidnight = ResetCount(dayStart, kHours);
    EXPECT_EQ(ResetCount(dayStart - 1, kHours), atMidnight - 1);
    EXPECT_EQ(ResetCount(dayStart + 12 * kHourMs - 1, kHours), atMidnight);
    EXPECT_EQ(ResetCount(dayStart + 12 * kHourMs, kHours), atMidnight + 1);
    EXPECT_EQ(ResetCount(dayStart + 18 * kHourMs, kHours), atMidnight + 2);
    EXPECT_EQ(ResetCount(dayStart + 24 * kHourMs, kHours), atMidnight + 3);
}

TEST(RankPeriodWeekly, StartsOnMondayAtMidnightUtcPlus8) {
    RankPeriodRule weekly;  // The defaults: 7 days from Monday 2024-01-01.
    EXPECT_EQ(RankPeriod(weekly, kMonday2024Ms), 0);
    EXPECT_EQ(RankPeriod(weekly, kMonday2024Ms - 1), -1);
    int64_t nextMonday = kMonday2024Ms + 7 * 24 * kHourMs;
    EXPECT_EQ(RankPeriod(weekly, nextMonday - 1), 0);
    EXPECT_EQ(RankPeriod(weekly, nextMonday), 1);
    EXPECT_EQ(RankPeriodStartMs(weekly, 1), nextMonday);
    EXPECT_EQ(SecondsToNextRankPeriod(weekly, kMonday2024Ms), 7 * 86400);
    EXPECT_EQ(SecondsToNextRankPeriod(weekly, nextMonday - 1000), 1);
}

// The period starts on a Tuesday, so neither a Monday nor a length of 7 may be built in. One day
// into the three, 2 * 86400 = 172800 seconds remain.
TEST(RankPeriodOfThreeDays, CountsFromItsFirstDay) {
    RankPeriodRule rule{.periodDays = 3, .firstDay = ParseDay("2024-01-02").value()};
    int64_t start = DayStartMs(rule.firstDay);
    EXPECT_EQ(RankPeriod(rule, start - 1), -1);
    EXPECT_EQ(RankPeriod(rule, start + 3 * 24 * kHourMs - 1), 0);
    EXPECT_EQ(RankPeriod(rule, start + 3 * 24 * kHourMs), 1);
    EXPECT_EQ(SecondsToNextRankPeriod(rule, start + 24 * kHourMs), 2 * 86400);
}

}  // namespace
}  // namespace srv
