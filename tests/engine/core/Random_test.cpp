// Tests for Random: a seed repeats its draws (the same ones on every platform), and every range
// keeps to its bounds, including the empty, reversed and full-int ones.
#include "engine/core/Random.h"

#include <cfloat>
#include <climits>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace eng {
namespace {

TEST(RandomSeeded, GivesTheSameDrawsOnEveryPlatform) {
    // Taken from this implementation once. mt19937's raw output is fixed by the standard and the
    // mapping is our own integer and IEEE arithmetic, so any change here is a change of behaviour
    // that replays and seeded levels would notice.
    Random::Seed(20240601);
    std::vector<int> ints;
    for (int i = 0; i < 6; ++i) {
        ints.push_back(Random::Range(0, 100));
    }
    float value = Random::Value();
    float ranged = Random::Range(-2.0f, 2.0f);
    EXPECT_EQ(ints, (std::vector<int>{40, 4, 45, 87, 18, 58}));
    EXPECT_EQ(value, 0x1.4ec0bp-1f);    // 0.653813839
    EXPECT_EQ(ranged, 0x1.f6ba0ap-2f);  // 0.490944058
}

TEST(RandomSeeded, RepeatsItsDrawsAfterTheSameSeed) {
    auto draw = [] {
        std::vector<float> draws;
        for (int i = 0; i < 50; ++i) {
            draws.push_back(static_cast<float>(Random::Range(-1000, 1000)));
            draws.push_back(Random::Range(0.0f, 10.0f));
            draws.push_back(Random::Value());
        }
        return draws;
    };
    Random::Seed(99);
    std::vector<float> first = draw();
    Random::Seed(99);
    EXPECT_EQ(draw(), first);
    Random::Seed(100);
    EXPECT_NE(draw(), first);
}

struct IntRangeCase {
    const char* name;  // Read as part of the test name.
    int min, maxExclusive;
    int lowest, highest;  // Every draw within; for narrow ranges every value in between appears.
};
void PrintTo(const IntRangeCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const IntRangeCase kIntRanges[] = {
    {"OneValue", 0, 1, 0, 0},
    {"EmptyGivesMin", 5, 5, 5, 5},
    {"ReversedGivesMin", 5, 3, 5, 5},
    {"AcrossZero", -3, 3, -3, 2},
    {"TopOfInt", INT_MAX - 2, INT_MAX, INT_MAX - 2, INT_MAX - 1},
    {"BottomOfInt", INT_MIN, INT_MIN + 3, INT_MIN, INT_MIN + 2},
    {"WholeInt", INT_MIN, INT_MAX, INT_MIN, INT_MAX - 1},
};
// clang-format on

class RandomIntRange : public ::testing::TestWithParam<IntRangeCase> {};

TEST_P(RandomIntRange, StaysWithinItsBounds) {
    const IntRangeCase& c = GetParam();
    Random::Seed(7);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int draw = Random::Range(c.min, c.maxExclusive);
        ASSERT_GE(draw, c.lowest);
        ASSERT_LE(draw, c.highest);
        seen.insert(draw);
    }
    if (static_cast<long long>(c.highest) - c.lowest < 10) {
        EXPECT_EQ(static_cast<long long>(seen.size()), static_cast<long long>(c.highest) - c.lowest + 1);
    }
}
INSTANTIATE_TEST_SUITE_P(Ranges, RandomIntRange, ::testing::ValuesIn(kIntRanges),
                         [](const auto& info) { return std::string(info.param.name); });

struct FloatRangeCase {
    const char* name;
    float min, maxInclusive;
    float lowest, highest;
};
void PrintTo(const FloatRangeCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const FloatRangeCase kFloatRanges[] = {
    {"Unit", 0.0f, 1.0f, 0.0f, 1.0f},
    {"OnePoint", 1.25f, 1.25f, 1.25f, 1.25f},
    {"Reversed", 2.0f, -2.0f, -2.0f, 2.0f},
    {"InexactEnds", 0.1f, 0.7f, 0.1f, 0.7f},
    {"WholeFloat", -FLT_MAX, FLT_MAX, -FLT_MAX, FLT_MAX},
};
// clang-format on

class RandomFloatRange : public ::testing::TestWithParam<FloatRangeCase> {};

TEST_P(RandomFloatRange, StaysWithinItsBounds) {
    const FloatRangeCase& c = GetParam();
    Random::Seed(7);
    for (int i = 0; i < 2000; ++i) {
        float draw = Random::Range(c.min, c.maxInclusive);
        ASSERT_GE(draw, c.lowest);
        ASSERT_LE(draw, c.highest);
    }
}
INSTANTIATE_TEST_SUITE_P(Ranges, RandomFloatRange, ::testing::ValuesIn(kFloatRanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RandomRange, FavoursNoValue) {
    Random::Seed(3);
    int counts[6] = {};
    for (int i = 0; i < 60000; ++i) {
        ++counts[Random::Range(0, 6)];
    }
    for (int count : counts) {
        EXPECT_NEAR(count, 10000, 400);  // About four standard deviations.
    }
}

TEST(RandomValue, StaysWithinZeroAndOne) {
    Random::Seed(11);
    for (int i = 0; i < 10000; ++i) {
        float value = Random::Value();
        ASSERT_GE(value, 0.0f);
        ASSERT_LE(value, 1.0f);
    }
}

}  // namespace
}  // namespace eng
