// Tests for the rules' clock and random sources: a fixed clock moves only when told (and its
// control only for a loopback caller, forward), a seed repeats its draws, and Range stays inside
// its bounds at the edges of int64.
#include "backend/rules/Clock.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/routes/TestClock.h"

namespace srv {
namespace {

// Drives the hand-set clock directly, then through its HTTP route, and last the random sources
// that the rules draw from. Each route case builds its own clock and router, so a move made by one
// row cannot carry over to the next. The loops draw from fixed seeds, so they give the same result
// on each run. SecureRandom has no seed here, so its draw is checked against a bound and not a
// value.
TEST(FixedClock, MovesOnlyWhenTold) {
    FixedClock clock(1000);
    EXPECT_EQ(clock.NowMs(), 1000);
    clock.Advance(250);
    EXPECT_EQ(clock.NowMs(), 1250);
    // Set may go backwards, here from 1250 to 5; the forward-only rule belongs to the route, which
    // answers 409 to 999 when the clock reads 1000.
    clock.Set(5);
    EXPECT_EQ(clock.NowMs(), 5);
}

TEST(TestClockControl, MovesForwardOnlyForALoopbackPost) {
    struct Case {
        const char* name;
        HttpMethod method;
        const char* target;
        const char* address;
        int status;
        int64_t after;  // The clock's reading afterwards; it starts at 1000.
    };
    // Each refused row differs from an accepted one in one respect, so its status points at the
    // check that refused it.
    const Case cases[] = {
        {"a move from 127.0.0.1", HttpMethod::Post, "/test/clock?ms=5000", "127.0.0.1", 200, 5000},
        {"a move from ::1", HttpMethod::Post, "/test/clock?ms=5000", "::1", 200, 5000},
        {"a read", HttpMethod::Get, "/test/clock", "127.0.0.1", 200, 1000},
        {"a caller off loopback", HttpMethod::Post, "/test/clock?ms=5000", "203.0.113.9", 403, 1000},
        {"a caller without an address", HttpMethod::Post, "/test/clock?ms=5000", "", 403, 1000},
        {"a time in the past", HttpMethod::Post, "/test/clock?ms=999", "127.0.0.1", 409, 1000},
        {"no number", HttpMethod::Post, "/test/clock?ms=soon", "127.0.0.1", 400, 1000},
        {"a move by GET", HttpMethod::Get, "/test/clock?ms=5000", "127.0.0.1", 405, 1000},
    };
    for (const Case& c : cases) {
        FixedClock clock(1000);
        Router router;
        AddTestClockRoute(router, clock);
        HttpRequest request{c.method, c.target, {}};
        request.clientAddress = c.address;
        HttpReply reply = router.Handle(request);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body;
        EXPECT_EQ(clock.NowMs(), c.after) << c.name;
        if (c.status == 200) {
            // The fallback 0 matches no expected reading, so a reply without nowMs fails.
            EXPECT_EQ(nlohmann::json::parse(reply.body).value("nowMs", int64_t{0}), c.after) << c.name;
        }
    }
}

TEST(SeededRandom, RepeatsItsDrawsForOneSeed) {
    SeededRandom a(42);
    SeededRandom b(42);
    SeededRandom other(43);
    std::vector<int64_t> drawsA;
    std::vector<int64_t> drawsB;
    std::vector<int64_t> drawsOther;
    for (int i = 0; i < 16; ++i) {
        drawsA.push_back(a.Range(1, 9));
        drawsB.push_back(b.Range(1, 9));
        drawsOther.push_back(other.Range(1, 9));
    }
    EXPECT_EQ(drawsA, drawsB);
    // One draw from eight values would often agree by chance; sixteen in a row hardly can.
    EXPECT_NE(drawsA, drawsOther);
}

TEST(RandomRange, StaysInsideItsBoundsAndReachesBothEnds) {
    SeededRandom random(7);
    bool sawMin = false;
    bool sawMax = false;
    for (int i = 0; i < 2000; ++i) {
        int64_t sector = random.Range(1, 9);  // A wheel's sectors 1..8.
        ASSERT_GE(sector, 1);
        ASSERT_LE(sector, 8);
        sawMin = sawMin || sector == 1;
        sawMax = sawMax || sector == 8;
    }
    EXPECT_TRUE(sawMin && sawMax);
    EXPECT_EQ(random.Range(5, 5), 5);
    // An empty or reversed range gives its lower bound.
    EXPECT_EQ(random.Range(5, 2), 5);
    // This range is 2^64 - 1 wide, which a signed 64-bit subtraction cannot hold.
    int64_t wide = random.Range(INT64_MIN, INT64_MAX);
    EXPECT_LT(wide, INT64_MAX);
    SecureRandom secure;
    EXPECT_LT(secure.Range(0, 3), 3);
}

}  // namespace
}  // namespace srv
