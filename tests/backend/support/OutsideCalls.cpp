// Tests that a request asks the outside once, however often the store runs its body: an identity
// check is paid per call, and a wheel spin's sector is the first draw, not a second one.
#include "tests/backend/support/OutsideCalls.h"

#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/rules/Rules.h"
#include "tests/backend/support/InProcessRoutes.h"

namespace srv::test {
namespace {

constexpr int64_t kWheelPurpose = 50;

// The routes with one more purpose: a wheel spin that pays its sector.
Rules WithWheelPurpose() {
    Rules rules;
    rules.grants[kWheelPurpose] = GrantRule{
        .account = "redPacketMoney", .amountFen = 0, .dailyCap = 100, .effect = GrantEffect::WheelSpin};
    return rules;
}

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
    InProcessRoutes routes(*opened.store);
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
    InProcessRoutes routes(*opened.store, WithWheelPurpose());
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
