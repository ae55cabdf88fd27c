// Random: the game's one seedable source of random numbers (drops, spawn spots, wheel spins).
// A seed gives the same draws on every platform and standard library: the numbers come from
// mt19937's raw output by our own arithmetic, never from std::uniform_*_distribution.
// Game thread only. Not for ids or secrets: those come from OpenSSL (Device::NewGuid).
#pragma once

#include <cstdint>

namespace eng {

class Random {
public:
    // Restarts the sequence. Until the first Seed the source is seeded from std::random_device,
    // so headless runs and tests that need repeatable draws seed first.
    static void Seed(uint32_t seed);

    // Uniform in [min, maxExclusive); min when maxExclusive <= min. Every int range is allowed.
    static int Range(int min, int maxExclusive);
    // Uniform in [min, maxInclusive], both ends included; with min > max, in [max, min].
    static float Range(float min, float maxInclusive);
    // Uniform in [0, 1], both ends included, in steps of 1 / (2^24 - 1).
    static float Value();
};

}  // namespace eng
