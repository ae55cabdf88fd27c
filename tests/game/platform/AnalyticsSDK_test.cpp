// Tests for the analytics stand-in and the player properties: one JSON line per event with the
// properties in order, set-once and set lines, a device id that survives a restart, calibrated
// times, the automatic events, an events file that cannot be written, and UpdateUserInfo's maps.
#include "game/platform/AnalyticsSDK.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Settings.h"
#include "engine/core/World.h"
#include "game/platform/AnalyticsManager.h"
#include "tests/game/platform/PlatformFixture.h"

namespace game {
namespace {

using ::testing::ElementsAre;
using testing_support::PlatformTest;

// Drives AnalyticsSDK with the fixture's settings and fake clock, then reads the JSON lines back
// from the events file, so the checks are on what was written and not on the object's memory.
// AnalyticsSDK::ResetProcessState stands for a restart: the in-process state goes and the stored
// state stays, which is how a new run is told from a first run. The last two tests go through
// AnalyticsManager, which writes a user_setOnce line and then a user_set line. Exact line counts
// hold because the fixture gives each test an empty folder.
TEST_F(PlatformTest, ATrackedEventIsOneLineWithItsPropertiesInOrder) {
    eng::Settings::Set("analyticsAppId", "app-main");
    AnalyticsSDK& sdk = AnalyticsSDK::instance();
    sdk.Track("battleEndlessEnd",
              {{"wave", 3}, {"time", 95}, {"trophy", 40}, {"addtrophy", 12}, {"money", 0.35f}, {"ok", true}});
    sdk.Track("shop", {{"id", 2001}}, "app-other");
    const auto lines = EventLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["#type"], "track");
    EXPECT_EQ(lines[0]["#event_name"], "battleEndlessEnd");
    EXPECT_EQ(lines[0]["#app_id"], "app-main");
    // Exact equality works because the fake clock stands still between Track and this read.
    EXPECT_EQ(lines[0]["#time"], eng::WallClock::NowUtcMs());
    EXPECT_THAT(Keys(lines[0]), ElementsAre("wave", "time", "trophy", "addtrophy", "money", "ok"));
    // Comparing the dumped text checks order, types and number format together. The float 0.35f
    // has to print as 0.35; plainly widened to double it would print as 0.3499999940395355.
    EXPECT_EQ(lines[0]["properties"].dump(),
              R"({"wave":3,"time":95,"trophy":40,"addtrophy":12,"money":0.35,"ok":true})");
    // The third argument of Track replaces the configured app id for that one event.
    EXPECT_EQ(lines[1]["#app_id"], "app-other");
}

TEST_F(PlatformTest, TheDeviceIdIsMadeOnceAndKeptAcrossARestart) {
    const std::string id = AnalyticsSDK::instance().GetDeviceId();
    EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{32}"));
    AnalyticsSDK::ResetProcessState();
    EXPECT_EQ(AnalyticsSDK::instance().GetDeviceId(), id);
    AnalyticsSDK::instance().Track("rank", {{"level", 3}, {"trophy", 9}});
    EXPECT_EQ(EventLines().at(0)["#device_id"], id);
}

TEST_F(PlatformTest, EventTimesFollowTheCalibratedClock) {
    const int64_t trusted = eng::WallClock::NowUtcMs() + 90'000;  // The phone is 90 s slow.
    AnalyticsSDK::instance().CalibrateTime(trusted);
    // AdvanceFake takes seconds and #time is in milliseconds, so 2 here becomes + 2000 below.
    // Moving the clock after calibrating shows that an offset is kept, not a frozen time.
    eng::WallClock::AdvanceFake(2);
    AnalyticsSDK::instance().Track("level_start", {{"level_id", 1}});
    EXPECT_EQ(EventLines().at(0)["#time"], trusted + 2000);
}

TEST_F(PlatformTest, AutomaticEventsMarkTheFirstRunStartsAndTheEnd) {
    AnalyticsSDK::instance().AppEnd();  // Before the switch: nothing.
    AnalyticsSDK::instance().EnableAutoTrack();
    AnalyticsSDK::instance().AppEnd();
    AnalyticsSDK::ResetProcessState();  // The next run.
    AnalyticsSDK::instance().EnableAutoTrack();
    // The install event is missing from the second run because the first run is remembered in
    // stored state, which ResetProcessState leaves alone.
    EXPECT_THAT(TrackedEvents(), ElementsAre("ta_app_install", "ta_app_start", "ta_app_end", "ta_app_start"));
}

TEST_F(PlatformTest, AnEventsFileThatCannotBeWrittenIsWarnedOnceAndTheGameGoesOn) {
    // The fixture creates dir_ but not this subfolder, so opening the file for append fails on
    // every Track.
    eng::Settings::Set("analyticsEventsFile", (dir_ / "no-such-dir" / "events.jsonl").string());
    AnalyticsSDK::instance().Track("rank", {});
    AnalyticsSDK::instance().Track("rank", {});
    EXPECT_EQ(log_.Count("cannot append"), 1);
}

TEST_F(PlatformTest, UpdateUserInfoSetsOnceWhoThePlayerIsThenSetsTheirProgress) {
    testing_support::GiveServerRecord(17);
    PlayerData::serverData()->redPacketMoney = 12.5f;
    PlayerData::serverData()->tixianTotal = 0.3f;
    PlayerData::SetCoin(2400);
    PlayerData::SetUnicode("player-7f3a9c");
    AnalyticsManager* manager = AnalyticsManager::Instance();
    ASSERT_EQ(AnalyticsManager::Instance(), manager) << "one per process";
    manager->UpdateUserInfo();

    const auto lines = EventLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["#type"], "user_setOnce");
    EXPECT_THAT(Keys(lines[0]), ElementsAre("device_id", "channel", "openId"));
    EXPECT_EQ(lines[0]["properties"]["device_id"], AnalyticsSDK::instance().GetDeviceId());
    EXPECT_EQ(lines[0]["properties"]["channel"], "android");
    EXPECT_EQ(lines[0]["properties"]["openId"], "player-7f3a9c");
    EXPECT_EQ(lines[1]["#type"], "user_set");
    // The level 17 comes from the server record and the coins from SetCoin. As with other float
    // properties, 0.3f must print as 0.3, not as 0.30000001192092896.
    EXPECT_EQ(lines[1]["properties"].dump(),
              R"({"current_redpapercoin":12.5,"current_level":17,"current_silvercoin":2400,)"
              R"("total_cashout_num":0.3})");
}

TEST_F(PlatformTest, QuittingUpdatesThePlayerOnceMoreAndEndsTheSession) {
    AnalyticsSDK::instance().EnableAutoTrack();
    // Creates the persistent manager, so the world reset below has an object to tear down.
    AnalyticsManager::Instance();
    const size_t before = EventLines().size();
    eng::World::Get().Reset();  // What the end of the process does to persistent objects.
    const auto lines = EventLines();
    ASSERT_EQ(lines.size(), before + 3);
    EXPECT_EQ(lines[before]["#type"], "user_setOnce");
    EXPECT_EQ(lines[before + 1]["#type"], "user_set");
    EXPECT_EQ(lines[before + 2]["#event_name"], "ta_app_end");
}

}  // namespace
}  // namespace game
