#include "backend/routes/RankCache.h"

#include <climits>

namespace srv {

eng::Result<std::shared_ptr<const RankCache::Snapshot>> RankCache::Get(Store& store, int64_t period,
                                                                       bool release) {
    Key key{period, release};
    uint64_t generation = 0;
    auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(key);
        if (found != entries_.end() && now - found->second.readAt < maxAge_) {
            return found->second.snapshot;
        }
        generation = generation_;
    }
    // Read outside the lock: a slow database holds up only the requests that need a fresh order.
    eng::Result<std::vector<RankRow>> top = store.TopOfPeriod(period, release, kTopSize);
    if (!top) {
        return eng::Fail(top.error().message);
    }
    eng::Result<std::vector<PeriodRow>> rows = store.PeriodRows(period, release, INT_MAX);
    if (!rows) {
        return eng::Fail(rows.error().message);
    }
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->top = std::move(*top);
    snapshot->places.reserve(rows->size());
    int64_t place = 0;
    for (const PeriodRow& row : *rows) {
        snapshot->places.emplace(row.playerId, ++place);
    }
    std::lock_guard lock(mutex_);
    if (generation == generation_) {
        // A period over is not asked for again.
        std::erase_if(entries_, [&](const auto& entry) { return entry.first.first != period; });
        entries_[key] = {snapshot, now};
    }
    return std::shared_ptr<const Snapshot>(std::move(snapshot));
}

void RankCache::Forget(int64_t period) {
    std::lock_guard lock(mutex_);
    ++generation_;
    entries_.erase({period, false});
    entries_.erase({period, true});
}

}  // namespace srv
