// MesidSweeper: keeps the mesids table to what a repeated mesid still needs. A mesid is kept for
// the ranking period it was marked in plus a margin (the game may retry a run's report shortly
// after the period turned, and must get its first reply), then deleted in small batches, so the
// table holds about one period's runs instead of every run ever. A thread of its own sweeps at
// start and then every def.everySec, each time by the rules in force then (a reload may change
// the ranking's periods); the destructor stops it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "backend/rules/Clock.h"
#include "backend/rules/LiveRules.h"
#include "backend/rules/Rules.h"
#include "backend/store/Store.h"
#include "engine/core/Result.h"

namespace srv {

struct MesidSweeperDef {
    int64_t marginMs = 2 * 86'400'000LL;  // Kept this long past their period's end.
    int64_t batch = 500;                  // Rows per delete.
    double everySec = 600;
    double pauseSec = 0.05;  // Between batches, so requests' writes get the database in between.
};

class MesidSweeper {
public:
    // The cut-off of a sweep at nowMs: mesids marked before it go.
    static int64_t CutoffMs(const Rules& rules, int64_t nowMs, int64_t marginMs);

    // Sweeps once now; returns how many went. Stops between batches once `stop` is set.
    static eng::Result<int64_t> SweepOnce(Store& store, const Rules& rules, const Clock& clock,
                                          const MesidSweeperDef& def,
                                          const std::atomic<bool>* stop = nullptr);

    // Starts the thread. All three outlive the sweeper.
    MesidSweeper(Store& store, const LiveRules& rules, const Clock& clock, MesidSweeperDef def = {});
    ~MesidSweeper();
    MesidSweeper(const MesidSweeper&) = delete;
    MesidSweeper& operator=(const MesidSweeper&) = delete;

    // One sweep now by the current rules, as the thread's own are; returns how many went.
    eng::Result<int64_t> SweepNow();

private:
    void Run();

    Store& store_;
    const LiveRules& rules_;
    const Clock& clock_;
    MesidSweeperDef def_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

}  // namespace srv
