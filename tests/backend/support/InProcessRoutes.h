// InProcessRoutes: the routes of one server on a test's store, called in this process with a clock
// that stands still until the test moves it, a seeded random source, and the local outside
// services. Counts what a request asks of the identity service and the random source.
#pragma once

#include <atomic>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/http/Router.h"
#include "backend/routes/Routes.h"
#include "backend/routes/Services.h"
#include "backend/rules/Clock.h"
#include "backend/rules/Rules.h"

namespace srv::test {

class CountingIdentityService final : public IdentityService {
public:
    eng::Result<bool> Verify(std::string_view name, std::string_view number) override {
        calls.fetch_add(1);
        return local_.Verify(name, number);
    }
    std::atomic<int> calls{0};

private:
    LocalIdentityService local_;
};

class CountingRandom final : public RandomSource {
public:
    uint64_t Next() override {
        draws.fetch_add(1);
        return seeded_.Next();
    }
    std::atomic<int> draws{0};

private:
    SeededRandom seeded_{7};
};

class InProcessRoutes {
public:
    explicit InProcessRoutes(Store& store, Rules rules = {},
                             int64_t clockMs = 1704038400000)  // 2024-01-01 UTC
        : rules_(std::move(rules)),
          clock_(clockMs),
          context_{.store = store,
                   .rules = rules_,
                   .clock = clock_,
                   .random = random_,
                   .wechat = wechat_,
                   .payouts = payouts_,
                   .identity = identity_,
                   .identityHasher = identityHasher_,
                   .registrations = registrations_,
                   .rankCache = rankCache_} {
        AddRoutes(router_, context_);
    }

    // A player request: "/Login_VOR_Test?" and the query.
    nlohmann::json Post(const std::string& query) { return PostTo("/Login_VOR_Test?" + query); }

    // A request to any path, with its query.
    nlohmann::json PostTo(const std::string& target) {
        HttpReply reply = router_.Handle({HttpMethod::Post, target, {}});
        EXPECT_EQ(reply.status, 200) << reply.body;
        return nlohmann::json::parse(reply.body, nullptr, false);
    }

    // A new test player's id, from a WeChat login with its own dev: code.
    std::string Register(int n) {
        nlohmann::json record = Post(fmt::format("_id=&type=11&code=dev:{:032x}", n));
        EXPECT_TRUE(record.contains("_id")) << record.dump();
        return record.value("_id", "");
    }

    const Rules& GetRules() const { return rules_; }
    FixedClock& GetClock() { return clock_; }
    RankCache& GetRankCache() { return rankCache_; }
    CountingIdentityService identity_;
    CountingRandom random_;

private:
    Rules rules_;
    FixedClock clock_;
    LocalWeChatExchange wechat_;
    // Withdrawals leave their payout rows pending: a test sends them with a PayoutSender of its own.
    struct : PayoutNotice {
        void PayoutsAdded() override {}
    } payouts_;
    IdentityHasher identityHasher_ = IdentityHasher::WithEphemeralKey();
    RegistrationLimits registrations_;
    RankCache rankCache_;
    Router router_;
    RouteContext context_;
};

}  // namespace srv::test
