// Metrics: request counts by outcome and a latency histogram per cloud function, rendered as the
// Prometheus text format for /metrics. Series are created while routes are added (before the
// server starts); Record is lock-free and safe from every worker thread after that.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace srv {

enum class Outcome {
    Ok,           // 200 with the function's answer.
    Refused,      // 200 with a CloudError.
    ClientError,  // 4xx: not a request of the protocol (size, method).
    ServerError,  // 5xx: overload or failure outside the protocol.
};

class Metrics {
public:
    // Series for requests that name no known function, and for those the HTTP layer refused.
    static constexpr std::string_view kOther = "other";
    static constexpr std::string_view kRejected = "rejected";

    Metrics();
    // Creates a series (no-op when it exists). Not thread-safe: only before the first Record.
    void AddSeries(std::string_view function);
    // Counts one request; an unknown function counts under kOther.
    void Record(std::string_view function, Outcome outcome, double seconds);
    // The text of /metrics.
    std::string RenderText() const;
    // Requests counted for a function and outcome; for tests and the health page.
    uint64_t Count(std::string_view function, Outcome outcome) const;

private:
    static constexpr size_t kBuckets = 13;  // Upper bounds in kBucketSec, the last one +Inf.
    struct Series {
        std::array<std::atomic<uint64_t>, 4> outcomes{};
        std::array<std::atomic<uint64_t>, kBuckets> buckets{};
        std::atomic<uint64_t> sumMicros{0};
    };
    Series* Find(std::string_view function) const;  // Falls back to kOther.

    std::map<std::string, std::unique_ptr<Series>, std::less<>> series_;
};

}  // namespace srv
