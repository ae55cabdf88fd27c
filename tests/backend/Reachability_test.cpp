// Every reward the game shows can be had by a player who plays and watches what the rules allow:
// each daily reward slot on the day its experience says, and each step of the withdrawal ladder,
// within the video, pacing and stage rules as they ship.
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/store/SqliteStore.h"
#include "tests/backend/support/InProcessRoutes.h"
#include "tests/support/TempDir.h"

namespace srv::test {
namespace {

using eng::test::TempDir;

constexpr int64_t kDayOneTenAm = 1717984800000;  // 10:00 in UTC+8.
constexpr int64_t kDayMs = 24 * 3600 * 1000;
constexpr int kLevelsPerDay = 8;
constexpr int kDays = 16;

TEST(Reachability, AFaithfulPlayerWithdrawsEachDailySlotOnItsStatedDayAndEveryLadderStep) {
    TempDir dir;
    std::unique_ptr<Store> store = OpenSqliteStore({.path = dir.File("store.db")}).value();
    InProcessRoutes routes(*store, Rules{}, kDayOneTenAm);
    const Rules& rules = routes.GetRules();
    FixedClock& clock = routes.GetClock();
    std::string id = routes.Register(1);
    auto send = [&](const std::string& extra) {
        return routes.Post("_id=" + id + "&platform=dev&release=0&ecpm=0&os=android&version=1.1.3" + extra);
    };
    // A video takes longer than the shortest time the server allows between two.
    auto watch = [&](const std::string& extra) {
        clock.Advance((rules.videos.shortestSec + 1) * 1000);
        return send(extra);
    };
    ASSERT_TRUE(send("&type=10&name=%E5%BC%A0%E4%B8%89&id=11010519491231002X").value("certificated", false));

    std::map<int64_t, int> slotDay;  // Slot id -> the day it was first withdrawn.
    std::map<int64_t, int> stepDay;  // Ladder step -> the day it was withdrawn.
    int stage = 1;
    for (int day = 1; day <= kDays; ++day) {
        clock.Set(kDayOneTenAm + (day - 1) * kDayMs);
        watch("&type=4&from=20");  // The sign-in.
        for (int level = 0; level < kLevelsPerDay; ++level) {
            clock.Advance(rules.play.shortestLevelSec * 1000);
            nlohmann::json record = send(fmt::format("&type=6&dstage={}", stage + 1));
            ASSERT_EQ(record.value("stage", 0), stage + 1)
                << "day " << day << ": a level at the pace of play";
            stage += 1;
            watch("&type=4&from=19");  // Its level-clear packet.
        }
        for (int v = 0; v < rules.daily.videosPerDay; ++v) {
            ASSERT_TRUE(watch("&type=14&from=30").contains("_id")) << "day " << day << " daily video " << v;
        }
        for (int from : {15, 16, 17, 18}) {
            for (int v = 0; v < 5; ++v) {
                ASSERT_TRUE(watch(fmt::format("&type=4&from={}", from)).contains("_id")) << from;
            }
        }
        for (const auto& [slot, rule] : rules.daily.slots) {
            if (!slotDay.contains(slot) &&
                watch(fmt::format("&type=13&from=30&id={}", slot)).contains("_id")) {
                slotDay[slot] = day;
            }
        }
        for (;;) {
            int64_t step = send("&type=1").value("regularLevel", 0);
            if (!rules.ladder.contains(step) || !send("&type=5&from=13").contains("_id")) {
                break;
            }
            stepDay[step] = day;
        }
    }

    double expPerDay = static_cast<double>(rules.daily.videosPerDay) * rules.daily.expPerVideo;
    for (const auto& [slot, rule] : rules.daily.slots) {
        SCOPED_TRACE(fmt::format("daily slot {} ({} exp)", slot, rule.exp));
        ASSERT_TRUE(slotDay.contains(slot)) << "never withdrawn";
        EXPECT_EQ(slotDay[slot], static_cast<int>(std::ceil(rule.exp / expPerDay)));
    }
    for (const auto& [level, step] : rules.ladder) {
        SCOPED_TRACE(fmt::format("ladder step {}", level));
        ASSERT_TRUE(stepDay.contains(level)) << "never withdrawn";
        EXPECT_EQ(stepDay[level], std::max<int64_t>(step.signInDays, 1))
            << "as soon as the sign-in days allow";
    }
}

}  // namespace
}  // namespace srv::test
