// Random: mt19937 (its raw output is fixed by the C++ standard) and our own mapping to ranges.
#include "engine/core/Random.h"

#include <algorithm>
#include <random>

namespace eng {
namespace {

std::mt19937& Source() {
    static std::mt19937 source{std::random_device{}()};
    return source;
}

// mt19937's result_type is uint_fast32_t, 64 bits wide on some targets; its values never are.
uint32_t Next() {
    return static_cast<uint32_t>(Source()());
}

// 24 bits: exactly what a float mantissa holds, so every step of Value() is a distinct float.
constexpr uint32_t kUnitSteps = (1u << 24) - 1;
uint32_t Next24() {
    return Next() >> 8;
}

}  // namespace

void Random::Seed(uint32_t seed) {
    Source().seed(seed);
}

int Random::Range(int min, int maxExclusive) {
    if (maxExclusive <= min) {
        return min;
    }
    // In 64 bits because Range(INT_MIN, INT_MAX) spans more than an int holds.
    const uint32_t span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
    // Lemire's multiply-and-shift: the high half of draw * span is uniform in [0, span) once the
    // few draws whose low half falls below 2^32 mod span are thrown away. A plain `draw % span`
    // would favour small results whenever span does not divide 2^32.
    uint64_t product = static_cast<uint64_t>(Next()) * span;
    if (static_cast<uint32_t>(product) < span) {
        const uint32_t threshold = (0u - span) % span;
        while (static_cast<uint32_t>(product) < threshold) {
            product = static_cast<uint64_t>(Next()) * span;
        }
    }
    return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(product >> 32));
}

float Random::Range(float min, float maxInclusive) {
    const double t = static_cast<double>(Next24()) / kUnitSteps;
    const double value = min + (static_cast<double>(maxInclusive) - min) * t;
    // Rounding can step just past the far end; the promise is both ends included, nothing beyond.
    const double lo = std::min<double>(min, maxInclusive);
    const double hi = std::max<double>(min, maxInclusive);
    return static_cast<float>(std::clamp(value, lo, hi));
}

float Random::Value() {
    // Division, not multiplication by 1/kUnitSteps: the division is exact at both ends, so the
    // largest draw gives 1.0f and never 1.0000001f.
    return static_cast<float>(Next24()) / static_cast<float>(kUnitSteps);
}

}  // namespace eng
