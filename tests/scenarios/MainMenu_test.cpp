// The main menu headless, as a player meets it in the whole game: a returning player whose
// record on the real local server says level 2 comes from the loading window straight to the
// menu, and last week's first of the ranking, back at level 15 a week later, gets the ranking
// reward's window; the main scene loads for a level-2 record and the menu reads "02"; every
// button answers a tap (a window, a scene or a message, never nothing); the start button plays
// the level, and home from the pause dialog comes back to a new menu that still reads "02".
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/net/HttpClient.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneLoader.h"
#include "engine/resources/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/EndlessBattle.h"
#include "game/battlefront/BattleEndlessStartUI.h"
#include "game/battlefront/BattleEndlessUI.h"
#include "game/battlefront/BattleUI.h"
#include "game/battlefront/EndlessRewardUI.h"
#include "game/battlefront/MainUI.h"
#include "game/battlefront/PauseUI.h"
#include "game/battlefront/RankUI.h"
#include "game/battlefront/SettleEndlessUI.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/ConfirmUI.h"
#include "game/shell/EventCenter.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/NotBuiltYet.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/SceneNames.h"
#include "game/shell/startup/StartUp.h"
#include "game/shell/startup/StartupComponents.h"
#include "tests/backend/support/LoopbackRelay.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/scenarios/support/GameProcess.h"
#include "tests/scenarios/support/NewPlayer.h"
#include "tests/scenarios/support/RecordingHost.h"
#include "tests/scenarios/support/ServerGame.h"
#include "tests/support/StepUntilReal.h"
#include "tests/support/TempDir.h"

namespace game {
namespace {

class MainMenuScenario : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Settings::Set("dataDir", dataDir_.string());
        eng::Settings::Set("serverBaseUrl", "https://127.0.0.1:9/");  // Nothing listens there.
        ASSERT_NO_FATAL_FAILURE(game::test::BeginGameProcess(app_, dataDir_ / "prefs.db"));
        RegisterStartupComponents();
        messages_ = EventCenter::ShowMessage.Subscribe([this](const std::string& m) { said_.push_back(m); });
        NotBuiltYet::SetObserver([this](const std::string& call) { seams_.push_back(call); });
        // The record a login leaves for a player who has won the tutorial.
        PlayerData::serverData() = protocol::RedPacketServerData{};
        PlayerData::serverData()->stage = 2;
    }
    void TearDown() override {
        messages_.Disconnect();
        eng::HttpClient::Get().Reset();
        game::test::EndGameProcess(app_);
        eng::ProcessReset::All();
    }

    static MainUI* Menu() {
        return dynamic_cast<MainUI*>(UIManager::instance()->GetShowInstance(eUIType::MainUI));
    }
    bool StepUntil(const std::function<bool()>& condition, int frames = 600) {
        return app_->StepUntil(condition, frames);
    }
    void Tap(eng::GameObject* obj) { app_->Tap(obj->GetComponent<eng::RectTransform>()->ScreenCenter()); }

    eng::test::TempDir temp_{"brightlake-menu"};
    const std::filesystem::path dataDir_{temp_.Path()};
    std::unique_ptr<eng::Headless> app_;
    eng::Connection messages_;
    std::vector<std::string> said_;
    std::vector<std::string> seams_;
    eng::LogCapture quiet_;
};

TEST_F(MainMenuScenario, TheMainSceneShowsTheLevelAndEveryButtonAnswersATap) {
    SceneManager::LoadScene("main");
    ASSERT_TRUE(StepUntil([] { return Menu() != nullptr; })) << eng::SceneLoader::ActiveSceneName();
    MainUI* menu = Menu();
    ASSERT_TRUE(menu->stage);
    EXPECT_EQ(menu->stage->text, "02");

    std::vector<eng::Button*> buttons;
    for (eng::Button* b : menu->GetGameObject()->GetComponentsInChildren<eng::Button>()) {
        if (b->GetGameObject()->ActiveInHierarchy() && b != menu->startGameButton.Get()) {
            buttons.push_back(b);
        }
    }
    ASSERT_EQ(buttons.size(), 8u) << "settings and the side buttons (no star box, no shortcut here)";
    for (eng::Button* b : buttons) {
        const std::string name = b->GetGameObject()->Name();
        said_.clear();
        seams_.clear();
        eng::ObjRef<eng::GameObject> obj(b->GetGameObject());
        Tap(obj.Get());
        app_->StepFrames(2);
        std::vector<eUIType> open = UIManager::instance()->OpenTypes();
        const bool opened =
            std::any_of(open.begin(), open.end(), [](eUIType t) { return t != eUIType::MainUI; });
        EXPECT_TRUE(opened || !said_.empty()) << "a tap on " << name << " shows nothing";
        for (eUIType t : open) {
            if (t != eUIType::MainUI) {
                UIManager::instance()->Close(t);
            }
        }
        app_->StepSeconds(1.3f);  // The floating message has gone.
        ASSERT_EQ(Menu(), menu) << "still on the menu after " << name;
    }
}

TEST_F(MainMenuScenario, StartPlaysTheLevelAndHomeComesBackToANewMenuOnTheSameLevel) {
    SceneManager::LoadScene("main");
    ASSERT_TRUE(StepUntil([] { return Menu() != nullptr; }));
    const eng::ObjRef<MainUI> first(Menu());
    Tap(first->startGameButton->GetGameObject());
    ASSERT_TRUE(StepUntil([] { return GlobalData::InBattle; }, 1200)) << "the level is dealt and plays";
    EXPECT_EQ(eng::SceneLoader::ActiveSceneName(), "battle");
    EXPECT_FALSE(first) << "the scene change took the menu away";

    auto* battle = dynamic_cast<BattleUI*>(UIManager::instance()->GetShowInstance(eUIType::BattleUI));
    ASSERT_NE(battle, nullptr);
    Tap(battle->PauseButton->GetGameObject());
    auto* pause = dynamic_cast<PauseUI*>(UIManager::instance()->GetShowInstance(eUIType::PauseUI));
    ASSERT_NE(pause, nullptr);
    app_->StepSeconds(0.5f);
    Tap(pause->HomeButton->GetGameObject());
    ASSERT_TRUE(StepUntil([] { return eng::SceneLoader::ActiveSceneName() == "main" && Menu() != nullptr; }));
    EXPECT_EQ(Menu()->stage->text, "02");
}

// ---- From the loading window ---------------------------------------------------------------------

constexpr int64_t kMondayTenAm = 1717984800000;  // 10:00 UTC+8: a ranking week has just begun.
constexpr int64_t kWeekMs = 7 * 24 * 3600 * 1000LL;

// Two runs of the game against the real local server: the first makes a certified player at a
// level of the test's choice (WeChat login from the loading window, then the adapter's own
// requests), the second is that player coming back.
class ReturningPlayerScenario : public game::test::ServerGame {
protected:
    ReturningPlayerScenario() : ServerGame("brightlake-return") {}
    void SetUp() override {
        UsePlayer("game");
        ASSERT_NO_FATAL_FAILURE(StartServer(kMondayTenAm));
    }
    void TearDown() override {
        ServerGame::TearDown();
        relay_.reset();
    }

    // From now on the game talks to the server through the loopback relay, which can lose replies.
    void StartRelay() {
        auto relay = srv::test::LoopbackRelay::Start((dataDir_ / "relay-tls").string(), server_->Url(""),
                                                     server_->CaFile());
        ASSERT_TRUE(relay.has_value()) << relay.error().message;
        relay_ = std::move(*relay);
        PointGameAtServer();
    }
    void PointGameAtServer() {
        if (relay_) {
            relay_->SetUpstream(server_->Url(""), server_->CaFile());
        }
        eng::Settings::Set("serverBaseUrl", relay_ ? relay_->Url("/") : server_->Url("/"));
        eng::Settings::Set("caFile", relay_ ? relay_->CaFile() : server_->CaFile());
    }

    // The server on its fixed clock; the same data folder (and authority) from run to run. Its
    // stage rule is off: a test's player reaches the level of the test at once, not at the pace
    // of play.
    void StartServer(int64_t clockMs) {
        server_.reset();
        const std::filesystem::path rules = dataDir_ / "rules.json";
        std::ofstream(rules) << rules_;
        auto server = srv::test::ServerProcess::Start(
            {.dataDir = (dataDir_ / "server").string(),
             .args = {"--test-clock-ms", std::to_string(clockMs), "--rules-file", rules.string()}});
        ASSERT_TRUE(server.has_value()) << server.error().message;
        server_ = std::move(*server);
        PointGameAtServer();
    }
    // Calls into what is not built yet stay quiet: this scenario is about what is built.
    void InstallForRun() override {
        NotBuiltYet::SetObserver([](const std::string&) {});
    }

    static SettleEndlessUI* Settlement() {
        return dynamic_cast<SettleEndlessUI*>(
            UIManager::instance()->GetShowInstance(eUIType::SettleEndlessUI));
    }
    static RankUI* Ranking() {
        return dynamic_cast<RankUI*>(UIManager::instance()->GetShowInstance(eUIType::RankUI));
    }
    static std::string RowText(eng::Transform* row, const char* name) {
        eng::Transform* t = mFindChildRecursive(row, name);
        auto* text = t != nullptr ? t->GetGameObject()->GetComponentInChildren<eng::Text>(true) : nullptr;
        return text != nullptr ? text->text : std::string("<none>");
    }
    // From the endless settlement back to the menu, and from there the ranking with its rows in.
    void HomeToTheRanking() {
        ASSERT_NO_FATAL_FAILURE(Tap(Settlement()->returnBtn.Get()));
        ASSERT_TRUE(StepUntil([] { return Menu() != nullptr; })) << server_->Stderr();
        app_->StepSeconds(1);
        ASSERT_NO_FATAL_FAILURE(Tap(Menu()->RankBtn.Get()));
        ASSERT_TRUE(StepUntil([] { return Ranking() != nullptr && !Ranking()->rows.empty(); }))
            << server_->Stderr();
        app_->StepFrames(12);
    }
    // From the menu of a started game: taps endless mode and its free start, and lets every wave
    // run out until the fourth brings more toys than the table takes. Ends on the settlement.
    void PlayEndlessRunToItsLoss() {
        ASSERT_TRUE(StepUntil([] { return Menu() != nullptr && LoadingUI::Current() == nullptr; }))
            << server_->Stderr();
        app_->StepSeconds(1);  // The menu's guide to endless mode takes the same tap.
        ASSERT_NO_FATAL_FAILURE(Tap(Menu()->EndlessBtn.Get()));
        auto start = [] {
            return dynamic_cast<BattleEndlessStartUI*>(
                UIManager::instance()->GetShowInstance(eUIType::BattleEndlessStartUI));
        };
        ASSERT_TRUE(StepUntil([&] {
            return start() != nullptr && start()->startBtn->GetGameObject()->ActiveInHierarchy();
        })) << "the server's allowance gives a free start\n"
            << server_->Stderr();
        app_->StepSeconds(0.5f);  // The pop-in.
        ASSERT_NO_FATAL_FAILURE(Tap(start()->startBtn.Get()));
        ASSERT_TRUE(StepUntil([] {
            return UIManager::instance()->GetShowInstance(eUIType::BattleEndlessUI) != nullptr &&
                   GlobalData::InBattle;
        })) << "the endless screen deals its first wave";
        auto* run = dynamic_cast<EndlessBattle*>(GlobalData::battleInfo.get());
        ASSERT_NE(run, nullptr);
        ASSERT_TRUE(StepUntil(
            [&] {
                if (GlobalData::InBattle && !run->creating && run->clock.time > 0.1f) {
                    run->clock.time = 0.05f;
                }
                return Settlement() != nullptr;
            },
            180))
            << "wave " << run->wave << "\n"
            << server_->Stderr();
        EXPECT_EQ(run->wave, 4);
        EXPECT_GT(run->ToysOnTable(), run->TableLimit());
    }

    std::string rules_ = R"({"play": {"stageRule": false}})";
    std::unique_ptr<srv::test::LoopbackRelay> relay_;
    eng::LogCapture quiet_;
};

TEST_F(ReturningPlayerScenario, AReturningPlayerAtLevel2ComesFromTheLoadingWindowToTheMenu) {
    ASSERT_NO_FATAL_FAILURE(MakePlayer(2));

    // Back again: the stored id logs in with no tap, and the first scene is the menu.
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_TRUE(StepUntil([] { return Menu() != nullptr; })) << eng::SceneLoader::ActiveSceneName() << "\n"
                                                             << server_->Stderr();
    EXPECT_EQ(eng::SceneLoader::ActiveSceneName(), "main");
    EXPECT_EQ(PlayerData::Stage(), 2);
    ASSERT_TRUE(StepUntil([] { return LoadingUI::Current() == nullptr; }, 10))
        << "the menu takes the loading window down";
    MainUI* menu = Menu();
    ASSERT_TRUE(menu->stage);
    EXPECT_EQ(menu->stage->text, "02");
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::CertificateUI), nullptr);
    EXPECT_THAT(hostCalls_, ::testing::Not(::testing::Contains("weiLogin"))) << "no WeChat coming back";
    ASSERT_NE(AudioManager::bgm()->Clip(), nullptr);
    EXPECT_EQ(AudioManager::bgm()->Clip()->Name(), AudioNames::mainBGM);
}

TEST_F(ReturningPlayerScenario, LastWeeksFirstOfTheRankingGetsTheRankingRewardOnTheMenu) {
    ASSERT_NO_FATAL_FAILURE(MakePlayer(15, [this] {
        bool ranked = false;
        HttpAdapter::instance().UpdateRank(
            7, "run-1", [&](const std::string&) { ranked = true; },
            [](const std::string& why) { ADD_FAILURE() << why; });
        ASSERT_TRUE(StepUntil([&] { return ranked; })) << server_->Stderr();
    }));
    ASSERT_NO_FATAL_FAILURE(StartServer(kMondayTenAm + kWeekMs));

    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_TRUE(StepUntil([] { return Menu() != nullptr; })) << server_->Stderr();
    EXPECT_EQ(Menu()->stage->text, "15");
    const int stars = PlayerData::StarNum();
    ASSERT_TRUE(StepUntil(
        [] { return UIManager::instance()->GetShowInstance(eUIType::EndlessRewardUI) != nullptr; }, 20))
        << "the reward of rank 1 opens the reward window\n"
        << server_->Stderr();
    auto* reward =
        dynamic_cast<EndlessRewardUI*>(UIManager::instance()->GetShowInstance(eUIType::EndlessRewardUI));
    ASSERT_NE(reward, nullptr);
    EXPECT_EQ(reward->rankText->text, "无尽排名:1");
    EXPECT_EQ(PlayerData::StarNum(), stars + Configs::rankReward().at(1).stars) << "paid at once";
}

TEST_F(ReturningPlayerScenario, AnEndlessRunFromTheMenuIsSettledAndRankedByTheServer) {
    ASSERT_NO_FATAL_FAILURE(MakePlayer(15));
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(PlayEndlessRunToItsLoss());
    ASSERT_TRUE(StepUntil([] { return Settlement()->finished; })) << server_->Stderr();
    const int gained = Settlement()->addtrophy;
    EXPECT_GT(gained, 0);
    EXPECT_EQ((*Settlement()->trophyNums)[4], gained) << "a new player's total is this run";
    ASSERT_NO_FATAL_FAILURE(HomeToTheRanking());
    eng::Transform* first = Ranking()->rows[0].Get();
    EXPECT_EQ(RowText(first, "trophyNum"), std::to_string(gained)) << "the server's total, first of the list";
    EXPECT_EQ(RowText(Ranking()->myItem.Get(), "trophyNum"), std::to_string(gained));
    EXPECT_TRUE(mFindChildRecursive(first, "ziji")->GetGameObject()->ActiveInHierarchy())
        << "the player's own row";
}

// Two players on their own devices. The first has 7 trophies from before; the second's settlement
// loses two replies in a row (the server counted the first), retries from the confirm dialog with
// the same message id, and is counted once. Then the period ends: the second player's menu pays
// the rank reward once, and a later menu of the same run asks again and pays nothing.
TEST_F(ReturningPlayerScenario, TwoPlayersRunsAreRankedALostSettlementCountsOnceAndTheRewardIsPaidOnce) {
    // A third free run a day: the first player's earlier trophies take one.
    rules_ = R"({"play": {"stageRule": false}, "ranking": {"freeEndlessPerDay": 3}})";
    ASSERT_NO_FATAL_FAILURE(StartServer(kMondayTenAm));
    ASSERT_NO_FATAL_FAILURE(StartRelay());
    std::string firstName;
    UsePlayer("device-a");
    ASSERT_NO_FATAL_FAILURE(MakePlayer(15, [&] {
        bool ranked = false;
        HttpAdapter::instance().UpdateRank(
            7, "before", [&](const std::string&) { ranked = true; },
            [](const std::string& why) { ADD_FAILURE() << why; });
        ASSERT_TRUE(StepUntil([&] { return ranked; })) << server_->Stderr();
        firstName = PlayerData::Name();
    }));
    ASSERT_NO_FATAL_FAILURE(StartGame());
    ASSERT_NO_FATAL_FAILURE(PlayEndlessRunToItsLoss());
    ASSERT_TRUE(StepUntil([] { return Settlement()->finished; })) << server_->Stderr();
    const int firstTotal = 7 + Settlement()->addtrophy;
    EXPECT_EQ((*Settlement()->trophyNums)[4], firstTotal) << "the earlier 7 and this run";
    StopGame();

    UsePlayer("device-b");
    identity_ = {"李 小红", "110105198506120026"};
    ASSERT_NO_FATAL_FAILURE(MakePlayer(15));
    ASSERT_NO_FATAL_FAILURE(StartGame());
    const std::string secondName = PlayerData::Name();
    ASSERT_NE(secondName, firstName) << "each device is its own player";
    relay_->DropReplies("/Brightlake_Update", 2);
    const size_t seenBefore = relay_->Requests().size();
    ASSERT_NO_FATAL_FAILURE(PlayEndlessRunToItsLoss());
    auto confirm = [] {
        return dynamic_cast<ConfirmUI*>(UIManager::instance()->GetShowInstance(eUIType::ConfirmUI));
    };
    ASSERT_TRUE(StepUntil([&] { return confirm() != nullptr; })) << "the update and its own retry both lost";
    EXPECT_FALSE(Settlement()->finished);
    app_->StepSeconds(0.5f);
    ASSERT_NO_FATAL_FAILURE(Tap(confirm()->continueBtn.Get()));
    ASSERT_TRUE(StepUntil([] { return Settlement()->finished; })) << server_->Stderr();
    const int secondTotal = Settlement()->addtrophy;
    std::vector<std::string> updates;
    const auto passedNow = relay_->Requests();
    for (size_t i = seenBefore; i < passedNow.size(); ++i) {
        if (const auto& passed = passedNow[i]; passed.target.starts_with("/Brightlake_Update")) {
            updates.push_back(passed.target.substr(passed.target.find("mesid=")));
        }
    }
    ASSERT_EQ(updates.size(), 3u) << "lost, retried by itself and lost, retried from the dialog";
    EXPECT_EQ(updates[1], updates[0]);
    EXPECT_EQ(updates[2], updates[0]) << "one message id for the one settlement";
    ASSERT_GT(firstTotal, secondTotal);

    ASSERT_NO_FATAL_FAILURE(HomeToTheRanking());
    ASSERT_GE(Ranking()->rows.size(), 2u);
    EXPECT_EQ(RowText(Ranking()->rows[0].Get(), "name"), firstName);
    EXPECT_EQ(RowText(Ranking()->rows[0].Get(), "trophyNum"), std::to_string(firstTotal));
    EXPECT_EQ(RowText(Ranking()->rows[1].Get(), "name"), secondName);
    EXPECT_EQ(RowText(Ranking()->rows[1].Get(), "trophyNum"), std::to_string(secondTotal))
        << "three deliveries of one settlement, counted once";
    StopGame();

    // A week on: the second of the list is paid its reward by the first menu, once.
    ASSERT_NO_FATAL_FAILURE(StartServer(kMondayTenAm + kWeekMs));
    ASSERT_NO_FATAL_FAILURE(StartGame());
    auto reward = [] {
        return dynamic_cast<EndlessRewardUI*>(
            UIManager::instance()->GetShowInstance(eUIType::EndlessRewardUI));
    };
    ASSERT_TRUE(StepUntil([] { return Menu() != nullptr; })) << server_->Stderr();
    const int stars = PlayerData::StarNum();
    ASSERT_TRUE(StepUntil([&] { return reward() != nullptr; }, 20)) << server_->Stderr();
    EXPECT_EQ(reward()->rankText->text, "无尽排名:2");
    const int paid = stars + Configs::rankReward().at(2).stars;
    EXPECT_EQ(PlayerData::StarNum(), paid);

    auto asked = [this] {
        int n = 0;
        for (const auto& passed : relay_->Requests()) {
            n += passed.target.starts_with("/Brightlake_Reward") ? 1 : 0;
        }
        return n;
    };
    app_->StepSeconds(0.5f);
    ASSERT_NO_FATAL_FAILURE(Tap(reward()->rewardBtn.Get()));
    ASSERT_TRUE(StepUntil([&] { return reward() == nullptr; })) << "the stars fly and the window goes";
    EXPECT_EQ(PlayerData::StarNum(), paid) << "nothing more for the flight";

    // The next menu of the run, after a level left from its pause window, asks again.
    const int before = asked();
    ASSERT_NO_FATAL_FAILURE(Tap(Menu()->startGameButton.Get()));
    ASSERT_TRUE(StepUntil([] { return GlobalData::InBattle; })) << "the level is dealt";
    auto* battle = dynamic_cast<BattleUI*>(UIManager::instance()->GetShowInstance(eUIType::BattleUI));
    ASSERT_NE(battle, nullptr);
    ASSERT_NO_FATAL_FAILURE(Tap(battle->PauseButton.Get()));
    auto* pause = dynamic_cast<PauseUI*>(UIManager::instance()->GetShowInstance(eUIType::PauseUI));
    ASSERT_NE(pause, nullptr);
    app_->StepSeconds(0.5f);
    ASSERT_NO_FATAL_FAILURE(Tap(pause->HomeButton.Get()));
    ASSERT_TRUE(StepUntil([] { return eng::SceneLoader::ActiveSceneName() == "main" && Menu() != nullptr; }));
    ASSERT_TRUE(StepUntil([&] { return asked() > before && eng::HttpClient::Get().InFlight() == 0; }))
        << "the new menu asks again";
    app_->StepSeconds(1);
    EXPECT_EQ(reward(), nullptr) << "the claim is answered once";
    EXPECT_EQ(PlayerData::StarNum(), paid);
}

}  // namespace
}  // namespace game
