// The platform layer in a headless run, as the game uses it: two rewarded videos for an extra
// slot one second apart leave the events file an operator uploads holding both requests and both
// outcomes, the refused one visible to the player once; and the desktop's WeChat stand-in logs
// the same machine in as the same player on every run.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/World.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/AndroidCall.h"
#include "game/platform/AndroidHost.h"
#include "game/platform/SDKManager.h"
#include "game/shell/EventCenter.h"
#include "game/shell/NotBuiltYet.h"
#include "protocol/DevLoginCode.h"
#include "tests/support/TempDir.h"

namespace game {
namespace {

using ::testing::ElementsAre;
using Json = nlohmann::ordered_json;

class PlatformScenario : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Settings::Set("dataDir", dataDir_.string());
        DesktopAndroidHost::SetLoginReceiver(
            [this](const std::string& code) { calls_.push_back("LoadingUI::DoWeiXinLogin(" + code + ")"); });
        StartRun();
    }
    void TearDown() override {
        StopRun();
        DesktopAndroidHost::SetLoginReceiver({});
        eng::ProcessReset::All();
    }

    // What start-up does for the platform layer on each run of the game. A run starts from a fresh
    // process (the Headless resets it), so the test listens again.
    void StartRun() {
        app_ = std::make_unique<eng::Headless>();
        ASSERT_TRUE(eng::PlayerPrefs::Open((dataDir_ / "prefs.db").string()));
        NotBuiltYet::SetObserver([this](const std::string& call) { calls_.push_back(call); });
        // The floating message is built now; its text is recorded where its seam call used to be.
        shown_ = EventCenter::ShowMessage.Subscribe(
            [this](const std::string& text) { calls_.push_back("UIManager::ShowMessage(" + text + ")"); });
        AndroidCall::Create();
    }
    void StopRun() {
        app_.reset();
        eng::PlayerPrefs::Close();
    }

    // Reads the whole file anew on each call. A missing file gives an empty list, and a line that
    // is not valid JSON throws, which fails the test.
    std::vector<Json> EventLines() const {
        std::vector<Json> lines;
        std::ifstream in(dataDir_ / "analytics-events.jsonl");
        for (std::string line; std::getline(in, line);) {
            lines.push_back(Json::parse(line));
        }
        return lines;
    }

    // Matches the whole recorded string, argument included, so a message with other text is not
    // counted.
    int Count(const std::string& call) const {
        return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
    }

    eng::LogCapture log_;
    eng::test::TempDir temp_{"brightlake-platform-scenario"};
    const std::filesystem::path dataDir_{temp_.Path()};
    std::unique_ptr<eng::Headless> app_;
    std::vector<std::string> calls_;
    eng::Connection shown_;
};

TEST_F(PlatformScenario, TwoUnlockVideosASecondApartGrantOneAndReportBoth) {
    ASSERT_FALSE(PlayerData::serverData().has_value()) << "no record yet: the five-second gap applies";
    std::vector<bool> slots;
    auto unlockSlot = [&slots](bool watched) { slots.push_back(watched); };
    SDKManager::instance().WatchVideo(VideoType::unlock, unlockSlot, {}, true, true);
    // One second is well inside the five-second gap, so the second request is expected to be
    // refused: the callback gets true, then false.
    app_->StepSeconds(1.0f);
    SDKManager::instance().WatchVideo(VideoType::unlock, unlockSlot, {}, true, true);
    app_->StepFrames(1);

    EXPECT_THAT(slots, ElementsAre(true, false));
    EXPECT_EQ(Count("UIManager::ShowMessage(广告拉取过于频繁)"), 1);
    // The counter stands at 1 after two requests, so a refused video must not count towards it.
    EXPECT_EQ(PlayerData::GetInt("taskId_3"), 1);

    const std::vector<Json> lines = EventLines();
    // Two requests with a click and an outcome each make four lines: clicks at 0 and 2, outcomes
    // at 1 and 3. It is an ASSERT because the checks below index up to 3.
    ASSERT_EQ(lines.size(), 4u);
    std::vector<std::string> names;
    for (const Json& line : lines) {
        EXPECT_EQ(line["#type"], "track");
        names.push_back(line["#event_name"].get<std::string>());
    }
    // A refused video is reported as ad_success too; what tells the two apart is view_complete in
    // the properties.
    EXPECT_THAT(names, ElementsAre("ad_click", "ad_success", "ad_click", "ad_success"));
    for (size_t i : {0u, 2u}) {
        EXPECT_EQ(lines[i]["properties"].dump(), R"({"type":"unlock"})") << i;
    }
    // The exact level is not pinned, only its range. It is read back here because both outcome
    // lines must carry the same value.
    const int level = PlayerData::Ecpm();
    EXPECT_GE(level, 1);
    EXPECT_LE(level, 15);
    // ordered_json keeps keys in insertion order, so comparing the dumped text checks the order of
    // the fields as well as their values.
    const std::string granted = nlohmann::ordered_json{
        {"type", "unlock"},
        {"is_click", false},
        {"view_complete", true},
        {"ecpmLevel", level}}.dump();
    const std::string refused = nlohmann::ordered_json{
        {"type", "unlock"},
        {"is_click", false},
        {"view_complete", false},
        {"ecpmLevel", level}}.dump();
    EXPECT_EQ(lines[1]["properties"].dump(), granted);
    EXPECT_EQ(lines[3]["properties"].dump(), refused);
    EXPECT_LT(lines[1]["#time"].get<int64_t>(), lines[3]["#time"].get<int64_t>());
    EXPECT_EQ(lines[0]["#device_id"], lines[3]["#device_id"]);
}

TEST_F(PlatformScenario, TheDesktopWeChatStandInLogsTheSameMachineInAsTheSamePlayer) {
    AndroidHost::Current().Call("weiLogin");
    app_->StepFrames(2);
    // Acts out closing and reopening the game: process state is dropped while the data folder
    // stays.
    StopRun();
    StartRun();
    AndroidHost::Current().Call("weiLogin");
    app_->StepFrames(2);

    // One entry per login; an extra recorded call would fail here, before the indexing below.
    ASSERT_EQ(calls_.size(), 2u);
    const std::string prefix = "LoadingUI::DoWeiXinLogin(";
    ASSERT_THAT(calls_[0], ::testing::StartsWith(prefix));
    // Drops the prefix and the closing parenthesis, which is the extra 1, leaving the bare code.
    const std::string code = calls_[0].substr(prefix.size(), calls_[0].size() - prefix.size() - 1);
    EXPECT_TRUE(protocol::IsValidDevLoginCode(code)) << code;
    EXPECT_EQ(calls_[1], calls_[0]) << "the device id is stored in the data folder";
}

}  // namespace
}  // namespace game
