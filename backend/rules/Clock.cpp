// System clock and the random sources.
#include "backend/rules/Clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <openssl/rand.h>

namespace srv {

int64_t SystemClock::NowMs() const {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

int64_t RandomSource::Range(int64_t min, int64_t maxExclusive) {
    if (maxExclusive <= min) {
        return min;
    }
    uint64_t span = static_cast<uint64_t>(maxExclusive) - static_cast<uint64_t>(min);
    // Draws at or above the largest multiple of span would favour the low values; draw again.
    uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    uint64_t draw = Next();
    while (draw >= limit) {
        draw = Next();
    }
    return static_cast<int64_t>(static_cast<uint64_t>(min) + draw % span);
}

uint64_t SecureRandom::Next() {
    uint64_t value = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value) != 1) {
        std::fprintf(stderr,
                     "SecureRandom: OpenSSL RAND_bytes failed; refusing to draw predictable values\n");
        std::abort();
    }
    return value;
}

uint64_t SeededRandom::Next() {
    std::lock_guard lock(mutex_);
    return engine_();
}

}  // namespace srv
