/*
 * Deletes old mesids in batches up to a cut-off taken from the current ranking period. The thread
 * in Run calls SweepNow, which takes the rules in force and hands them to SweepOnce. The flag
 * stopping_ ends both the wait between sweeps and the batches of a running one.
 */
#include "backend/routes/MesidSweeper.h"

#include <chrono>

#include "backend/ServerLog.h"
#include "backend/rules/Calendar.h"

namespace srv {

int64_t MesidSweeper::CutoffMs(const Rules& rules, int64_t nowMs, int64_t marginMs) {
    return RankPeriodStartMs(rules.ranking, RankPeriod(rules.ranking, nowMs)) - marginMs;
}

eng::Result<int64_t> MesidSweeper::SweepOnce(Store& store, const Rules& rules, const Clock& clock,
                                             const MesidSweeperDef& def, const std::atomic<bool>* stop) {
    int64_t cutoff = CutoffMs(rules, clock.NowMs(), def.marginMs);
    int64_t total = 0;
    // A batch that comes back short means nothing old is left: 1200 rows at 500 per batch go as
    // 500, 500 and 200.
    while (true) {
        eng::Result<int64_t> deleted = store.DeleteMesidsBefore(cutoff, def.batch);
        if (!deleted) {
            return deleted.error();
        }
        total += *deleted;
        if (*deleted < def.batch || (stop != nullptr && stop->load())) {
            return total;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(def.pauseSec));
    }
}

// The thread starts while the members are being built, so thread_ must stay the last one declared.
MesidSweeper::MesidSweeper(Store& store, const LiveRules& rules, const Clock& clock, MesidSweeperDef def)
    : store_(store), rules_(rules), clock_(clock), def_(def), thread_([this] { Run(); }) {}

MesidSweeper::~MesidSweeper() {
    {
        // Set under the mutex so that Run can't miss the wake-up between testing the flag and
        // going to sleep.
        std::lock_guard lock(mutex_);
        stopping_.store(true);
    }
    wake_.notify_all();
    thread_.join();
}

eng::Result<int64_t> MesidSweeper::SweepNow() {
    std::shared_ptr<const Rules> rules = rules_.Current();
    return SweepOnce(store_, *rules, clock_, def_, &stopping_);
}

void MesidSweeper::Run() {
    std::unique_lock lock(mutex_);
    while (!stopping_.load()) {
        lock.unlock();
        eng::Result<int64_t> swept = SweepNow();
        if (!swept) {
            LogWarn("store", "mesid sweep: {}", swept.error().message);
        } else if (*swept > 0) {
            LogInfo("store", "mesid sweep: deleted {} mesids of ended ranking periods", *swept);
        }
        lock.lock();
        wake_.wait_for(lock, std::chrono::duration<double>(def_.everySec),
                       [this] { return stopping_.load(); });
    }
}

}  // namespace srv
