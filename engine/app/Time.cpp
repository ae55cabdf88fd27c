// Time and the clocks behind it.
#include "engine/app/Time.h"

#include <chrono>
#include <ctime>

#include "engine/app/Clock.h"

namespace eng {

void Time::BeginFrame(double realNowSec) {
    if (lastReal_ < 0) {
        unscaledDelta_ = 0;
    } else {
        double d = realNowSec - lastReal_;
        // The reading can step backwards, for instance when a fake clock is set to an earlier
        // time.
        if (d < 0) {
            d = 0;
        }
        // A frame after a stall (debugger, app resumed) must not teleport every routine.
        unscaledDelta_ = static_cast<float>(d > maxDelta_ ? maxDelta_ : d);
    }
    // Keeps the raw reading, not the clamped one, so time cut from a stall is dropped rather than
    // paid back over later frames.
    lastReal_ = realNowSec;
    realtime_ = realNowSec;
    delta_ = unscaledDelta_ * timeScale_;
    elapsed_ += delta_;
    unscaledElapsed_ += unscaledDelta_;
    ++frameCount_;
}

// Also undoes time scale and fixed-step changes, so one run cannot leak them into the next.
// Reset(2.0) followed by BeginFrame(2.25) gives a first delta of 0.25.
void Time::Reset(double originRealSec) {
    delta_ = unscaledDelta_ = 0;
    timeScale_ = 1;
    elapsed_ = unscaledElapsed_ = realtime_ = 0;
    lastReal_ = originRealSec;
    frameCount_ = 0;
    fixedDelta_ = 1.0f / 60.0f;
}

namespace {

// The real and wall clocks are faked independently. start is taken when this state is first used,
// so system real time counts from then.
struct ClockState {
    bool realFake = false;
    double realFakeSec = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    bool wallFake = false;
    // A double, to keep fractions of a millisecond: a 1/60 s frame is 16.67 ms, and whole
    // milliseconds would lose about 40 ms every 60 frames.
    double wallFakeMs = 0;
    int wallFakeOffset = 0;
};

ClockState& Clocks() {
    static ClockState state;
    return state;
}

// Days from 1970-01-01 to a civil date and back (Howard Hinnant's algorithms), so local fields
// come out the same on every platform without touching the process's TZ.
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
    // Moves day 0 to 1 March of year 0, which puts the leap day at the end of the counted year.
    // Day 0 of 1970 becomes 719468: era 4, year of era 369, day of year 306, month index 10, hence
    // 1 January.
    z += 719468;
    // Rounds down for negative days as well; plain division would round towards zero and pick the
    // wrong 400-year era.
    int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    unsigned doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t yy = static_cast<int64_t>(yoe) + era * 400;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February close the March-based year, so they belong to the next calendar year:
    // 1969 becomes 1970 in the example.
    y = static_cast<int>(yy + (m <= 2 ? 1 : 0));
}

}  // namespace

double RealClock::NowSec() {
    ClockState& s = Clocks();
    if (s.realFake) {
        return s.realFakeSec;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s.start).count();
}
void RealClock::SetFake(double nowSec) {
    Clocks().realFake = true;
    Clocks().realFakeSec = nowSec;
}
// Moves only the fake value, so NowSec shows no change until SetFake has switched the fake on.
void RealClock::AdvanceFake(double sec) { Clocks().realFakeSec += sec; }
void RealClock::UseSystem() { Clocks().realFake = false; }
bool RealClock::IsFake() { return Clocks().realFake; }

int64_t WallClock::NowUtcMs() {
    ClockState& s = Clocks();
    if (s.wallFake) {
        return static_cast<int64_t>(s.wallFakeMs);
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int WallClock::UtcOffsetSec() {
    ClockState& s = Clocks();
    if (s.wallFake) {
        return s.wallFakeOffset;
    }
    // Gives the offset in force now, daylight saving included, not the one at some other moment
    // passed to ToLocal.
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<int>(local.tm_gmtoff);
}

LocalDateTime WallClock::ToLocal(int64_t utcMs, int offsetSec) {
    // Rounds down to the second before 1970 too: -1 ms becomes second -1, which the step below
    // turns into 23:59:59 of the previous day.
    int64_t sec = utcMs / 1000 - ((utcMs % 1000) < 0 ? 1 : 0) + offsetSec;
    int64_t days = sec / 86400;
    int64_t rem = sec % 86400;
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    LocalDateTime t{};
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(rem / 3600);
    t.minute = static_cast<int>(rem % 3600 / 60);
    t.second = static_cast<int>(rem % 60);
    // Sunday is 0, so day 0 gives 11 % 7 = 4. Adding 11 also keeps the sum positive for earlier
    // dates: day -1 gives 10 % 7 = 3, Wednesday.
    t.weekday = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday.
    return t;
}

LocalDateTime WallClock::NowLocal() { return ToLocal(NowUtcMs(), UtcOffsetSec()); }

void WallClock::SetFake(int64_t utcMs, int offsetSec) {
    Clocks().wallFake = true;
    Clocks().wallFakeMs = static_cast<double>(utcMs);
    Clocks().wallFakeOffset = offsetSec;
}
void WallClock::AdvanceFake(double sec) { Clocks().wallFakeMs += sec * 1000.0; }
void WallClock::UseSystem() { Clocks().wallFake = false; }

}  // namespace eng
