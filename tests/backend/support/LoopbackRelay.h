// LoopbackRelay: an HTTPS relay on loopback between a client (the game, a simulator) and the real
// local server, for tests of what a flaky network does. Each request the client sends is passed on
// to the server; a test can make the relay lose the reply of chosen requests (the server has acted,
// the client hears nothing: its connection closes) or hold it back for a while. The client trusts
// the relay's CaFile(); the relay trusts the server's. Only the status and body come back (as
// JSON), one request per connection.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace srv::test {

class LoopbackRelay {
public:
    // certDir: where the relay makes its own certificates. upstreamUrl: "https://127.0.0.1:PORT",
    // verified against upstreamCaFile.
    [[nodiscard]] static eng::Result<std::unique_ptr<LoopbackRelay>> Start(const std::string& certDir,
                                                                           std::string upstreamUrl,
                                                                           std::string upstreamCaFile);
    ~LoopbackRelay();
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    std::string Url(const std::string& pathAndQuery) const;  // "https://127.0.0.1:PORT" + pathAndQuery.
    const std::string& CaFile() const;

    // The replies to the next `count` requests whose path starts with pathPrefix are lost after
    // the server has answered them. Rules add up; the oldest matching rule is used first.
    void DropReplies(const std::string& pathPrefix, int count);
    // The replies to the next `count` such requests arrive `seconds` late.
    void DelayReplies(const std::string& pathPrefix, int count, double seconds);
    // Moves the relay to another server (a restarted one on a new port, say).
    void SetUpstream(std::string upstreamUrl, std::string upstreamCaFile);

    struct Passed {
        std::string target;  // Path and query as the client sent them.
        long status = 0;     // The server's status; 0 when the server could not be reached.
        bool dropped = false;
    };
    std::vector<Passed> Requests() const;  // Every request so far, in order of arrival.

private:
    struct Impl;
    explicit LoopbackRelay(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace srv::test
