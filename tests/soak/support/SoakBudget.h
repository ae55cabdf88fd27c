// SoakBudget: how long a soak runs and how much memory the process holds meanwhile.
#pragma once

#include <cstdlib>
#include <fstream>

#include <unistd.h>

namespace game::test {

inline long ResidentKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// BRIGHTLAKE_SOAK_MINUTES, five minutes when unset.
inline double SoakMinutes() {
    const char* env = std::getenv("BRIGHTLAKE_SOAK_MINUTES");
    const double m = env != nullptr ? std::atof(env) : 0;
    return m > 0 ? m : 5;
}

}  // namespace game::test
