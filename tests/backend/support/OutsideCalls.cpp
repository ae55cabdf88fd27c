// Tests that a request asks the outside once, however often the store runs its body: an identity
// check is paid per call, and a wheel spin's sector is the first draw, not a second one.
#include "tests/backend/support/OutsideCalls.h"

#include <atomic>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/http/Router.h"
#include "backend/routes/Routes.h"
#include "backend/rules/Clock.h"
#include "backend/rules/Rules.h"

namespace srv::test {
namespace {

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

constexpr int64_t kWheelPurpose = 50;

// The routes of one server on the test's store, with a fixed clock and the counting services.
class Routes {
public:
    explicit Routes(Store& store)
        : clock_(1704038400000),  // 2024-01-01 00:00 UTC
          context_{.store = store,
                   .rules = rules_,
                   .clock = clock_,
                   .random = random_,
                   .wechat = wechat_,
                   .payout = payout_,
                   .identity = identity_,
                   .identityHasher = identityHasher_} {
        rules_.grants[kWheelPurpose] = GrantRule{
            .account = "redPacketMoney", .amountFen = 0, .dailyCap = 100, .effect = GrantEffect::WheelSpin};
        AddRoutes(router_, context_);
    }

    nlohmann::json Post(const std::string& query) {
        std::string target = "/Login_VOR_Test?" + query;
        HttpReply reply = router_.Handle({HttpMethod::Post, target});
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
    CountingIdentityService identity_;
    CountingRandom random_;

private:
    Rules rules_;
    FixedClock clock_;
    LocalWeChatExchange wechat_;
    LocalPayoutGateway payout_;
    IdentityHasher identityHasher_ = IdentityHasher::WithEphemeralKey();
    Router router_;
    RouteContext context_;
};

struct Opened {
    std::unique_ptr<StoreHarness> harness;
    std::unique_ptr<Store> store;
};

Opened Open(const StoreBackend& backend) {
    Opened opened{backend.makeHarness(), nullptr};
    eng::Result<std::unique_ptr<Store>> store = opened.harness->Open();
    EXPECT_TRUE(store.has_value()) << store.error().message;
    if (store) {
        opened.store = std::move(store).value();
    }
    return opened;
}

TEST_P(OutsideCalls, ACertificationAsksTheIdentityServiceOncePerRequest) {
    Opened opened = Open(GetParam());
    ASSERT_NE(opened.store, nullptr);
    Routes routes(*opened.store);
    std::string id = routes.Register(1);
    std::string certify = "_id=" + id + "&type=10&name=%E5%BC%A0%E4%B8%89&id=";

    // Each step writes (the first request of a new player always does; a pass claims the number),
    // so the store runs each body twice.
    struct Step {
        const char* what;
        const char* number;
        bool certificated;
        int callsAfter;
    };
    const Step steps[] = {
        {"a number that fails its check", "110105194912310021", false, 1},
        {"a number that passes", "11010519491231002X", true, 2},
        {"a second try once certified", "11010519491231002X", true, 2},
    };
    for (const Step& step : steps) {
        nlohmann::json record = routes.Post(certify + step.number);
        EXPECT_EQ(record.value("certificated", !step.certificated), step.certificated) << step.what;
        EXPECT_EQ(routes.identity_.calls.load(), step.callsAfter) << step.what;
    }
}

TEST_P(OutsideCalls, AWheelSpinDrawsItsSectorOnceAndPaysTheSectorItTells) {
    Opened opened = Open(GetParam());
    ASSERT_NE(opened.store, nullptr);
    Routes routes(*opened.store);
    std::string id = routes.Register(2);
    int drawsBefore = routes.random_.draws.load();

    nlohmann::json record = routes.Post(fmt::format("_id={}&type=4&from={}", id, kWheelPurpose));

    ASSERT_TRUE(record.contains("extra")) << record.dump();
    nlohmann::json extra = nlohmann::json::parse(record.value("extra", ""), nullptr, false);
    int64_t seed = extra.value("wheelSeed", int64_t{0});
    ASSERT_GE(seed, 1) << record.dump();
    ASSERT_LE(seed, 8);
    EXPECT_EQ(routes.random_.draws.load() - drawsBefore, 1);
    int64_t fen = routes.GetRules().day.wheelSectorFen.at(static_cast<size_t>(seed - 1));
    EXPECT_FLOAT_EQ(record.value("redPacketMoney", -1.0f), static_cast<float>(fen) / 100.0f);
}

}  // namespace
}  // namespace srv::test
