// Clocks: the monotonic real-time clock of the frame loop and the wall clock (UTC and the local
// zone). Both are injectable: headless runs fix them and move them forward, and nothing in the
// game reads the system clock directly.
#pragma once

#include <cstdint>

namespace eng {

class RealClock {
public:
    // Seconds on a monotonic clock since the process started (or the fake's own reading).
    static double NowSec();
    // Tests and headless runs: a fake reading that only moves when told.
    static void SetFake(double nowSec);
    static void AdvanceFake(double sec);
    static void UseSystem();
    static bool IsFake();
};

struct LocalDateTime {
    int year, month, day, hour, minute, second;
    int weekday;  // 0 = Sunday.
};

class WallClock {
public:
    static int64_t NowUtcMs();   // Milliseconds since 1970-01-01 UTC.
    static int UtcOffsetSec();   // Local zone's offset from UTC now, seconds (China: 28800).
    static LocalDateTime NowLocal();
    // Breaks a UTC time stamp into local calendar fields with the given zone offset.
    static LocalDateTime ToLocal(int64_t utcMs, int offsetSec);

    // Tests: a fixed wall clock that moves only when told (it does not follow the frame loop).
    static void SetFake(int64_t utcMs, int offsetSec);
    static void AdvanceFake(double sec);
    static void UseSystem();
};

}  // namespace eng
