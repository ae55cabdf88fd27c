// Services: the outside systems the routes call (WeChat's code exchange, the payout provider, the
// national identity service) behind interfaces, with the local stand-ins this server ships.
// A release configuration refuses the stand-ins at start-up (ServerSettings); the real services
// are WeChatOAuth.h, HttpsIdentity.h and ManualPayout.h. Every implementation is safe from every
// worker thread.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

namespace srv {

class WeChatExchange {
public:
    virtual ~WeChatExchange() = default;
    // The WeChat account key of an authorization code; fails on a code WeChat would not take.
    [[nodiscard]] virtual eng::Result<std::string> Exchange(std::string_view code) = 0;
};

// Accepts the desktop host's "dev:" codes (protocol/DevLoginCode.h); one code is one account.
class LocalWeChatExchange final : public WeChatExchange {
public:
    eng::Result<std::string> Exchange(std::string_view code) override;
};

// One payout as the provider gets it. id is the outbox row's: the provider's idempotency key, so a
// payout sent again after a crash or a time-out pays once.
struct PayoutOrder {
    int64_t id = 0;
    std::string payee;  // Who is paid: the player's WeChat account key.
    int64_t amountFen = 0;
};

enum class PayoutAnswer {
    Paid,     // The provider paid it (now or on an earlier send of this id).
    Refused,  // A definite refusal: the payout fails and what it took returns.
    Unsure,   // No definite answer (a time-out, a late or garbled reply): send it again later.
    Held,     // Nothing sent: an operator pays it by hand and marks it.
};

struct PayoutReply {
    PayoutAnswer answer = PayoutAnswer::Unsure;
    std::string note;  // What the provider said, for the operator.
};

class PayoutGateway {
public:
    virtual ~PayoutGateway() = default;
    virtual PayoutReply Pay(const PayoutOrder& order) = 0;
};

// Told when a withdrawal's payout row has committed, so its sender need not wait for its next round.
class PayoutNotice {
public:
    virtual ~PayoutNotice() = default;
    virtual void PayoutsAdded() = 0;
};

// Records each payout in memory (and the log) instead of paying; never in a release configuration.
class LocalPayoutGateway final : public PayoutGateway {
public:
    PayoutReply Pay(const PayoutOrder& order) override;
    int64_t PaidFen(int64_t id);  // 0 when never paid.

private:
    std::mutex mutex_;
    std::map<int64_t, int64_t> paid_;
};

class IdentityService {
public:
    virtual ~IdentityService() = default;
    // True when the name and number belong together. Both are secrets: never log them.
    [[nodiscard]] virtual eng::Result<bool> Verify(std::string_view name, std::string_view number) = 0;
};

// Accepts a name of 2 to 20 characters with a number that passes the GB 11643 check.
class LocalIdentityService final : public IdentityService {
public:
    eng::Result<bool> Verify(std::string_view name, std::string_view number) override;
};

// HMAC-SHA256 of an identity number under this server's key, in hex: what the store keeps.
class IdentityHasher {
public:
    // Reads the key from path, or makes a 32-byte key from OpenSSL's generator and writes it there (0600).
    [[nodiscard]] static eng::Result<IdentityHasher> OpenKeyFile(const std::string& path);
    // A key from OpenSSL's generator that dies with this hasher, so nothing hashed under it can be
    // matched later: for tests and the fuzz target, never for a server that keeps players.
    static IdentityHasher WithEphemeralKey();
    std::string Hash(std::string_view number) const;

private:
    std::string key_;
};

}  // namespace srv
