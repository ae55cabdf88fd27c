// Clock and RandomSource: where every rule takes its time and its draws, so tests can fix both.
// The server makes one of each at start-up and hands them to the routes; nothing in backend/
// reads the system clock or an unseeded generator for a rule. Both are safe from every thread.
// Player ids do not come from here: they come from OpenSSL (store/PlayerId.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>

namespace srv {

class Clock {
public:
    virtual ~Clock() = default;
    virtual int64_t NowMs() const = 0;  // Unix time in milliseconds, UTC.
};

class SystemClock final : public Clock {
public:
    int64_t NowMs() const override;
};

// A clock that stands still until told; tests and the operator's test setting use it.
class FixedClock final : public Clock {
public:
    explicit FixedClock(int64_t nowMs) : nowMs_(nowMs) {}
    int64_t NowMs() const override { return nowMs_.load(); }
    void Set(int64_t nowMs) { nowMs_.store(nowMs); }
    void Advance(int64_t deltaMs) { nowMs_.fetch_add(deltaMs); }

private:
    std::atomic<int64_t> nowMs_;
};

class RandomSource {
public:
    virtual ~RandomSource() = default;
    virtual uint64_t Next() = 0;  // 64 uniform bits.
    // Uniform in [min, maxExclusive) without modulo bias; min when maxExclusive <= min.
    int64_t Range(int64_t min, int64_t maxExclusive);
};

// OpenSSL's generator: what the server draws with unless a test seed is set.
class SecureRandom final : public RandomSource {
public:
    uint64_t Next() override;  // Aborts if OpenSSL cannot give random bytes (no safe fallback).
};

// A repeatable sequence for tests: the same seed gives the same draws on every platform.
class SeededRandom final : public RandomSource {
public:
    explicit SeededRandom(uint64_t seed) : engine_(seed) {}
    uint64_t Next() override;

private:
    std::mutex mutex_;
    std::mt19937_64 engine_;
};

}  // namespace srv
