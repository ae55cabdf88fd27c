// The sign-in and the lucky wheel headless against the real local server, as a player at level 2
// meets them: the menu's sign-in button opens the week, its video signs the player in on the
// server, which pays the rules' first-day amount; the window then shows day 1 signed and its
// button goes dead. On a server whose draws are seeded, a spin of the wheel stops on the sector
// that seed draws and the balance grows by that sector's amount in the rules.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/net/HttpClient.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battlefront/MainUI.h"
#include "game/cash/GainMoneyUI.h"
#include "game/cash/Money.h"
#include "game/features/LuckyWheelUI.h"
#include "game/features/SignInUI.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/AndroidHost.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/NotBuiltYet.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/StartUp.h"
#include "game/shell/startup/StartupComponents.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/scenarios/support/ServerGame.h"

namespace game {
namespace {

constexpr int64_t kTuesdayNoonMs = 1718078400000;  // 12:00 UTC+8: a wheel reset hour has passed.
// The rules' amounts differ from the client's tables on purpose: the server's are the ones paid.
constexpr int kFirstDayFen = 45;
const std::vector<int> kSectorFen = {31, 102, 53, 204, 85, 506, 37, 1008};
// The seed's first wheel draw with the default sector weights.
constexpr int kSeed = 3;
constexpr int kSeedsSector = 5;

class SignInAndWheelScenario : public game::test::ServerGame {
protected:
    SignInAndWheelScenario() : ServerGame("brightlake-signin") {}
    void SetUp() override {
        UsePlayer("game");
        ASSERT_NO_FATAL_FAILURE(StartServer());
        ASSERT_NO_FATAL_FAILURE(MakePlayer(2));
        ASSERT_NO_FATAL_FAILURE(StartGame());
        ASSERT_TRUE(StepUntil([] { return Menu() != nullptr && LoadingUI::Current() == nullptr; }))
            << server_->Stderr();
        app_->StepSeconds(1);  // The menu's guides settle.
    }

    void StartServer() {
        const std::filesystem::path rules = dataDir_ / "rules.json";
        std::string fen;
        for (int f : kSectorFen) {
            fen += (fen.empty() ? "" : ", ") + std::to_string(f);
        }
        std::ofstream(rules) << R"({"play": {"stageRule": false}, "day": {"signInDayFen": [)" << kFirstDayFen
                             << R"(, 30, 50, 50, 80, 100, 200], "wheelSectorFen": [)" << fen << "]}}";
        auto server = srv::test::ServerProcess::Start(
            {.dataDir = (dataDir_ / "server").string(),
             .args = {"--test-clock-ms", std::to_string(kTuesdayNoonMs), "--rules-file", rules.string(),
                      "--test-random-seed", std::to_string(kSeed)}});
        ASSERT_TRUE(server.has_value()) << server.error().message;
        server_ = std::move(*server);
        eng::Settings::Set("serverBaseUrl", server_->Url("/"));
        eng::Settings::Set("caFile", server_->CaFile());
    }
    void InstallForRun() override {
        NotBuiltYet::SetObserver([](const std::string&) {});
    }
    static float Balance() { return PlayerData::serverData()->redPacketMoney; }

    eng::LogCapture quiet_;
};

TEST_F(SignInAndWheelScenario, TheMenusSignInIsPaidByTheServerAndTheWeekShowsTodaySigned) {
    ASSERT_FALSE(PlayerData::serverData()->hasSignInToday);
    const float before = Balance();
    ASSERT_NO_FATAL_FAILURE(Tap(Menu()->SignInButton.Get()));
    ASSERT_TRUE(StepUntil([] { return Window<SignInUI>(eUIType::SingInUI) != nullptr; }));
    app_->StepSeconds(0.5f);  // The pop-in.
    SignInUI* week = Window<SignInUI>(eUIType::SingInUI);
    ASSERT_TRUE(week->signInButton->interactable);
    ASSERT_NO_FATAL_FAILURE(Tap(week->signInButton.Get()));
    ASSERT_TRUE(StepUntil([] { return Window<GainMoneyUI>(eUIType::GainMoneyUI) != nullptr; }))
        << server_->Stderr();
    app_->StepFrames(2);

    EXPECT_TRUE(PlayerData::serverData()->hasSignInToday) << "the server's record says so";
    EXPECT_EQ(PlayerData::serverData()->lxSignInDays, 1);
    EXPECT_EQ(MoneyText(Balance() - before), MoneyText(kFirstDayFen / 100.0f));
    EXPECT_EQ(Window<GainMoneyUI>(eUIType::GainMoneyUI)->money->text, MoneyText(kFirstDayFen / 100.0f) + "Y");
    week = Window<SignInUI>(eUIType::SingInUI);
    ASSERT_NE(week, nullptr) << "the week stays open under the gain";
    EXPECT_FALSE(week->signInButton->interactable);
    SignInItem* day1 = week->items[0].Get();
    EXPECT_TRUE(day1->icon_opened->ActiveSelf());
    EXPECT_FALSE(day1->icon_unopen->ActiveSelf());
    EXPECT_TRUE(week->items[1]->bg_selected->ActiveSelf()) << "day 2 is next";
}

TEST_F(SignInAndWheelScenario, ASpinStopsOnTheSectorTheSeededServerDrawsAndPaysItsAmount) {
    // The red-packet entries are hidden for players, so the wheel is opened as its button would.
    auto* wheel = UIManager::instance()->Show<LuckyWheelUI>(eUIType::LuckyWheelUI);
    ASSERT_NE(wheel, nullptr);
    app_->StepSeconds(0.5f);
    const int spins = PlayerData::serverData()->freeWheelTime;
    ASSERT_GT(spins, 0) << "the noon reset gave spins";
    EXPECT_EQ(wheel->leftTimes->text, std::to_string(spins));
    const float before = Balance();
    ASSERT_NO_FATAL_FAILURE(Tap(wheel->ChouJiangButton.Get()));
    ASSERT_TRUE(StepUntil([&] { return wheel->curState != LuckyWheelUI::RollState::None; }))
        << server_->Stderr();
    EXPECT_EQ(wheel->rollID, kSeedsSector);
    EXPECT_EQ(Window<GainMoneyUI>(eUIType::GainMoneyUI), nullptr) << "the gain waits for the wheel";
    ASSERT_TRUE(StepUntil([&] { return wheel->curState == LuckyWheelUI::RollState::None; }, 20));
    app_->StepFrames(2);

    const float stopped = std::fmod(45.0f * (kSeedsSector - 1) - 720 + 720, 360.0f);
    EXPECT_NEAR(wheel->PanelAngle(), stopped, 0.01);
    const float amount = kSectorFen[kSeedsSector - 1] / 100.0f;
    EXPECT_EQ(MoneyText(Balance() - before), MoneyText(amount));
    auto* gain = Window<GainMoneyUI>(eUIType::GainMoneyUI);
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->money->text, MoneyText(amount) + "Y");
    EXPECT_EQ(PlayerData::serverData()->freeWheelTime, spins - 1);
    EXPECT_EQ(wheel->leftTimes->text, std::to_string(spins - 1)) << "the new record renders the wheel";
}

}  // namespace
}  // namespace game
