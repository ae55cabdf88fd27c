#include "backend/routes/RankCache.h"

#include <algorithm>
#include <climits>

#include <nlohmann/json.hpp>

#include "backend/Waiting.h"
#include "backend/routes/DisplayName.h"

namespace srv {

eng::Result<std::shared_ptr<const RankCache::Snapshot>> RankCache::Get(Store& store, int64_t period,
                                                                       bool release) {
    Key key{period, release};
    uint64_t generation = 0;
    auto now = std::chrono::steady_clock::now();
    bool claimed = false;  // This request reads again an order that only aged.
    {
        std::lock_guard lock(mutex_);
        auto found = entries_.find(key);
        if (found != entries_.end()) {
            Entry& entry = found->second;
            // While one request reads an aged order again, the others answer from it rather than
            // all reading at once; they are late by that one read at most.
            if (now - entry.readAt < maxAge_ || entry.refreshing) {
                return entry.snapshot;
            }
            entry.refreshing = true;
            claimed = true;
        }
        generation = generation_;
    }
    // Whatever ends this read (a failure, a store that moves the request to another thread), the
    // next request may read again.
    struct Release {
        RankCache& cache;
        Key key;
        bool claimed;
        ~Release() {
            if (claimed) {
                std::lock_guard lock(cache.mutex_);
                if (auto found = cache.entries_.find(key); found != cache.entries_.end()) {
                    found->second.refreshing = false;
                }
            }
        }
    } unclaim{*this, key, claimed};
    // Read outside the lock: a slow database holds up only the requests that need a fresh order.
    // The whole period is thousands of rows, milliseconds even from SQLite: off the event loop,
    // which has other connections to answer meanwhile.
    ExpectWait();
    eng::Result<std::vector<RankRow>> top = store.TopOfPeriod(period, release, kTopSize);
    if (!top) {
        return eng::Fail(top.error().message);
    }
    eng::Result<std::vector<PeriodRow>> rows = store.PeriodRows(period, release, INT_MAX);
    if (!rows) {
        return eng::Fail(rows.error().message);
    }
    auto snapshot = std::make_shared<Snapshot>();
    snapshot->list = "[";
    for (const RankRow& row : *top) {
        // A name stored before names were cleaned is cleaned on its way out.
        eng::Result<std::string> clean =
            row.name.empty() ? eng::Fail("no name") : CleanDisplayName(row.name, 20);
        if (snapshot->list.size() > 1) {
            snapshot->list += ',';
        }
        snapshot->list += nlohmann::json{{"name", clean ? *clean : "玩家"}, {"trophy", row.trophies}}.dump();
        snapshot->ends.push_back(snapshot->list.size());
    }
    snapshot->places.reserve(rows->size());
    int64_t place = 0;
    for (const PeriodRow& row : *rows) {
        snapshot->places.emplace(row.playerId, ++place);
    }
    std::lock_guard lock(mutex_);
    if (generation == generation_) {
        // A period over is not asked for again.
        std::erase_if(entries_, [&](const auto& entry) { return entry.first.first != period; });
        entries_[key] = {snapshot, now, false};
    }
    return std::shared_ptr<const Snapshot>(std::move(snapshot));
}

void RankCache::Snapshot::AppendList(std::string& out, size_t count) const {
    count = std::min(count, ends.size());
    if (count == 0) {
        out += "[]";
        return;
    }
    out.append(list, 0, ends[count - 1]);
    out += ']';
}

void RankCache::Forget(int64_t period) {
    std::lock_guard lock(mutex_);
    ++generation_;
    entries_.erase({period, false});
    entries_.erase({period, true});
}

}  // namespace srv
