// The order of a ranking period as this process last read it: the top of the list with its names,
// and every ranked player's place. Asking for the list with one's own place is the most frequent
// ranking request, and counting the rows ahead of a player costs thousands of index entries each
// time, so one read of the period serves every request for a short while. The list is kept as the
// reply's text, its names cleaned: a request only adds its player's own figures to it.
//
// A read copies the whole period (every player's id and place): a few hundred kilobytes at ten
// thousand ranked players, once per bound; at millions a place would rather be counted per request.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/store/Store.h"
#include "engine/core/Result.h"

namespace srv {

class RankCache {
public:
    // The most rows the list can be asked for.
    static constexpr int kTopSize = 100;

    // A period's order as read at one moment; never changed once built, so readers share it.
    struct Snapshot {
        // The JSON array of the top (at most kTopSize, best first), each entry {"name", "trophy"}.
        std::string list;
        std::vector<size_t> ends;                         // Where each entry of list ends.
        std::unordered_map<std::string, int64_t> places;  // Player id -> place, 1 = best.

        // Appends the JSON array of the first `count` entries (all of them when fewer).
        void AppendList(std::string& out, size_t count) const;
    };

    // Another process's trophies show within maxAgeMs; this process's own at once (Forget).
    explicit RankCache(int64_t maxAgeMs = 1000) : maxAge_(std::chrono::milliseconds(maxAgeMs)) {}

    // The period's order among players of one release, read again when older than the bound or
    // forgotten since. Past the bound, one request reads it while the others still answer from it;
    // once forgotten, one request reads it and the others that came after the Forget wait for
    // that read (off the event loop) rather than each reading the whole period.
    [[nodiscard]] eng::Result<std::shared_ptr<const Snapshot>> Get(Store& store, int64_t period,
                                                                   bool release);

    // Trophies of the period changed (or a listed name did): the next request reads it again.
    void Forget(int64_t period);

    // Called as a read of the period begins, on the thread that reads; tests count reads there and
    // hold one to see who waits for it. Set before the first Get.
    void SetReadHook(std::function<void()> hook) { readHook_ = std::move(hook); }

private:
    using Read = eng::Result<std::shared_ptr<const Snapshot>>;
    // A read of a forgotten (or never read) order that later requests wait for.
    struct Flight {
        uint64_t generation;  // The Forget count when it began: later Forgets need a read of their own.
        bool done = false;
        std::optional<Read> result;
    };
    struct Entry {
        std::shared_ptr<const Snapshot> snapshot;
        std::chrono::steady_clock::time_point readAt;
        bool refreshing = false;  // A request is reading the period again.
    };
    using Key = std::pair<int64_t, bool>;

    std::chrono::steady_clock::duration maxAge_;
    std::mutex mutex_;                // Guards entries_, flights_, generation_ and each Flight.
    std::condition_variable landed_;  // A Flight is done.
    std::map<Key, Entry> entries_;
    std::map<Key, std::shared_ptr<Flight>> flights_;
    std::function<void()> readHook_;
    // Counts Forget calls, so a read that began before one is not kept (nor waited for) after it.
    uint64_t generation_ = 0;

    // Reads the period from the store and keeps the order unless a Forget came meanwhile.
    Read ReadPeriod(Store& store, int64_t period, bool release, uint64_t generation,
                    std::chrono::steady_clock::time_point now);
};

}  // namespace srv
