// Tests for the rules' clock and random sources: a fixed clock moves only when told, a seed
// repeats its draws, and Range stays inside its bounds at the edges of int64.
#include "backend/rules/Clock.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace srv {
namespace {

TEST(FixedClock, MovesOnlyWhenTold) {
    FixedClock clock(1000);
    EXPECT_EQ(clock.NowMs(), 1000);
    clock.Advance(250);
    EXPECT_EQ(clock.NowMs(), 1250);
    clock.Set(5);
    EXPECT_EQ(clock.NowMs(), 5);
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
    EXPECT_EQ(random.Range(5, 2), 5);
    int64_t wide = random.Range(INT64_MIN, INT64_MAX);
    EXPECT_LT(wide, INT64_MAX);
    SecureRandom secure;
    EXPECT_LT(secure.Range(0, 3), 3);
}

}  // namespace
}  // namespace srv
