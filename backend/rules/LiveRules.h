// LiveRules: the rules in force, as snapshots. A request takes the current one and keeps it to
// its end; a reload (the operator's console, SIGHUP) swaps in a new one for the requests after
// it. A snapshot lives as long as anyone holds it. Any thread.
#pragma once

#include <memory>
#include <mutex>

#include "backend/rules/Rules.h"

namespace srv {

class LiveRules {
public:
    explicit LiveRules(Rules initial) : current_(std::make_shared<const Rules>(std::move(initial))) {}

    std::shared_ptr<const Rules> Current() const {
        std::lock_guard lock(mutex_);
        return current_;
    }
    void Replace(Rules next) {
        auto made = std::make_shared<const Rules>(std::move(next));
        std::lock_guard lock(mutex_);
        current_.swap(made);
    }  // The old snapshot goes when its last request does (made holds it until here).

private:
    mutable std::mutex mutex_;
    std::shared_ptr<const Rules> current_;
};

}  // namespace srv
