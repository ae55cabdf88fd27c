// FakeAdNetwork: an ad network's server as reward verification expects it (backend/routes/
// AdReward.h): it calls the game server's /AdReward for each rewarded video, signed with the
// network's secret, and can repeat a transaction, call late, or forge the signature.
#pragma once

#include <chrono>
#include <cstdint>
#include <future>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/routes/AdReward.h"
#include "tests/backend/support/HttpsClient.h"

namespace srv::test {

struct AdCallback {
    std::string userKey;
    std::string transId;
    int64_t purpose = 0;
    int64_t delayMs = 0;  // Sent this long after it is asked for, on a thread of its own.
    bool forged = false;  // Signed with another secret.
};

class FakeAdNetwork {
public:
    // serverUrl: "https://127.0.0.1:PORT" of the game server, trusted through caFile.
    FakeAdNetwork(std::string secret, std::string serverUrl, std::string caFile)
        : secret_(std::move(secret)), serverUrl_(std::move(serverUrl)), caFile_(std::move(caFile)) {}

    // The callback's path and query, signed (or forged).
    std::string Target(const AdCallback& c) const {
        std::string query = fmt::format("user_id={}&trans_id={}&purpose={}", c.userKey, c.transId, c.purpose);
        std::string sign = AdRewardSignature(c.forged ? "not-the-network-secret-0000" : secret_, query);
        return "/AdReward?" + query + "&sign=" + sign;
    }
    // Sends it (after its delay, the caller going on meanwhile); the future holds its isValid.
    std::future<bool> Send(const AdCallback& c) {
        return std::async(std::launch::async,
                          [url = serverUrl_ + Target(c), caFile = caFile_, delay = c.delayMs] {
                              std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                              HttpsReply reply = HttpsClient(caFile).Get(url);
                              nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
                              return body.is_object() && body.value("isValid", false);
                          });
    }

private:
    std::string secret_;
    std::string serverUrl_;
    std::string caFile_;
};

}  // namespace srv::test
