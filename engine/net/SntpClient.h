// SntpClient: asks a time server for the true time (SNTP, RFC 4330, one UDP datagram each way)
// without ever making the game thread wait. The frame loop polls it once per frame in its network
// phase; a finished query's completion runs there, on the game thread. Names are resolved off the
// game thread (getaddrinfo_a); every query ends within its own time-out, answered or not. The
// clock it measures against is eng::WallClock, so its offset calibrates exactly that clock.
// Game thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace eng {

struct SntpResult {
    bool ok = false;
    // Add to WallClock::NowUtcMs() to get the server's time (half the round trip corrected).
    int64_t offsetMs = 0;
    double roundTripMs = 0;  // Network time of the exchange, the server's own time taken out.
    int stratum = 0;         // The server's distance from a reference clock (1: it has one).
    std::string error;       // Why it failed, for logs; empty if ok.
};

class SntpClient {
public:
    using Completion = std::function<void(const SntpResult&)>;
    static constexpr int kDefaultPort = 123;

    // The process's client, created on first use.
    static SntpClient& Get();
    // Polls the client if it was ever created; the frame loop calls it in its network phase.
    static void PollIfCreated();

    ~SntpClient();
    SntpClient(const SntpClient&) = delete;
    SntpClient& operator=(const SntpClient&) = delete;

    // Starts a query of `server` ("host", "host:port", "[v6 address]:port") and returns its id
    // (never 0) at once; `done` runs exactly once from a later Poll (a malformed name fails from
    // the next one), unless Cancel or Reset comes first. timeoutSec > 0 bounds the whole query,
    // name lookup included, in real time.
    uint64_t Query(const std::string& server, double timeoutSec, Completion done);
    void Cancel(uint64_t id);  // Its completion never runs. Unknown ids are ignored.
    void Poll();               // Moves every query on and runs the completions of those that ended.
    int InFlight() const;      // Queries started and not yet completed or cancelled.
    void Reset();              // Drops every query without running completions (tests, shutdown).

private:
    SntpClient();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
