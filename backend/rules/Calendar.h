// Calendar: the server's days and ranking periods. A day changes at 00:00 in UTC+8 (China has no
// daylight saving time, so a fixed offset is exact); a ranking period is a whole number of such
// days counted from a first day, weekly from a Monday by default. All times are Unix ms from a
// Clock; day and period numbers are plain integers that only ever grow with time. Pure functions.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/core/Result.h"

namespace srv {

inline constexpr int64_t kDayOffsetMs = 8 * 3600 * 1000;  // UTC+8.
inline constexpr int64_t kDayMs = 24 * 3600 * 1000;

// Days since 1970-01-01 in UTC+8; the number changes at 00:00 UTC+8 (16:00 UTC).
int64_t DayNumber(int64_t unixMs);
// The Unix ms at which a day starts (00:00 UTC+8).
int64_t DayStartMs(int64_t dayNumber);
bool IsSameDay(int64_t aMs, int64_t bMs);
// Whole seconds until the next 00:00 UTC+8, rounded up: in [1, 86400].
int64_t SecondsToNextDay(int64_t unixMs);
// "2024-01-01" (a date in UTC+8) to its day number; fails on anything but a real YYYY-MM-DD date.
[[nodiscard]] eng::Result<int64_t> ParseDay(std::string_view date);

// A count that grows by one at each of the given hours of every day (UTC+8, each in [0, 23],
// ascending), so "reset at 12:00, 18:00 and 00:00" is "the count changed since last time".
int64_t ResetCount(int64_t unixMs, std::span<const int> hoursOfDay);

struct RankPeriodRule {
    int64_t periodDays = 7;    // Length of one period, >= 1.
    int64_t firstDay = 19723;  // Day number a period starts on: 2024-01-01, a Monday.
};

// The period a moment falls in; periods before firstDay are negative.
int64_t RankPeriod(const RankPeriodRule& rule, int64_t unixMs);
int64_t RankPeriodStartMs(const RankPeriodRule& rule, int64_t period);
// Whole seconds until the next period starts, rounded up: in [1, periodDays * 86400].
int64_t SecondsToNextRankPeriod(const RankPeriodRule& rule, int64_t unixMs);

}  // namespace srv
