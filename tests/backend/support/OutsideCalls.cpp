// Tests that a request asks the outside once, however often the store runs its body: an identity
// check is paid per call, and a wheel spin's sector is the first draw, not a second one. Also that a
// settlement's concurrent ranking lists read the whole period from the store once between them.
#include "tests/backend/support/OutsideCalls.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

TEST_P(OutsideCalls, RankingListsRightAfterASettlementReadThePeriodOnceAndAllShowIt) {
    Opened opened = Open(GetParam());
    ASSERT_NE(opened.store, nullptr);
    InProcessRoutes routes(*opened.store);
    constexpr int kAsking = 12;
    std::atomic<bool> armed{false};
    std::atomic<bool> settledAndReading{false};
    std::atomic<int> reads{0};
    std::atomic<int> asked{0};
    routes.GetRankCache().SetReadHook([&] {
        reads.fetch_add(1);
        // The settlement's own read, after it forgot the order: held until every list has been
        // asked for, so lists that do not wait for it read the period themselves meanwhile.
        if (armed.exchange(false)) {
            settledAndReading = true;
            while (asked.load() < kAsking) {
                std::this_thread::yield();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    });
    std::string first = "?plat=dev&userid=" + routes.Register(3);
    std::string second = "?plat=dev&userid=" + routes.Register(4);
    routes.PostTo("/Brightlake_Update" + first + "&addtrophy=5&mesid=a");
    EXPECT_EQ(routes.PostTo("/Brightlake_Get" + first + "&limit=100").value("myrank", 0), 1);

    int readsBefore = reads.load();
    armed = true;
    std::thread settlement([&] { routes.PostTo("/Brightlake_Update" + second + "&addtrophy=9&mesid=b"); });
    while (!settledAndReading.load()) {
        std::this_thread::yield();
    }
    std::vector<nlohmann::json> lists(kAsking);
    std::vector<std::thread> threads;
    for (int i = 0; i < kAsking; ++i) {
        threads.emplace_back([&, i] {
            asked.fetch_add(1);
            lists[i] = routes.PostTo("/Brightlake_Get" + first + "&limit=100");
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    settlement.join();

    EXPECT_EQ(reads.load() - readsBefore, 1);
    for (const nlohmann::json& list : lists) {
        EXPECT_EQ(list.value("myrank", 0), 2) << list.dump();
        ASSERT_TRUE(list.contains("datas") && !list["datas"].empty()) << list.dump();
        EXPECT_EQ(list["datas"][0].value("trophy", 0), 9) << list.dump();
    }
}

}  // namespace
}  // namespace srv::test
