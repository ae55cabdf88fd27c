// HttpClient: HTTP(S) transfers on libcurl's multi interface, so the game thread never waits for
// the network. The frame loop polls it once per frame (network phase); a finished transfer's
// completion runs there, on the game thread, and may start new transfers. TLS 1.2 or later with
// the chain, host name and validity verified against the system CAs plus the `caFile` setting;
// every transfer ends within the `httpTimeoutSec` setting (15 s). Game thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace eng {

struct HttpRequest {
    std::string method = "GET";  // "GET" or "POST".
    std::string url;             // http:// or https:// only; anything else fails at once.
    std::vector<std::pair<std::string, std::string>> headers = {};  // Sent as given, in order.
    std::string body = {};                                          // POST body (empty: none).
    double timeoutSec = 0;  // 0: the httpTimeoutSec setting. Covers connecting and the whole reply.
};

struct HttpResponse {
    bool ok = false;    // A reply with a 2xx status arrived whole.
    int status = 0;     // HTTP status; 0 when no reply arrived.
    std::string body;   // The reply's bytes (also for a non-2xx status).
    std::string error;  // Why it failed, for logs: "HTTP 503", curl's reason ("SSL peer ..."). Empty if ok.
};

class HttpClient {
public:
    using Completion = std::function<void(const HttpResponse&)>;

    // The process's client, created on first use.
    static HttpClient& Get();
    // Polls the client if it was ever created; the frame loop calls it in its network phase.
    static void PollIfCreated();

    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts the transfer and returns its id (never 0) at once; `done` runs exactly once from a
    // later Poll, unless Cancel or Reset comes first. A request that cannot start (bad scheme)
    // also completes from the next Poll, failed.
    uint64_t Send(HttpRequest request, Completion done);
    // Drops the transfer; its completion never runs. Unknown ids are ignored.
    void Cancel(uint64_t id);
    // Moves every transfer on and runs the completions of those that ended.
    void Poll();
    // Transfers started and not yet completed or cancelled.
    int InFlight() const;
    // Waits up to maxMs for socket activity of the transfers in flight (returns at once without any).
    // For tests and tools that step frames faster than the network moves; the game never calls it.
    void WaitForActivity(int maxMs);
    // Drops every transfer without running completions (tests, shutdown).
    void Reset();

    // Tests: sees every request as Send takes it, before it starts. Empty function: none.
    void SetSendObserver(std::function<void(const HttpRequest&)> observer);

private:
    HttpClient();
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Percent-encodes text for a URL query value as RFC 3986 says: every byte but the unreserved
// A-Z a-z 0-9 - . _ ~ becomes %XX (upper-case hex); UTF-8 stays byte by byte.
std::string UrlEncode(std::string_view text);

}  // namespace eng
