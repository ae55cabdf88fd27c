// Day and period arithmetic. Every division floors (times before 1970 or before a rule's first
// day give negative numbers that still grow with time), which C++'s '/' does not do by itself.
#include "backend/rules/Calendar.h"

#include <charconv>
#include <chrono>

#include <fmt/format.h>

namespace srv {
namespace {

// Turns Unix milliseconds into day numbers, reset counts and ranking periods, and back into start
// times. Everything rests on DayNumber and DayStartMs, which add and remove the UTC+8 offset; the
// other functions work from their results and need no offset of their own. The countdowns find the
// start of the next day or period and round the rest up to whole seconds. Nothing is stored
// between calls.
int64_t FloorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    // C++ rounds towards zero, so an inexact quotient with operands of unlike sign is one too
    // high: -1 / 7 gives 0 and becomes -1, while -7 / 7 is exact and stays -1.
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int64_t CeilSeconds(int64_t ms) {
    return (ms + 999) / 1000;
}

}  // namespace

int64_t DayNumber(int64_t unixMs) {
    return FloorDiv(unixMs + kDayOffsetMs, kDayMs);
}

int64_t DayStartMs(int64_t dayNumber) {
    return dayNumber * kDayMs - kDayOffsetMs;
}

bool IsSameDay(int64_t aMs, int64_t bMs) {
    return DayNumber(aMs) == DayNumber(bMs);
}

int64_t SecondsToNextDay(int64_t unixMs) {
    // At exactly 00:00 this gives 86400, and one millisecond before midnight it gives 1, never 0.
    return CeilSeconds(DayStartMs(DayNumber(unixMs) + 1) - unixMs);
}

eng::Result<int64_t> ParseDay(std::string_view date) {
    auto fail = [&] { return eng::Fail(fmt::format("'{}': expected a date YYYY-MM-DD", date)); };
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') {
        return fail();
    }
    int year = 0;
    unsigned month = 0;
    unsigned day = 0;
    auto number = [&](size_t at, size_t len, auto& out) {
        auto [end, ec] = std::from_chars(date.data() + at, date.data() + at + len, out);
        // The whole field must be digits: in "1a" the parse stops after the 1, so end falls short
        // and the date is refused.
        return ec == std::errc{} && end == date.data() + at + len;
    };
    if (!number(0, 4, year) || !number(5, 2, month) || !number(8, 2, day)) {
        return fail();
    }
    std::chrono::year_month_day ymd{std::chrono::year{year}, std::chrono::month{month},
                                    std::chrono::day{day}};
    // Catches dates with good digits that do not exist, such as 2023-02-29.
    if (!ymd.ok()) {
        return fail();
    }
    // No offset is needed, as the date is already a UTC+8 date: "2024-01-01" gives 19723, the same
    // number DayNumber gives during that day.
    return static_cast<int64_t>(std::chrono::sys_days{ymd}.time_since_epoch().count());
}

int64_t ResetCount(int64_t unixMs, std::span<const int> hoursOfDay) {
    int64_t day = DayNumber(unixMs);
    int64_t msIntoDay = unixMs - DayStartMs(day);
    int64_t passedToday = 0;
    for (int hour : hoursOfDay) {
        if (msIntoDay >= int64_t{hour} * 3600 * 1000) {
            ++passedToday;
        }
    }
    // With hours {0, 12, 18}, day 100 at 13:00 gives 300 + 2 = 302, and 303 from 18:00. The next
    // midnight gives 303 + 1 = 304, so the count goes up by one there too.
    return day * static_cast<int64_t>(hoursOfDay.size()) + passedToday;
}

int64_t RankPeriod(const RankPeriodRule& rule, int64_t unixMs) {
    // With the default rule, days 19723 to 19729 are period 0 and day 19722 is period -1. A
    // periodDays of 0 would divide by zero.
    return FloorDiv(DayNumber(unixMs) - rule.firstDay, rule.periodDays);
}

int64_t RankPeriodStartMs(const RankPeriodRule& rule, int64_t period) {
    return DayStartMs(rule.firstDay + period * rule.periodDays);
}

int64_t SecondsToNextRankPeriod(const RankPeriodRule& rule, int64_t unixMs) {
    return CeilSeconds(RankPeriodStartMs(rule, RankPeriod(rule, unixMs) + 1) - unixMs);
}

}  // namespace srv
