// Tests that the game's process-wide managers take part in the one process reset: each is
// registered in the stage that keeps the reset safe, and what a run leaves in them is gone after.
#include "engine/core/ProcessReset.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/battlefront/MainUI.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/shell/EventCenter.h"
#include "game/shell/NotBuiltYet.h"

namespace game {
namespace {

class NamedSdk final : public SDKCoreBase {
public:
    std::string PlatformName() const override { return "left behind"; }
};

// Screens before the world, the managers after it (a window's OnDestroy may still call them).
TEST(ProcessResetOfTheGame, RegistersEachGameSingletonInItsStage) {
    const std::vector<std::string> names = eng::ProcessReset::Names();
    const auto at = [&names](const char* name) {
        auto it = std::find(names.begin(), names.end(), name);
        EXPECT_NE(it, names.end()) << name << " is not registered";
        return it - names.begin();
    };
    const auto world = at("World");
    for (const char* screen : {"BattleHelper", "SceneLoader", "SceneManager", "Utils"}) {
        EXPECT_LT(at(screen), world) << screen;
    }
    for (const char* manager : {"AnalyticsSDK", "AndroidHost", "EventCenter", "GlobalData", "HttpAdapter",
                                "LoadImageManager", "MainUI", "NotBuiltYet", "PlayerData", "SDKManager"}) {
        EXPECT_GT(at(manager), world) << manager;
        EXPECT_LT(at(manager), at("Settings")) << manager;
    }
}

TEST(ProcessResetOfTheGame, LeavesNothingOfTheLastRun) {
    eng::LogCapture quiet;
    GlobalData::InBattle = true;
    MainUI::first = false;
    MainUI::hasPopped = true;
    PlayerData::serverData() = protocol::RedPacketServerData{};
    SDKManager::ResetProcessState(std::make_unique<NamedSdk>());
    std::vector<std::string> heard;
    eng::Connection listening =
        EventCenter::ShowMessage.Subscribe([&heard](const std::string& text) { heard.push_back(text); });
    NotBuiltYet::SetObserver([&heard](const std::string& call) { heard.push_back(call); });

    eng::ProcessReset::All();

    EXPECT_FALSE(GlobalData::InBattle);
    EXPECT_TRUE(MainUI::first) << "the next menu is the run's first";
    EXPECT_FALSE(MainUI::hasPopped);
    EXPECT_FALSE(PlayerData::serverData().has_value());
    EXPECT_NE(SDKManager::instance().PlatformName(), "left behind");
    EventCenter::ShowMessage.Invoke("after the reset");
    NotBuiltYet::Call("ProcessResetTest::After");
    EXPECT_THAT(heard, ::testing::IsEmpty());
}

}  // namespace
}  // namespace game
