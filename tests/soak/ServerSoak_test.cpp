// The soak run of the whole game against the real server: one player, logged in from the loading
// window, plays levels and endless runs from the menu, signs in, buys in the shop and opens the
// daily reward's winners (their pictures go through the picture cache) for a stretch of game time
// (BRIGHTLAKE_SOAK_MINUTES, 5 by default; bench/soak.sh runs the hour). The game talks to the
// server through the loopback relay, and faults come on a schedule of game time: the server killed
// (SIGKILL) and restarted on its data, replies lost after the server acted, replies held back, the
// disk full under the picture cache, the game itself restarted on its store. The server's test
// clock is moved to the game's before every step, so the server keeps the game's pace.
//
// Nothing may be lost: the stage the client shows is the server's, gold and items move only as
// the player's own acts move them, every balance of the server's ledger adds up and is what the
// client was told. No step may stick: each reaches its window within a real-time bound. Memory
// may not grow: the resident size is flat over the second half, and the sanitised build's leak
// checker reads the process at exit. The log says what was played, which faults came and when.
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/app/Clock.h"
#include "engine/app/Headless.h"
#include "engine/app/Screen.h"
#include "engine/app/Settings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Texture.h"
#include "engine/resources/SceneLoader.h"
#include "engine/storage/FileWrite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/BattleReplay.h"
#include "game/battle/EndlessBattle.h"
#include "game/battlefront/BattleEndlessStartUI.h"
#include "game/battlefront/BattleUI.h"
#include "game/battlefront/GuideUI.h"
#include "game/battlefront/MainUI.h"
#include "game/battlefront/SettleEndlessUI.h"
#include "game/battlefront/SettleFailEndUI.h"
#include "game/battlefront/SettleFailUI.h"
#include "game/battlefront/SettleNormalUI.h"
#include "game/battlefront/UnlockToy.h"
#include "game/cash/DailyRewardUI.h"
#include "game/features/ShopItem.h"
#include "game/features/ShopUI.h"
#include "game/features/SignInUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/AndroidHost.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/server/LoadImageManager.h"
#include "game/shell/ConfirmUI.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/StartUp.h"
#include "game/shell/startup/StartupComponents.h"
#include "tests/backend/support/HttpsClient.h"
#include "tests/backend/support/LoopbackRelay.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/scenarios/support/ServerGame.h"
#include "tests/soak/support/SoakBudget.h"
#include "tools/sim/Bot.h"

namespace game {
namespace {

const int64_t kStartMs = eng::HeadlessDef{}.wallUtcMs;  // Where a new run's clock starts.
constexpr double kStepRealSec = 90;                     // A step that takes longer is stuck.
constexpr int kLevelFrameLimit = 60 * 60 * 7;           // Past every stage's limit.
constexpr long kFlatKb = 48 * 1024;                     // As the battle soak allows.
constexpr int kShopItem = 3001;
constexpr int64_t kPaceEveryMs = 5000;  // Game time between moves of the server's clock.

using test::ResidentKb;
using test::SoakMinutes;

// Rewarded videos that play to their end at once.
class InstantVideos final : public SDKCoreBase {
public:
    std::string PlatformName() const override { return "test"; }
    void StartRecord() override {}
    void WatchVideo(const std::string& /*type*/, BoolCallback close, VideoErrorCallback /*error*/,
                    bool /*rewardVideo*/) override {
        close(true);
    }
};

bool Active(const eng::Component* c) {
    return c != nullptr && c->GetGameObject()->ActiveInHierarchy();
}

class ServerSoak : public game::test::ServerGame {
protected:
    ServerSoak() : ServerGame("brightlake-soak") {}

    void SetUp() override {
        UsePlayer("game");
        // The stage rule is off so that the player starts where endless mode is open; the rest
        // are the shipped rules, pacing of videos included.
        std::ofstream(dataDir_ / "rules.json") << R"({"play": {"stageRule": false}})";
        ASSERT_NO_FATAL_FAILURE(StartServer(kStartMs));
        auto relay = srv::test::LoopbackRelay::Start((dataDir_ / "relay-tls").string(), server_->Url(""),
                                                     server_->CaFile());
        ASSERT_TRUE(relay.has_value()) << relay.error().message;
        relay_ = std::move(*relay);
        eng::Settings::Set("serverBaseUrl", relay_->Url("/"));
        eng::Settings::Set("caFile", relay_->CaFile());
    }
    void TearDown() override {
        ServerGame::TearDown();
        relay_.reset();
    }

    // ---- the processes --------------------------------------------------------------------------
    void StartServer(int64_t clockMs) {
        server_.reset();
        auto server =
            srv::test::ServerProcess::Start({.dataDir = (dataDir_ / "server").string(),
                                             .args = {"--test-clock-ms", std::to_string(clockMs),
                                                      "--rules-file", (dataDir_ / "rules.json").string()}});
        ASSERT_TRUE(server.has_value()) << server.error().message;
        server_ = std::move(*server);
        if (relay_) {
            relay_->SetUpstream(server_->Url(""), server_->CaFile());
        }
        clockClient_ = std::make_unique<srv::test::HttpsClient>(server_->CaFile());
    }
    // Until the winners' window has met it; a game restart does not empty the disk.
    void FillTheDisk() {
        eng::SetFileWriteFault([](const std::string&) { return ENOSPC; });
    }
    void InstallForRun() override {
        SDKManager::ResetProcessState(std::make_unique<InstantVideos>());
        if (diskFull_) {
            FillTheDisk();
        }
        // The server's clock follows the game's within a few seconds, inside a step as between.
        app_->Loop().AddHook(eng::FramePhase::EndOfFrame, [this] {
            gameMs_ = GameNowMs();
            if (gameMs_ - pacedMs_ >= kPaceEveryMs) {
                KeepServerPace();
            }
        });
    }
    static bool OnMenu() {
        return Menu() != nullptr && LoadingUI::Current() == nullptr && !GlobalData::InBattle &&
               eng::SceneLoader::ActiveSceneName() == "main";
    }
    static int64_t GameNowMs() { return eng::WallClock::NowUtcMs(); }
    // Game time since the start, "mm:ss", for the log.
    static std::string At() {
        const int64_t s = (GameNowMs() - kStartMs) / 1000;
        return fmt::format("{:02}:{:02}", s / 60, s % 60);
    }
    // The server's clock goes to the game's (it only moves forward; a restart starts it there).
    void KeepServerPace() {
        pacedMs_ = GameNowMs();
        srv::test::HttpsReply reply =
            clockClient_->Post(server_->Url("/test/clock?ms=" + std::to_string(pacedMs_)));
        EXPECT_EQ(reply.status, 200) << reply.body << reply.error;
    }
    // Frames until the condition holds (the network is real, so the bound is real time). As a
    // player would, every half second it answers what stands in the way: a failed request's
    // retry dialog is retried, new toys are tapped away, and `next` (if given) names the button
    // the player taps now.
    bool StepUntil(const std::function<bool()>& condition, double maxRealSec = kStepRealSec,
                   const std::function<const eng::Component*()>& next = {}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSec);
        for (int frame = 1; std::chrono::steady_clock::now() < deadline; ++frame) {
            if (condition()) {
                return true;
            }
            if (frame % 30 == 0) {
                const eng::Component* button = next ? next() : nullptr;
                if (auto* retry = Window<ConfirmUI>(eUIType::ConfirmUI);
                    retry != nullptr && Active(retry->continueBtn.Get())) {
                    button = retry->continueBtn.Get();
                    ++retries_;
                }
                if (Window<UnlockToy>(eUIType::UnlockToy) != nullptr) {
                    app_->Tap({eng::Screen::Width() / 2.0f, eng::Screen::Height() / 2.0f});
                } else if (Active(button)) {
                    app_->Tap(button->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
                }
            }
            app_->StepFrames(1);
        }
        return condition();
    }
    // The windows on screen, for a step that stuck.
    static std::string OpenWindows() {
        std::string names;
        for (int i = 0; i < kUITypeCount; ++i) {
            if (UIManager::instance()->GetShowInstance(static_cast<eUIType>(i)) != nullptr) {
                names +=
                    std::string(names.empty() ? "" : ", ") + std::string(ToString(static_cast<eUIType>(i)));
            }
        }
        return "windows: " + (names.empty() ? std::string("none") : names) + "; scene " +
               eng::SceneLoader::ActiveSceneName();
    }
    void Tap(const eng::Component* c) {
        ASSERT_TRUE(Active(c)) << (c != nullptr ? c->GetGameObject()->Name() : "none");
        app_->Tap(c->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    }
    void Say(const std::string& line) {
        std::printf("[soak] %s %s\n", At().c_str(), line.c_str());
        std::fflush(stdout);
    }

    // ---- the faults -------------------------------------------------------------------------------
    void InjectNextFault() {
        const int kind = faults_ % 5;
        ++faults_;
        switch (kind) {
            case 0: {
                const int code = server_->SignalAndWait(SIGKILL);
                ASSERT_NO_FATAL_FAILURE(StartServer(GameNowMs()));
                Fault(fmt::format("server killed (exit {}) and restarted on its data", code));
                break;
            }
            case 1:
                relay_->DropReplies("/", 2);
                Fault("the next 2 replies are lost after the server acted");
                break;
            case 2:
                relay_->DelayReplies("/", 3, 2.5);
                Fault("the next 3 replies come 2.5 s late");
                break;
            case 3:
                diskFull_ = true;
                FillTheDisk();
                Fault("the disk is full (ENOSPC) for the next winners' window");
                break;
            case 4:
                ASSERT_NO_FATAL_FAILURE(RestartGame());
                Fault("the game restarted on its store");
                break;
        }
    }
    void Fault(const std::string& what) {
        faultLog_.push_back(At() + " " + what);
        Say("fault: " + what);
    }
    // The next run starts where the last one's clock stood.
    void RestartGame() {
        StopGame();
        ASSERT_NO_FATAL_FAILURE(StartGame(gameMs_));
        ASSERT_TRUE(StepUntil(OnMenu)) << "a returning player comes to the menu\n" << server_->Stderr();
        app_->StepSeconds(1);
    }

    // ---- the steps --------------------------------------------------------------------------------
    // From wherever a level or run ended, the way a player goes home: the summary's return, the
    // revival offer's return, the endless settlement's return once it is settled; new toys are
    // tapped away. True once on the menu.
    bool GoHome() {
        return StepUntil(OnMenu, kStepRealSec, []() -> const eng::Component* {
            if (auto* fail = Window<SettleFailUI>(eUIType::SettleFailUI)) {
                return fail->returnButton.Get();
            }
            if (auto* end = Window<SettleFailEndUI>(eUIType::SettleFailEndUI)) {
                return end->returnBtn.Get();
            }
            if (auto* won = Window<SettleNormalUI>(eUIType::SettleNormalUI)) {
                return won->returnBtn.Get();
            }
            if (auto* run = Window<SettleEndlessUI>(eUIType::SettleEndlessUI);
                run != nullptr && run->finished) {
                return run->returnBtn.Get();
            }
            return nullptr;
        });
    }
    // The bot plays the level on screen to its end.
    bool PlayOut(uint32_t seed) {
        sim::Bot bot({.strength = sim::BotStrength::Greedy, .seed = seed});
        const int start = BattleReplay::BattleFrame();
        while (GlobalData::InBattle && BattleReplay::BattleFrame() - start < kLevelFrameLimit) {
            bot.Step(*app_);
        }
        return !GlobalData::InBattle;
    }

    void PlayLevel(uint32_t seed) {
        const int stage = PlayerData::Stage();
        const int coins = PlayerData::Coin();
        BattleReplay::ForceSeed(seed);
        ASSERT_NO_FATAL_FAILURE(Tap(Menu()->startGameButton.Get()));
        ASSERT_TRUE(StepUntil([] { return GlobalData::InBattle && BattleHelper::battleUI.Get() != nullptr; }))
            << "STUCK: level " << stage << " was not dealt; " << OpenWindows();
        ASSERT_TRUE(PlayOut(seed)) << "STUCK: level " << stage << " has no result";
        const bool win = BattleReplay::Last().win;
        const int gold = GlobalData::battleInfo ? GlobalData::battleInfo->Gold() : 0;
        ASSERT_TRUE(GoHome()) << "STUCK: level " << stage << " does not lead home; " << OpenWindows() << "\n"
                              << server_->Stderr();
        expectedStage_ = win ? stage + 1 : stage;
        // A report whose reply was lost stays pending in the store and goes with the next request.
        EXPECT_EQ(PlayerData::Stage(), expectedStage_) << "the client's stage, pending or not";
        if (!StepUntil([] { return HttpAdapter::PendingStage() == 0; }, 20)) {
            Say(fmt::format("level {} pending: it goes with the next request", HttpAdapter::PendingStage()));
            ASSERT_NO_FATAL_FAILURE(Refresh());
            ASSERT_TRUE(StepUntil([] { return HttpAdapter::PendingStage() == 0; }))
                << "the stage report never reached the server\n"
                << server_->Stderr();
        }
        EXPECT_EQ(PlayerData::Stage(), expectedStage_) << "the client's stage";
        EXPECT_GE(PlayerData::Coin(), coins + (win ? gold : 0)) << "a level's gold is kept";
        Say(fmt::format("level {} seed {}: {}, gold {} -> {}", stage, seed, win ? "won" : "lost", coins,
                        PlayerData::Coin()));
        ++levels_;
        wins_ += win ? 1 : 0;
    }

    void PlayEndless(uint32_t seed) {
        const int coins = PlayerData::Coin();
        app_->StepSeconds(1);  // The menu's guide to endless mode takes the same tap.
        ASSERT_NO_FATAL_FAILURE(Tap(Menu()->EndlessBtn.Get()));
        auto start = [] { return Window<BattleEndlessStartUI>(eUIType::BattleEndlessStartUI); };
        // A free start while the server's allowance lasts, then one after a video, then none
        // until tomorrow (its tip says so and the player closes the window).
        ASSERT_TRUE(StepUntil([&] {
            return start() != nullptr &&
                   (Active(start()->startBtn.Get()) || Active(start()->startWatchBtn.Get()) ||
                    Active(start()->tipMes.Get()));
        })) << "STUCK: the endless start; "
            << OpenWindows() << "\n"
            << server_->Stderr();
        if (Active(start()->tipMes.Get())) {
            app_->StepSeconds(0.5f);
            ASSERT_TRUE(StepUntil([&] { return start() == nullptr && OnMenu(); }, kStepRealSec,
                                  [&]() -> const eng::Component* {
                                      return start() != nullptr ? start()->closeBtn.Get() : nullptr;
                                  }))
                << "STUCK: the endless start does not close; " << OpenWindows();
            Say("endless: no run left today");
            return;
        }
        app_->StepSeconds(0.5f);  // The pop-in.
        BattleReplay::ForceSeed(seed);
        const bool free = Active(start()->startBtn.Get());
        ASSERT_NO_FATAL_FAILURE(Tap(free ? start()->startBtn.Get() : start()->startWatchBtn.Get()));
        ASSERT_TRUE(StepUntil([] {
            return UIManager::instance()->GetShowInstance(eUIType::BattleEndlessUI) != nullptr &&
                   GlobalData::InBattle;
        })) << "STUCK: the endless run was not dealt";
        // Two waves played well; from the third the player stops and each wave's clock runs out,
        // until a wave brings more toys than the table takes.
        auto* run = dynamic_cast<EndlessBattle*>(GlobalData::battleInfo.get());
        ASSERT_NE(run, nullptr);
        sim::Bot bot({.strength = sim::BotStrength::Greedy, .seed = seed});
        const int first = BattleReplay::BattleFrame();
        while (GlobalData::InBattle && BattleReplay::BattleFrame() - first < kLevelFrameLimit) {
            if (run->wave < 3) {
                bot.Step(*app_);
                continue;
            }
            if (!run->creating && run->clock.time > 0.1f) {
                run->clock.time = 0.05f;
            }
            app_->StepFrames(1);
        }
        ASSERT_FALSE(GlobalData::InBattle) << "STUCK: the endless run has no end";
        const int wave = run->wave;
        ASSERT_TRUE(GoHome()) << "STUCK: the endless run does not lead home; " << OpenWindows() << "\n"
                              << server_->Stderr();
        EXPECT_GE(PlayerData::Coin(), coins) << "an endless run takes no gold";
        Say(fmt::format("endless seed {} ({} start): wave {}", seed, free ? "free" : "video", wave));
        ++runs_;
    }

    void SignIn() {
        const float before = PlayerData::serverData()->redPacketMoney;
        ASSERT_NO_FATAL_FAILURE(Tap(Menu()->SignInButton.Get()));
        ASSERT_TRUE(StepUntil([] { return Window<SignInUI>(eUIType::SingInUI) != nullptr; }))
            << "STUCK: sign-in";
        app_->StepSeconds(0.5f);
        SignInUI* week = Window<SignInUI>(eUIType::SingInUI);
        if (week->signInButton->interactable) {
            ASSERT_NO_FATAL_FAILURE(Tap(week->signInButton.Get()));
            ASSERT_TRUE(StepUntil([] { return PlayerData::serverData()->hasSignInToday; }))
                << "STUCK: the sign-in is not paid; " << OpenWindows() << "\n"
                << server_->Stderr();
        }
        app_->StepSeconds(1);
        UIManager::instance()->Close(eUIType::GainMoneyUI);
        ASSERT_TRUE(StepUntil([] { return Window<SignInUI>(eUIType::SingInUI) == nullptr; }, kStepRealSec,
                              []() -> const eng::Component* {
                                  auto* w = Window<SignInUI>(eUIType::SingInUI);
                                  return w != nullptr ? w->closeButton.Get() : nullptr;
                              }))
            << "STUCK: the sign-in window does not close; " << OpenWindows();
        Say(fmt::format("signed in: {:.2f} -> {:.2f} yuan", before,
                        PlayerData::serverData()->redPacketMoney));
        ++menus_;
    }

    void BuyInTheShop() {
        PlayerData::AddCoin(0);
        const int coins = PlayerData::Coin();
        const int price = Configs::item().at(kShopItem).buyGold;
        ASSERT_NO_FATAL_FAILURE(Tap(Menu()->ShopButton.Get()));
        ASSERT_TRUE(StepUntil([] { return Window<ShopUI>(eUIType::ShopUI) != nullptr; }))
            << "STUCK: the shop";
        app_->StepSeconds(0.5f);
        ShopUI* shop = Window<ShopUI>(eUIType::ShopUI);
        ShopItem* row = nullptr;
        for (ShopItem* r : shop->itemContent->GetGameObject()->GetComponentsInChildren<ShopItem>()) {
            row = r->data.relativeId == kShopItem ? r : row;
        }
        ASSERT_NE(row, nullptr);
        const bool affordable = coins >= price;
        ASSERT_NO_FATAL_FAILURE(Tap(row->buyButton.Get()));
        app_->StepFrames(2);
        if (affordable) {
            ++items_[kShopItem];
        }
        EXPECT_EQ(PlayerData::Coin(), affordable ? coins - price : coins) << "the shop takes its price once";
        app_->StepSeconds(1);
        ASSERT_TRUE(StepUntil([] { return Window<ShopUI>(eUIType::ShopUI) == nullptr; }, kStepRealSec,
                              []() -> const eng::Component* {
                                  auto* w = Window<ShopUI>(eUIType::ShopUI);
                                  return w != nullptr ? w->close.Get() : nullptr;
                              }))
            << "STUCK: the shop does not close; " << OpenWindows();
        Say(fmt::format("shop: {} for {} gold: {}", kShopItem, price, affordable ? "bought" : "too dear"));
        ++menus_;
    }

    // The daily reward's winners, opened directly (the cash windows are closed for this player):
    // ten winners with pictures the cache has not seen, which every row shows whatever the disk says.
    void OpenWinners() {
        const std::string pics = LoadImageManager::instance().GetLocalPath();
        std::vector<DailyRankData> winners;
        for (int i = 0; i < DailyRewardRankUI::kRows; ++i) {
            const std::string source = fmt::format("{}/src-{}-{}.png", pics, winnersOpened_, i);
            std::filesystem::copy_file(dataDir_ / "icon.png", source);
            winners.push_back({.RankNo = i + 1,
                               .UserName = fmt::format("w{}", i),
                               .icon = "file://" + source,
                               .time = GameNowMs() - i * 1000});
        }
        PlayerData::SetDailyRewardDatas(winners);
        eng::LogCapture log(false);
        auto* rank = UIManager::instance()->Show<DailyRewardRankUI>(eUIType::DailyRewardRankUI);
        ASSERT_NE(rank, nullptr);
        auto shown = [] {
            auto* w = Window<DailyRewardRankUI>(eUIType::DailyRewardRankUI);
            int icons = 0;
            for (int i = 0; w != nullptr && i < w->content->ChildCount(); ++i) {
                auto* row = w->content->GetChild(i)->GetGameObject()->GetComponent<DailyRankItem>();
                icons += row != nullptr && row->icon.Get() != nullptr && row->icon->sprite &&
                                 Active(row->icon.Get())
                             ? 1
                             : 0;
            }
            return icons == DailyRewardRankUI::kRows;
        };
        ASSERT_TRUE(StepUntil(shown, 30)) << "STUCK: the winners' pictures do not show";
        int cached = 0;
        for (const auto& entry : std::filesystem::directory_iterator(pics)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(name.ends_with(".part")) << "a short file stayed: " << name;
            cached += name.starts_with("src-") ? 0 : 1;
        }
        if (diskFull_) {
            EXPECT_TRUE(log.Contains("No space left on device")) << "the full disk is said";
            EXPECT_EQ(cached, cachedBefore_) << "nothing cached on a full disk";
            diskFull_ = false;
            eng::SetFileWriteFault({});
        } else {
            EXPECT_EQ(cached, cachedBefore_ + DailyRewardRankUI::kRows) << "each new picture is cached";
        }
        cachedBefore_ = cached;
        app_->StepSeconds(0.5f);
        ASSERT_NO_FATAL_FAILURE(Tap(rank->CloseButton.Get()));
        ASSERT_TRUE(
            StepUntil([] { return Window<DailyRewardRankUI>(eUIType::DailyRewardRankUI) == nullptr; }));
        Say(fmt::format("winners' window: {} pictures shown, {} cache files", DailyRewardRankUI::kRows,
                        cached));
        ++winnersOpened_;
        ++menus_;
    }

    // ---- what must not be lost --------------------------------------------------------------------
    // The server's stored stage and every ledger account: its rows add up to its last balance, and
    // the client's record says the same.
    void CheckNothingLost() {
        EXPECT_EQ(PlayerData::Stage(), expectedStage_) << "the client's stage";
        for (const auto& [id, count] : items_) {
            EXPECT_EQ(ItemsManager::GetItemNum(id), count) << "item " << id;
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open_v2((dataDir_ / "server" / "brightlake.db").c_str(), &db, SQLITE_OPEN_READONLY,
                                  nullptr),
                  SQLITE_OK);
        const std::string id = PlayerData::serverData()->_id;
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, "SELECT json_extract(record, '$.data.stage') FROM players WHERE id = ?1", -1,
                           &q, nullptr);
        sqlite3_bind_text(q, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW) << sqlite3_errmsg(db);
        EXPECT_EQ(sqlite3_column_int(q, 0), expectedStage_) << "the server's stage";
        sqlite3_finalize(q);
        std::map<std::string, std::pair<int64_t, int64_t>> accounts;  // Kind: (sum, last balance).
        sqlite3_prepare_v2(db,
                           "SELECT kind, amount, balance_after FROM ledger WHERE player_id = ?1 ORDER BY seq",
                           -1, &q, nullptr);
        sqlite3_bind_text(q, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(q) == SQLITE_ROW) {
            auto& [sum, last] = accounts[reinterpret_cast<const char*>(sqlite3_column_text(q, 0))];
            sum += sqlite3_column_int64(q, 1);
            last = sqlite3_column_int64(q, 2);
        }
        sqlite3_finalize(q);
        sqlite3_close_v2(db);
        for (const auto& [kind, account] : accounts) {
            EXPECT_EQ(account.first, account.second) << kind << ": the rows do not add up to the balance";
        }
        const auto fen = [](float yuan) { return static_cast<int64_t>(std::llround(yuan * 100.0)); };
        EXPECT_EQ(fen(PlayerData::serverData()->redPacketMoney), accounts["redPacketMoney"].second);
        EXPECT_EQ(fen(PlayerData::serverData()->tixianTotal), accounts["tixianTotal"].second);
        balances_ = accounts;
    }
    // The client's record fresh from the server; a lost reply is asked again, as a player
    // would open the menu again.
    void Refresh() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            auto state = std::make_shared<int>(0);  // 1: answered, 2: failed. Outlives a late reply.
            HttpAdapter::instance().Login([state](const std::string&) { *state = 1; },
                                          [state](const std::string&) { *state = 2; }, 3);
            ASSERT_TRUE(StepUntil([state] { return *state != 0; })) << "STUCK: the record\n"
                                                                    << server_->Stderr();
            if (*state == 1) {
                return;
            }
        }
        FAIL() << "the record cannot be read\n" << server_->Stderr();
    }

    std::unique_ptr<srv::test::LoopbackRelay> relay_;
    std::unique_ptr<srv::test::HttpsClient> clockClient_;
    std::vector<std::string> faultLog_;
    std::map<int, int> items_;
    std::map<std::string, std::pair<int64_t, int64_t>> balances_;
    int faults_ = 0, levels_ = 0, wins_ = 0, runs_ = 0, menus_ = 0, winnersOpened_ = 0, cachedBefore_ = 0;
    int expectedStage_ = 0;
    int64_t gameMs_ = kStartMs;  // The game's clock at the end of the last frame.
    int64_t pacedMs_ = 0;        // The game time the server's clock was last moved to.
    int retries_ = 0;            // Retry dialogs the player answered.
    bool diskFull_ = false;
    eng::LogCapture quiet_;
};

TEST_F(ServerSoak, LevelsRunsAndTheMenuAgainstTheServerWithFaultsLoseNothingNeverStickAndNeverGrow) {
    {
        std::vector<uint8_t> pixels(16 * 16 * 4, 180);
        ASSERT_TRUE(eng::WritePng((dataDir_ / "icon.png").string(), 16, 16, pixels));
    }
    ASSERT_NO_FATAL_FAILURE(MakePlayer(GlobalData::openEndlessStage));
    expectedStage_ = GlobalData::openEndlessStage;
    ASSERT_NO_FATAL_FAILURE(RestartGame());
    for (int id : {kShopItem}) {
        items_[id] = ItemsManager::GetItemNum(id);
    }
    Say("a certified player on the menu, where endless mode opens");

    const int64_t budgetMs = static_cast<int64_t>(SoakMinutes() * 60 * 1000);
    const int64_t faultEveryMs = 20 * 1000;
    int64_t nextFaultMs = kStartMs + faultEveryMs;
    std::vector<std::pair<int64_t, long>> resident;  // (game ms, kB) after each step.
    for (int step = 0; GameNowMs() - kStartMs < budgetMs; ++step) {
        ASSERT_NO_FATAL_FAILURE(KeepServerPace());
        if (GameNowMs() >= nextFaultMs) {
            ASSERT_NO_FATAL_FAILURE(InjectNextFault());
            nextFaultMs = GameNowMs() + faultEveryMs;
        }
        const uint32_t seed = 7000 + static_cast<uint32_t>(step);
        // Endless first: at its opening level the menu's guide points at it and nowhere else.
        switch (step % 5) {
            case 0:
                ASSERT_NO_FATAL_FAILURE(PlayEndless(seed));
                break;
            case 1:
            case 3:
                ASSERT_NO_FATAL_FAILURE(PlayLevel(seed));
                break;
            case 2:
                ASSERT_NO_FATAL_FAILURE(OpenWinners());
                break;
            case 4:
                if (step == 4) {
                    ASSERT_NO_FATAL_FAILURE(SignIn());
                } else {
                    ASSERT_NO_FATAL_FAILURE(BuyInTheShop());
                }
                break;
        }
        ASSERT_NO_FATAL_FAILURE(CheckNothingLost());
        quiet_.Clear();  // Kept, the game's log lines of an hour would be the growth measured.
        resident.emplace_back(GameNowMs(), ResidentKb());
    }
    ASSERT_NO_FATAL_FAILURE(Refresh());
    ASSERT_NO_FATAL_FAILURE(CheckNothingLost());
    std::string accounts;
    for (const auto& [kind, account] : balances_) {
        accounts += fmt::format(" {} {} fen;", kind, account.second);
    }
    Say(fmt::format("{} levels ({} won), {} endless runs, {} menu steps, {} retry dialogs answered; ledger{}",
                    levels_, wins_, runs_, menus_, retries_, accounts));
    int lost = 0;
    const std::vector<srv::test::LoopbackRelay::Passed> passed = relay_->Requests();
    for (const auto& request : passed) {
        lost += request.dropped ? 1 : 0;
    }
    Say(fmt::format("the relay passed {} requests and lost {} replies", passed.size(), lost));
    std::string faults = faultLog_.empty() ? "none" : "";
    for (const std::string& f : faultLog_) {
        faults += "\n[soak]   " + f;
    }
    Say(fmt::format("faults injected ({}): {}", faultLog_.size(), faults));
    ASSERT_GE(resident.size(), 4u) << "enough steps to compare the halves";
    const auto& mid = resident[resident.size() / 2];
    const auto& end = resident.back();
    Say(fmt::format("resident {} kB at the half, {} kB at the end", mid.second, end.second));
    EXPECT_LE(end.second - mid.second, kFlatKb) << "the resident size over the second half";
}

}  // namespace
}  // namespace game
