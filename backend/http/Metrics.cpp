// Metrics storage and the Prometheus text rendering.
#include "backend/http/Metrics.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace srv {
namespace {

// clang-format off
constexpr std::array<double, 13> kBucketSec = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25,
                                               0.5, 1.0, 2.5, std::numeric_limits<double>::infinity()};
// clang-format on
constexpr std::array<std::string_view, 4> kOutcomeNames = {"ok", "refused", "client_error", "server_error"};

}  // namespace

// Both fallback series exist before a route is added. Find depends on kOther being there, since it
// dereferences that lookup without a check.
Metrics::Metrics() {
    AddSeries(kOther);
    AddSeries(kRejected);
}

void Metrics::AddSeries(std::string_view function) {
    // Routes with several types add the same function repeatedly, so an existing series must be
    // kept along with its counts.
    if (series_.find(function) == series_.end()) {
        series_.emplace(std::string(function), std::make_unique<Series>());
    }
}

// The returned Series is owned by the map and written through the pointer, which is why a const
// method can serve Record too. It is never null, because the constructor made kOther.
Metrics::Series* Metrics::Find(std::string_view function) const {
    auto it = series_.find(function);
    if (it == series_.end()) {
        it = series_.find(kOther);
    }
    return it->second.get();
}

void Metrics::Record(std::string_view function, Outcome outcome, double seconds) {
    // The map is frozen once serving starts, so finding without a lock is safe; the counters are
    // atomics, and relaxed order is enough because nobody reads two of them as one fact.
    Series* series = Find(function);
    // The enum's value is the array index here, and RenderText labels the same index from
    // kOutcomeNames, so the two orders must stay in step.
    series->outcomes[static_cast<size_t>(outcome)].fetch_add(1, std::memory_order_relaxed);
    // Only the first bucket whose bound holds the duration is raised: 0.003 s passes 0.0025 and
    // lands at index 3 (0.005). RenderText does the summing, which keeps this to one atomic add
    // per request.
    for (size_t i = 0; i < kBuckets; ++i) {
        if (seconds <= kBucketSec[i]) {
            series->buckets[i].fetch_add(1, std::memory_order_relaxed);
            break;
        }
    }
    // Whole microseconds let the sum be an integer atomic: 0.0123456 s adds 12346. A negative
    // duration counts as 0, as it would otherwise wrap to a huge unsigned value.
    auto micros = static_cast<uint64_t>(std::llround(std::max(seconds, 0.0) * 1e6));
    series->sumMicros.fetch_add(micros, std::memory_order_relaxed);
}

uint64_t Metrics::Count(std::string_view function, Outcome outcome) const {
    return Find(function)->outcomes[static_cast<size_t>(outcome)].load(std::memory_order_relaxed);
}

std::string Metrics::RenderText() const {
    std::string out;
    out += "# HELP brightlake_requests_total Requests answered, by cloud function and outcome.\n";
    out += "# TYPE brightlake_requests_total counter\n";
    // The map is ordered, so series come out sorted by name, and those still at zero are written
    // too.
    for (const auto& [name, series] : series_) {
        for (size_t o = 0; o < kOutcomeNames.size(); ++o) {
            out += fmt::format("brightlake_requests_total{{function=\"{}\",outcome=\"{}\"}} {}\n", name,
                               kOutcomeNames[o], series->outcomes[o].load(std::memory_order_relaxed));
        }
    }
    out += "# HELP brightlake_request_duration_seconds Time from the whole request to the whole reply.\n";
    out += "# TYPE brightlake_request_duration_seconds histogram\n";
    for (const auto& [name, series] : series_) {
        // Prometheus buckets are cumulative while the stored ones are not: stored counts 2, 0, 5
        // are written as 2, 2, 7.
        uint64_t cumulative = 0;
        for (size_t i = 0; i < kBuckets; ++i) {
            cumulative += series->buckets[i].load(std::memory_order_relaxed);
            // fmt would print infinity as "inf", but the text format spells this label "+Inf".
            std::string le = std::isinf(kBucketSec[i]) ? "+Inf" : fmt::format("{}", kBucketSec[i]);
            out += fmt::format("brightlake_request_duration_seconds_bucket{{function=\"{}\",le=\"{}\"}} {}\n",
                               name, le, cumulative);
        }
        out += fmt::format("brightlake_request_duration_seconds_sum{{function=\"{}\"}} {:.6f}\n", name,
                           static_cast<double>(series->sumMicros.load(std::memory_order_relaxed)) / 1e6);
        // The count reuses the running total, so it equals the +Inf bucket even if Record runs
        // during the rendering. A separately loaded counter could disagree.
        out += fmt::format("brightlake_request_duration_seconds_count{{function=\"{}\"}} {}\n", name,
                           cumulative);
    }
    return out;
}

}  // namespace srv
