#include "backend/routes/RankCache.h"

#include <algorithm>
#include <climits>

#include <nlohmann/json.hpp>

#include "backend/Waiting.h"
#include "backend/routes/DisplayName.h"

namespace srv {

RankCache::Read RankCache::Get(Store& store, int64_t period, bool release) {
    Key key{period, release};
    {
        std::lock_guard lock(mutex_);
        if (auto found = entries_.find(key); found != entries_.end()) {
            const Entry& entry = found->second;
            // While one request reads an aged order again, the others answer from it rather than
            // all reading at once; they are late by that one read at most.
            if (std::chrono::steady_clock::now() - entry.readAt < maxAge_ || entry.refreshing) {
                return entry.snapshot;
            }
        }
    }
    // Reading the whole period (thousands of rows, milliseconds even from SQLite) or waiting for
    // another request's read is done off the event loop, which has other connections to answer
    // meanwhile. On the loop this throws, having changed nothing; the request runs again here.
    ExpectWait();
    std::unique_lock lock(mutex_);
    auto now = std::chrono::steady_clock::now();
    uint64_t generation = generation_;
    if (auto found = entries_.find(key); found != entries_.end()) {
        Entry& entry = found->second;
        if (now - entry.readAt < maxAge_ || entry.refreshing) {
            return entry.snapshot;
        }
        entry.refreshing = true;
        lock.unlock();
        // Whatever ends this read (a failure, an exception), the next request may read again.
        struct Unclaim {
            RankCache& cache;
            Key key;
            ~Unclaim() {
                std::lock_guard lock(cache.mutex_);
                if (auto found = cache.entries_.find(key); found != cache.entries_.end()) {
                    found->second.refreshing = false;
                }
            }
        } unclaim{*this, key};
        return ReadPeriod(store, period, release, generation, now);
    }
    // Forgotten (this process's own settlement, a rename) or never read: no order to answer from.
    // A read begun since the last Forget sees everything this request must, so wait for it.
    if (auto flight = flights_.find(key);
        flight != flights_.end() && flight->second->generation == generation) {
        std::shared_ptr<Flight> joined = flight->second;
        landed_.wait(lock, [&] { return joined->done; });
        return *joined->result;
    }
    auto own = std::make_shared<Flight>(Flight{generation});
    flights_[key] = own;
    lock.unlock();
    // However this read ends, those waiting for it wake, and the next request may read again.
    struct Land {
        RankCache& cache;
        Key key;
        std::shared_ptr<Flight> flight;
        std::optional<Read> result;
        ~Land() {
            {
                std::lock_guard lock(cache.mutex_);
                flight->result = result ? std::move(*result) : Read(eng::Fail("the ranking's read stopped"));
                flight->done = true;
                if (auto found = cache.flights_.find(key);
                    found != cache.flights_.end() && found->second == flight) {
                    cache.flights_.erase(found);
                }
            }
            cache.landed_.notify_all();
        }
    } land{*this, key, own, std::nullopt};
    Read result = ReadPeriod(store, period, release, generation, now);
    land.result = result;
    return result;
}

RankCache::Read RankCache::ReadPeriod(Store& store, int64_t period, bool release, uint64_t generation,
                                      std::chrono::steady_clock::time_point now) {
    Key key{period, release};
    if (readHook_) {
        readHook_();
    }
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
