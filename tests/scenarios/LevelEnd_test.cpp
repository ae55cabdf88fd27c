// The end of a level headless in the whole game, against the real local server, played by taps:
// a new player wins the first level, the summary pays its gold and stars and its guide on the
// return button leads to the menu at "02"; a level-2 player loses by time-out, the revival offer's
// countdown stands while the video plays, the revival gives 300 seconds, a sixth slot and the
// slot toys back, the player wins, and the summary's Continue starts level 3.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Screen.h"
#include "engine/app/Settings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/resources/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/BattleReplay.h"
#include "game/battle/EndlessBattle.h"
#include "game/battlefront/BattleEndlessStartUI.h"
#include "game/battlefront/BattleEndlessUI.h"
#include "game/battlefront/BattleUI.h"
#include "game/battlefront/GuideUI.h"
#include "game/battlefront/MainUI.h"
#include "game/battlefront/SettleFailUI.h"
#include "game/battlefront/SettleNormalUI.h"
#include "game/battlefront/UnlockToy.h"
#include "game/features/MiracleUI.h"
#include "game/features/MiracleUpgradeUI.h"
#include "game/features/ToyRoomAdapter.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/AndroidHost.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/EventCenter.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/StartUp.h"
#include "game/shell/startup/StartupComponents.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/scenarios/support/NewPlayer.h"
#include "tests/scenarios/support/ServerGame.h"
#include "tests/scenarios/support/ToyFinger.h"

namespace game {
namespace {

// A platform whose rewarded videos end only when the test says so.
class HeldVideoSdk final : public SDKCoreBase {
public:
    std::string PlatformName() const override { return "test"; }
    void StartRecord() override {}
    void WatchVideo(const std::string& type, BoolCallback close, VideoErrorCallback /*error*/,
                    bool /*rewardVideo*/) override {
        asked.push_back(type);
        pending.push_back(std::move(close));
    }
    std::vector<std::string> asked;
    std::vector<BoolCallback> pending;
};

class LevelEndScenario : public game::test::ServerGame {
protected:
    LevelEndScenario() : ServerGame("brightlake-levelend") {}
    void SetUp() override {
        UsePlayer("game");
        // A level may rise once a second here, so that a test's quick wins all count.
        std::filesystem::create_directories(dataDir_ / "server");
        std::ofstream(dataDir_ / "server" / "rules.json") << Rules();
        auto server = srv::test::ServerProcess::Start({.dataDir = (dataDir_ / "server").string()});
        ASSERT_TRUE(server.has_value()) << server.error().message;
        server_ = std::move(*server);
        eng::Settings::Set("serverBaseUrl", server_->Url("/"));
        eng::Settings::Set("caFile", server_->CaFile());
    }
    virtual std::string Rules() const { return R"({"play": {"shortestLevelSec": 1}})"; }

    // Each run's platform holds its rewarded videos until the test ends them.
    void InstallForRun() override {
        auto sdk = std::make_unique<HeldVideoSdk>();
        sdk_ = sdk.get();
        SDKManager::ResetProcessState(std::move(sdk));
    }
    void StopGame() {
        ServerGame::StopGame();
        sdk_ = nullptr;  // It went with the process.
    }
    // A new player logs in from the loading window and passes the identity check.
    void LogInNewPlayer() {
        ASSERT_NO_FATAL_FAILURE(game::test::LogInNewPlayer(*app_, [this] { return server_->Stderr(); }));
    }
    static BattleBase& B() { return *GlobalData::battleInfo; }
    bool InLevel(int stage) {
        return StepUntil([stage] {
            return GlobalData::InBattle && GlobalData::battleInfo &&
                   GlobalData::battleInfo->stageCfg.id == stage && BattleHelper::battleUI.Get() != nullptr;
        });
    }
    // Taps one toy that a finger reaches, one of a group already in the slots when there is one;
    // false when none is in reach this frame.
    bool TapAToy() {
        eng::GameObject* toy = game::test::Reachable(B(), game::test::OpenGroups(B()));
        if (toy == nullptr) {
            return false;
        }
        app_->Tap(game::test::ScreenOf(toy));
        app_->StepUntil([] { return B().slots.composeIngIDs.empty() && B().slots.composeIDs.empty(); }, 600);
        return true;
    }
    // Plays the tutorial as its guide shows: six taps where the finger points, then the rest of
    // the pile, a kind at a time.
    void WinTheTutorialByTheGuide() {
        for (int step = 0; step < 6; ++step) {
            app_->StepSeconds(0.3f);  // The toy has settled on the table; the player looks.
            auto* guide = Window<GuideUI>(eUIType::GuideUI);
            ASSERT_TRUE(guide != nullptr && guide->guideObj) << "guided step " << step;
            const eng::Transform* target = guide->guideObj.Get();
            const eng::Vec4 hole = guide->mat->GetVector("_Point");
            app_->Tap({hole.x, hole.y});
            ASSERT_TRUE(StepUntil(
                [&] {
                    auto* g = Window<GuideUI>(eUIType::GuideUI);
                    return g == nullptr || g->guideObj.Get() != target;
                },
                5))
                << "the tap took the toy shown at step " << step;
        }
        for (int round = 0; round < 30 && GlobalData::InBattle; ++round) {
            std::vector<eng::GameObject*> pile = game::test::PileToys(B());
            if (pile.empty()) {
                break;
            }
            std::stable_sort(
                pile.begin(), pile.end(),
                [](const eng::GameObject* a, const eng::GameObject* b) { return a->Name() < b->Name(); });
            app_->StepSeconds(0.3f);
            app_->Tap(game::test::ScreenOf(pile.front()));
            app_->StepFrames(2);
        }
    }
    // Plays the level out by taps, up to the summary on screen.
    SettleNormalUI* WinByTaps() {
        for (int tries = 0; tries < 300 && !B().Win() && GlobalData::InBattle; ++tries) {
            if (!TapAToy()) {
                app_->StepFrames(10);  // Toys still moving: let them come to rest.
            }
        }
        EXPECT_TRUE(B().Win()) << "the level is won by taps";
        return Summary();
    }
    // The summary once a win has opened it; a level that brings new toys shows them first, and
    // the player taps that window away.
    SettleNormalUI* Summary() {
        StepUntil(
            [] {
                return Window<UnlockToy>(eUIType::UnlockToy) != nullptr ||
                       Window<SettleNormalUI>(eUIType::SettleNormalUI) != nullptr;
            },
            30);
        if (Window<UnlockToy>(eUIType::UnlockToy) != nullptr) {
            app_->StepSeconds(0.5f);
            app_->Tap({eng::Screen::Width() / 2.0f, eng::Screen::Height() / 2.0f});
        }
        StepUntil([] { return Window<SettleNormalUI>(eUIType::SettleNormalUI) != nullptr; }, 30);
        app_->StepFrames(1);  // Start.
        return Window<SettleNormalUI>(eUIType::SettleNormalUI);
    }

    HeldVideoSdk* sdk_ = nullptr;
    eng::LogCapture quiet_;
};

TEST_F(LevelEndScenario, TheFirstWinsSummaryPaysGoldAndStarsAndItsGuideLeadsToTheMenuAtLevel2) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(LogInNewPlayer());
    UIManager::instance()->Close(eUIType::CertificateUI);
    EventCenter::StartLoadScene.Invoke();  // As the identity window does once the check passed.
    ASSERT_TRUE(InLevel(1)) << eng::SceneLoader::ActiveSceneName();
    const int coins = PlayerData::Coin();
    const int stars = PlayerData::StarNum();

    ASSERT_NO_FATAL_FAILURE(WinTheTutorialByTheGuide());
    SettleNormalUI* summary = Summary();
    ASSERT_NE(summary, nullptr) << "the tutorial is won";
    ASSERT_GT(B().Gold(), 0);
    EXPECT_EQ(PlayerData::Coin(), coins + B().Gold());
    EXPECT_EQ(PlayerData::StarNum(), stars + B().StarNum());
    EXPECT_EQ(summary->goldAddText->text, fmt::format("+{0}", B().Gold()));
    EXPECT_EQ(summary->starAddText->text, fmt::format("+{0}", B().StarNum()));
    EXPECT_EQ(PlayerData::Stage(), 2);

    ASSERT_TRUE(StepUntil([&] { return summary->guideui.Get() != nullptr; }, 5)) << "a guide at level 2";
    EXPECT_EQ(summary->guideui->guideObj.Get(), summary->returnBtn->GetTransform());
    app_->StepSeconds(0.6f);  // The guide answers taps half a second after it opened.
    Tap(summary->returnBtn.Get());
    ASSERT_TRUE(StepUntil([] {
        return eng::SceneLoader::ActiveSceneName() == "main" && Window<MainUI>(eUIType::MainUI) != nullptr;
    }));
    EXPECT_EQ(Window<MainUI>(eUIType::MainUI)->stage->text, "02");
    EXPECT_TRUE(StepUntil([] { return HttpAdapter::PendingStage() == 0; })) << "the server took level 2";
}

TEST_F(LevelEndScenario, Level2LostByTimeIsRevivedWhileTheVideoHoldsTheCountdownThenWonAndContinued) {
    // A first run makes a certified player at level 2; the second is that player coming back.
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(LogInNewPlayer());
    HttpAdapter::instance().StageUpdate(2);
    ASSERT_TRUE(StepUntil([] { return HttpAdapter::PendingStage() == 0; })) << server_->Stderr();
    const auto nextRise = std::chrono::steady_clock::now() + std::chrono::milliseconds(1100);
    StopGame();
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_TRUE(StepUntil([] { return Window<MainUI>(eUIType::MainUI) != nullptr; })) << server_->Stderr();
    app_->StepSeconds(0.5f);
    Tap(Window<MainUI>(eUIType::MainUI)->startGameButton.Get());
    ASSERT_TRUE(InLevel(2)) << eng::SceneLoader::ActiveSceneName();
    const int slotsBefore = PlayerData::RestoreCount();
    ASSERT_LT(slotsBefore, PlayerData::storeMaxNum);
    app_->StepSeconds(1.0f);
    for (int taps = 0; B().slots.restoreObjs.size() < 2 && taps < 60; ++taps) {
        if (!TapAToy()) {
            app_->StepFrames(10);
        }
    }
    ASSERT_FALSE(B().slots.restoreObjs.empty());
    const size_t onPile = game::test::PileToys(B()).size() + B().slots.restoreObjs.size();

    B().clock.time = 0.05f;  // The rest of the level's clock runs out.
    ASSERT_TRUE(StepUntil([] { return Window<SettleFailUI>(eUIType::SettleFailUI) != nullptr; }, 20));
    app_->StepFrames(1);
    SettleFailUI* offer = Window<SettleFailUI>(eUIType::SettleFailUI);
    EXPECT_TRUE(offer->failTimeEnd->GetGameObject()->ActiveInHierarchy()) << "the time-up face";
    EXPECT_FALSE(offer->failIsMax->GetGameObject()->ActiveInHierarchy());
    EXPECT_TRUE(offer->everAdd->GetGameObject()->ActiveInHierarchy()) << "a slot comes with the revival";
    app_->StepSeconds(1.0f);
    Tap(offer->continueButton.Get());
    ASSERT_EQ(sdk_->asked, std::vector<std::string>{"Continue"});
    const std::string shown = offer->timeText->text;
    app_->StepSeconds(6.0f);
    ASSERT_EQ(Window<SettleFailUI>(eUIType::SettleFailUI), offer) << "no defeat while the video plays";
    EXPECT_EQ(offer->timeText->text, shown);

    sdk_->pending.front()(true);
    app_->StepFrames(2);
    EXPECT_EQ(Window<SettleFailUI>(eUIType::SettleFailUI), nullptr);
    EXPECT_NEAR(B().clock.time, 300, 0.5f);
    EXPECT_EQ(PlayerData::RestoreCount(), slotsBefore + 1);
    EXPECT_EQ(static_cast<int>(BattleHelper::battleUI->locks.size()),
              PlayerData::storeMaxNum - slotsBefore - 1);
    EXPECT_TRUE(B().slots.restoreObjs.empty());
    EXPECT_EQ(game::test::PileToys(B()).size(), onPile) << "the slot toys are back on the pile";
    EXPECT_TRUE(GlobalData::InBattle);

    std::this_thread::sleep_until(nextRise);  // The server takes the next level only after a second.
    SettleNormalUI* summary = WinByTaps();
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(PlayerData::Stage(), 3);
    app_->StepSeconds(0.5f);
    Tap(summary->continueBtn.Get());
    ASSERT_TRUE(InLevel(3)) << "Continue starts the next level";
    EXPECT_EQ(Window<SettleNormalUI>(eUIType::SettleNormalUI), nullptr);
    EXPECT_EQ(B().reStartGameCount, 0);
    EXPECT_EQ(eng::SceneLoader::ActiveSceneName(), "battle");
}

// The toy unlock and the toy room against the real server, whose stage rule is off so that the
// player can be at level 10 at once.
class ToyRoomScenario : public LevelEndScenario {
protected:
    std::string Rules() const override { return R"({"play": {"stageRule": false}})"; }

    // From the room's list: the miracle's label, its upgrade button, then back to the list.
    void BuyMiracle(int type) {
        MiracleItem* item = nullptr;
        for (const auto& i : Window<MiracleUI>(eUIType::MiracleUI)->items) {
            if (i->id == type) {
                item = i.Get();
            }
        }
        ASSERT_NE(item, nullptr) << type;
        Tap(item);
        ASSERT_TRUE(
            StepUntil([] { return Window<MiracleUpgradeUI>(eUIType::MiracleUpgradeUI) != nullptr; }, 10));
        app_->StepSeconds(1.2f);  // The camera's flight to the corner.
        MiracleUpgradeUI* up = Window<MiracleUpgradeUI>(eUIType::MiracleUpgradeUI);
        Tap(up->UpgradeButton.Get());
        app_->StepSeconds(1.0f);
        Tap(up->closeButton.Get());
        ASSERT_TRUE(StepUntil([] { return Window<MiracleUI>(eUIType::MiracleUI) != nullptr; }, 10));
        app_->StepSeconds(1.2f);  // Home again.
    }
};

TEST_F(ToyRoomScenario, NewToysShowAfterAWinAndTheGuidedRoomSellsTheTimeMiracle) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(LogInNewPlayer());
    HttpAdapter::instance().StageUpdate(2);
    ASSERT_TRUE(StepUntil([] { return HttpAdapter::PendingStage() == 0; })) << server_->Stderr();
    StopGame();
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_TRUE(StepUntil([] { return Window<MainUI>(eUIType::MainUI) != nullptr; })) << server_->Stderr();
    app_->StepSeconds(0.5f);
    // A deal that taps of toys in reach win, whatever the start-up drew before the level.
    BattleReplay::ForceSeed(4242);
    Tap(Window<MainUI>(eUIType::MainUI)->startGameButton.Get());
    ASSERT_TRUE(InLevel(2)) << eng::SceneLoader::ActiveSceneName();
    app_->StepSeconds(1.0f);

    // 1. Level 3 brings the sweets: the window shows them inside its view, then gives way.
    for (int tries = 0; tries < 300 && !B().Win() && GlobalData::InBattle; ++tries) {
        if (!TapAToy()) {
            app_->StepFrames(10);
        }
    }
    ASSERT_TRUE(B().Win()) << "the level is won by taps";
    ASSERT_TRUE(StepUntil([] { return Window<UnlockToy>(eUIType::UnlockToy) != nullptr; }, 30));
    app_->StepSeconds(0.5f);
    UnlockToy* unlock = Window<UnlockToy>(eUIType::UnlockToy);
    EXPECT_EQ(Window<SettleNormalUI>(eUIType::SettleNormalUI), nullptr);
    ASSERT_EQ(unlock->toys.size(), 5u) << "four sweets and the ice cube";
    eng::Vec2 view[4];
    unlock->renderImg->GetComponent<eng::RectTransform>()->GetWorldCorners(view);
    for (const auto& toy : unlock->toys) {
        const eng::Vec3 vp = unlock->camera->WorldToViewportPoint(toy->Position());
        const eng::Vec2 at{view[0].x + vp.x * (view[2].x - view[0].x),
                           view[0].y + vp.y * (view[2].y - view[0].y)};
        EXPECT_GT(at.x, view[0].x) << toy->Name();
        EXPECT_LT(at.x, view[2].x) << toy->Name();
        EXPECT_GT(at.y, view[0].y) << toy->Name();
        EXPECT_LT(at.y, view[2].y) << toy->Name();
    }
    SettleNormalUI* summary = Summary();
    ASSERT_NE(summary, nullptr) << "the window closes into the summary";
    EXPECT_EQ(PlayerData::Stage(), 3);

    // 2. At level 10 the menu's guide points at the toy room; its button enters the room.
    HttpAdapter::instance().StageUpdate(10);
    ASSERT_TRUE(StepUntil([] { return HttpAdapter::PendingStage() == 0; })) << server_->Stderr();
    ASSERT_EQ(PlayerData::Stage(), 10);
    app_->StepSeconds(0.5f);
    Tap(summary->returnBtn.Get());
    ASSERT_TRUE(StepUntil([] { return Window<MainUI>(eUIType::MainUI) != nullptr; }));
    ASSERT_TRUE(StepUntil([] { return Window<GuideUI>(eUIType::GuideUI) != nullptr; }, 10))
        << "the toy room's guide at level 10";
    app_->StepSeconds(0.5f);
    Tap(Window<MainUI>(eUIType::MainUI)->CollectButton.Get());
    ASSERT_TRUE(StepUntil([] { return ToyRoomAdapter::instance() != nullptr; }, 10));
    ASSERT_TRUE(StepUntil([] { return Window<MiracleUI>(eUIType::MiracleUI) != nullptr; }, 10));
    app_->StepSeconds(0.5f);

    // 3. The time miracle, free at level 1 from level 10, bought to level 2 with gold.
    PlayerData::SetCoin(PlayerData::Coin() + 1000);
    const int coins = PlayerData::Coin();
    MiracleItem* time = nullptr;
    for (const auto& item : Window<MiracleUI>(eUIType::MiracleUI)->items) {
        if (item->id == 101) {
            time = item.Get();
        }
    }
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->level->text, "等级：1");
    Tap(time);
    ASSERT_TRUE(StepUntil([] { return Window<MiracleUpgradeUI>(eUIType::MiracleUpgradeUI) != nullptr; }, 10));
    app_->StepSeconds(1.2f);
    MiracleUpgradeUI* up = Window<MiracleUpgradeUI>(eUIType::MiracleUpgradeUI);
    Tap(up->UpgradeButton.Get());
    app_->StepSeconds(1.0f);
    EXPECT_EQ(PlayerData::Coin(), coins - 1000);
    EXPECT_EQ(PlayerData::MiracleData().value().at(101), 2);
    Tap(up->closeButton.Get());
    ASSERT_TRUE(StepUntil([] { return Window<MiracleUI>(eUIType::MiracleUI) != nullptr; }, 10));
    app_->StepSeconds(1.2f);
    for (const auto& item : Window<MiracleUI>(eUIType::MiracleUI)->items) {  // A new list.
        if (item->id == 101) {
            EXPECT_EQ(item->level->text, "等级：2");
        }
    }
    Tap(Window<MiracleUI>(eUIType::MiracleUI)->closeButton.Get());
    EXPECT_TRUE(StepUntil([] { return Window<MainUI>(eUIType::MainUI) != nullptr; }, 10))
        << "close leads home";
}

// The gold and time miracles, bought in the room, pay where the game applies them: a level's
// summary adds the gold percentage to the win, and an endless wave adds half the time miracle's
// seconds to its clock (normal levels fire the battle's miracles only below level 3).
TEST_F(ToyRoomScenario, TheMiraclesBoughtPayInTheNextSummaryAndInAnEndlessWave) {
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(LogInNewPlayer());
    HttpAdapter::instance().StageUpdate(15);
    ASSERT_TRUE(StepUntil([] { return HttpAdapter::PendingStage() == 0; })) << server_->Stderr();
    PlayerData::SetInt(ePlayerKey::guide, 3);  // The menu's guides are behind this player.
    StopGame();
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_TRUE(StepUntil([] { return Window<MainUI>(eUIType::MainUI) != nullptr; })) << server_->Stderr();
    app_->StepSeconds(1.0f);
    ASSERT_EQ(PlayerData::Stage(), 15);

    // Both bought to level 2: the gold row pays 10 %, the time row gives 10 seconds.
    PlayerData::SetCoin(PlayerData::Coin() + 5000);
    Tap(Window<MainUI>(eUIType::MainUI)->CollectButton.Get());
    ASSERT_TRUE(StepUntil([] { return Window<MiracleUI>(eUIType::MiracleUI) != nullptr; }, 10));
    app_->StepSeconds(0.5f);
    ASSERT_NO_FATAL_FAILURE(BuyMiracle(102));
    ASSERT_NO_FATAL_FAILURE(BuyMiracle(101));
    ASSERT_EQ(PlayerData::MiracleData().value().at(102), 2);
    ASSERT_EQ(PlayerData::MiracleData().value().at(101), 2);
    Tap(Window<MiracleUI>(eUIType::MiracleUI)->closeButton.Get());
    ASSERT_TRUE(StepUntil([] { return Window<MainUI>(eUIType::MainUI) != nullptr; }, 10));
    app_->StepSeconds(1.0f);

    // The next level's summary: the gold miracle's row.
    BattleReplay::ForceSeed(4242);
    Tap(Window<MainUI>(eUIType::MainUI)->startGameButton.Get());
    ASSERT_TRUE(InLevel(15)) << eng::SceneLoader::ActiveSceneName();
    app_->StepSeconds(1.0f);
    SettleNormalUI* summary = WinByTaps();
    ASSERT_NE(summary, nullptr);
    app_->StepSeconds(0.5f);
    ASSERT_TRUE(summary->toyGold);
    EXPECT_TRUE(summary->toyGold->GetGameObject()->ActiveInHierarchy()) << "the bonus row shows";
    EXPECT_EQ(summary->toyGold->text, "+10%");

    // An endless wave: the time miracle adds half its seconds once the wave is dealt.
    Tap(summary->returnBtn.Get());
    ASSERT_TRUE(StepUntil([] { return Window<MainUI>(eUIType::MainUI) != nullptr; })) << server_->Stderr();
    app_->StepSeconds(1.0f);
    Tap(Window<MainUI>(eUIType::MainUI)->EndlessBtn.Get());
    auto start = [] { return Window<BattleEndlessStartUI>(eUIType::BattleEndlessStartUI); };
    ASSERT_TRUE(StepUntil([&] {
        return start() != nullptr && start()->startBtn->GetGameObject()->ActiveInHierarchy();
    })) << server_->Stderr();
    app_->StepSeconds(0.5f);
    Tap(start()->startBtn.Get());
    ASSERT_TRUE(StepUntil([] {
        return Window<BattleEndlessUI>(eUIType::BattleEndlessUI) != nullptr && GlobalData::InBattle;
    })) << "the first wave is dealt";
    auto* run = dynamic_cast<EndlessBattle*>(GlobalData::battleInfo.get());
    ASSERT_NE(run, nullptr);
    float before = run->clock.time;
    float gained = 0;
    for (int frame = 0; frame < 60 * 8 && gained == 0; ++frame) {
        app_->StepFrames(1);
        if (run->clock.time > before + 1) {
            gained = run->clock.time - before;
        }
        before = run->clock.time;
    }
    EXPECT_EQ(run->wave, 1);
    EXPECT_NEAR(gained, 5.0f, 0.1f) << "half of the level-2 time row's 10 seconds";
}

}  // namespace
}  // namespace game
