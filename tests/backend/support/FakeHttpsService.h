// FakeHttpsService: a small HTTPS server on loopback standing in for an outside service (WeChat's
// code exchange, the identity provider) in tests. Its certificate comes from a local CA made in a
// folder of its own, which the caller trusts through CaFile(). Each request is answered by the
// test's handler: any status and body, after a delay, none at all (the connection closes), or
// never (the connection stays open and silent until the fake stops). One request per connection
// ("Connection: close").
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace srv::test {

struct FakeRequest {
    std::string method;
    std::string target;                                        // Path and query as sent.
    std::vector<std::pair<std::string, std::string>> headers;  // Names in lower case.
    std::string body;
    std::string Header(std::string_view name) const;  // "" when absent.
};

struct FakeAnswer {
    int status = 200;
    std::string body = "{}";
    double delaySec = 0;  // Waits this long before answering.
    bool silent = false;  // Never answers.
    bool hangUp = false;  // Closes the connection at once, with no reply (a reply lost on the way).
};

class FakeHttpsService {
public:
    using Handler = std::function<FakeAnswer(const FakeRequest&)>;

    // Makes its certificates in certDir and listens on a free loopback port.
    [[nodiscard]] static eng::Result<std::unique_ptr<FakeHttpsService>> Start(const std::string& certDir,
                                                                              Handler handler);
    ~FakeHttpsService();  // Closes every connection and joins its threads.
    FakeHttpsService(const FakeHttpsService&) = delete;
    FakeHttpsService& operator=(const FakeHttpsService&) = delete;

    std::string BaseUrl() const;  // "https://127.0.0.1:PORT"
    const std::string& CaFile() const;
    std::vector<FakeRequest> Requests() const;  // Every request read so far, in order.

private:
    struct Impl;
    explicit FakeHttpsService(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace srv::test
