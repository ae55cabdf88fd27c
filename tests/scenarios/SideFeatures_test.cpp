// The menu's side features headless, as a player meets them against the real local server: the
// offline earnings of two hours away collected on the next start, the daily task of three level
// starts collected and cleared a day later, and an item bought in the shop that the next level's
// button counts and the player uses.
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
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/net/HttpClient.h"
#include "engine/resources/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBase.h"
#include "game/battlefront/BattleUI.h"
#include "game/battlefront/MainUI.h"
#include "game/battlefront/PauseUI.h"
#include "game/features/DailyTaskUI.h"
#include "game/features/OfflineManager.h"
#include "game/features/OfflineUI.h"
#include "game/features/ShopItem.h"
#include "game/features/ShopUI.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/StartUp.h"
#include "game/shell/startup/StartupComponents.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/scenarios/support/ServerGame.h"

namespace game {
namespace {

// Each test makes a player on a local server process, then starts the game again at a later wall
// time and taps through the real windows, comparing what they show with PlayerData and
// ItemsManager. The fixture holds the server, so progress can carry from one run of the game to
// the next. This start time is the zero point for both sides: the server's test clock is set to
// it, and the game's later starts are given as offsets from it. Amounts are compared with balances
// and rates read during the run, not with fixed totals.
constexpr int64_t kStartMs = eng::HeadlessDef{}.wallUtcMs;  // 2027-01-01 08:00 China time.
constexpr int64_t kHourMs = 3600'000;

// A player made on the real server in a first run; each test restarts the game on the same store
// at a wall-clock time of its choice.
class SideFeaturesScenario : public game::test::ServerGame {
protected:
    SideFeaturesScenario() : ServerGame("brightlake-side") {}
    void SetUp() override {
        UsePlayer("game");
        const std::filesystem::path rules = dataDir_ / "rules.json";
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the server process is told to read it.
        std::ofstream(rules) << R"({"play": {"stageRule": false}})";
        auto server = srv::test::ServerProcess::Start(
            {.dataDir = (dataDir_ / "server").string(),
             .args = {"--test-clock-ms", std::to_string(kStartMs), "--rules-file", rules.string()}});
        ASSERT_TRUE(server.has_value()) << server.error().message;
        // Moved into the fixture so that the process outlives SetUp and the same server answers
        // every run of the game within one test.
        server_ = std::move(*server);
        // The address and certificate file come from the running server, so they can only be set
        // after it has started, and must be set before a test starts the game against it.
        eng::Settings::Set("serverBaseUrl", server_->Url("/"));
        eng::Settings::Set("caFile", server_->CaFile());
    }

    // Back again at wallMs, on the menu.
    void ReturnToMenu(int64_t wallMs) {
        // A fatal assertion only returns from the function it stands in, so callers wrap this
        // helper in ASSERT_NO_FATAL_FAILURE too; otherwise a test would go on without a menu.
        ASSERT_NO_FATAL_FAILURE(StartGame(wallMs));
        // Both conditions count: the menu can be looked up while the loading window is still
        // there, and the tests tap only once that is gone.
        ASSERT_TRUE(StepUntil([] { return Menu() != nullptr && LoadingUI::Current() == nullptr; }))
            << eng::SceneLoader::ActiveSceneName() << "\n"
            << server_->Stderr();
        app_->StepSeconds(1);
    }
    // Returns whatever Window finds half a second after the tap, which may be null, so each caller
    // asserts on the result before using it.
    template <typename T>
    T* TapOpen(const eng::Component* button, eUIType type) {
        Tap(button);
        app_->StepSeconds(0.5f);
        return Window<T>(type);
    }
    // From the menu into a level and, from its pause dialog, home again.
    void PlayAndGoHome() {
        Tap(Menu()->startGameButton.Get());
        ASSERT_TRUE(StepUntil([] { return GlobalData::InBattle; })) << "the level is dealt";
        auto* battle = Window<BattleUI>(eUIType::BattleUI);
        ASSERT_NE(battle, nullptr);
        Tap(battle->PauseButton.Get());
        app_->StepSeconds(0.5f);
        auto* pause = Window<PauseUI>(eUIType::PauseUI);
        ASSERT_NE(pause, nullptr);
        Tap(pause->HomeButton.Get());
        // Waiting for the menu lets the next round, or the test itself, use Menu() without a null
        // check.
        ASSERT_TRUE(StepUntil([] { return Menu() != nullptr; }));
        app_->StepSeconds(1);
    }

    eng::LogCapture quiet_;
};

TEST_F(SideFeaturesScenario, TwoHoursAwayTheOfflineWindowShowsThemAndThePlayerCollects) {
    ASSERT_NO_FATAL_FAILURE(MakePlayer(5));
    ASSERT_NO_FATAL_FAILURE(ReturnToMenu(kStartMs + 2 * kHourMs));
    const int coins = PlayerData::Coin();
    auto* offline = TapOpen<OfflineUI>(Menu()->OfflineButton.Get(), eUIType::OfflineUI);
    ASSERT_NE(offline, nullptr);
    const int rate = OfflineManager::instance()->earningPerMin;
    // With a rate of zero the window would show "+0" before and after collecting, and the checks
    // below would prove nothing.
    ASSERT_GT(rate, 0);
    EXPECT_EQ(offline->totalTime->text, "02:00:00") << "two hours, the shipped cap";
    // Two hours are 120 minutes: at a rate of 3 a minute, for example, the text is "+360" and the
    // balance later grows by 360.
    EXPECT_EQ(offline->normalGainGold->text, "+" + std::to_string(120 * rate));
    ASSERT_TRUE(offline->normalFetch->interactable);
    Tap(offline->normalFetch.Get());
    app_->StepSeconds(1.2f);
    EXPECT_EQ(PlayerData::Coin(), coins + 120 * rate);
    EXPECT_EQ(offline->normalGainGold->text, "+0");
    EXPECT_FALSE(offline->normalFetch->interactable);
}

TEST_F(SideFeaturesScenario, ThreeLevelStartsPayTheDailyTaskAndADayLaterItIsReset) {
    ASSERT_NO_FATAL_FAILURE(MakePlayer(5));
    ASSERT_NO_FATAL_FAILURE(ReturnToMenu(kStartMs + kHourMs));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_NO_FATAL_FAILURE(PlayAndGoHome());
    }
    // Read after the three levels, so that any coins gained or spent in them stay out of the
    // comparison with the task's reward.
    const int coins = PlayerData::Coin();
    auto* tasks = TapOpen<DailyTaskUI>(Menu()->TaskButton.Get(), eUIType::TaskUI);
    ASSERT_NE(tasks, nullptr);
    TaskItem* levels = tasks->items.at(1).Get();
    EXPECT_EQ(levels->progress->text, "3/3");
    Tap(levels->ItemButton.Get());
    app_->StepFrames(2);
    EXPECT_EQ(PlayerData::Coin(), coins + levels->data.number);
    EXPECT_TRUE(levels->fetched->GetGameObject()->ActiveSelf());
    StopGame();

    // More than a day since the game last ran: the daily tasks start again.
    ASSERT_NO_FATAL_FAILURE(ReturnToMenu(kStartMs + 27 * kHourMs));
    // The earlier window and row belonged to the run that was stopped, so both pointers are
    // fetched again from the new one.
    tasks = TapOpen<DailyTaskUI>(Menu()->TaskButton.Get(), eUIType::TaskUI);
    ASSERT_NE(tasks, nullptr);
    levels = tasks->items.at(1).Get();
    EXPECT_EQ(levels->progress->text, "0/3");
    EXPECT_TRUE(levels->progress->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(levels->fetched->GetGameObject()->ActiveSelf());
}

TEST_F(SideFeaturesScenario, AnItemBoughtInTheShopIsCountedOnTheLevelsButtonAndUsed) {
    ASSERT_NO_FATAL_FAILURE(MakePlayer(5));
    ASSERT_NO_FATAL_FAILURE(ReturnToMenu(kStartMs + kHourMs));
    // A known balance makes the check after the purchase exact: the price from the item table is
    // taken from 1000.
    PlayerData::SetCoin(1000);
    // The starting count is read, not assumed to be zero, and the later checks are relative to it.
    const int owned = ItemsManager::GetItemNum(3001);
    auto* shop = TapOpen<ShopUI>(Menu()->ShopButton.Get(), eUIType::ShopUI);
    ASSERT_NE(shop, nullptr);
    ShopItem* row = nullptr;
    // Rows are matched by item id, so the test does not depend on the shop's order; row stays null
    // if no row sells the item.
    for (ShopItem* r : shop->itemContent->GetGameObject()->GetComponentsInChildren<ShopItem>()) {
        row = r->data.relativeId == 3001 ? r : row;
    }
    ASSERT_NE(row, nullptr);
    Tap(row->buyButton.Get());
    app_->StepFrames(2);
    EXPECT_EQ(ItemsManager::GetItemNum(3001), owned + 1);
    EXPECT_EQ(PlayerData::Coin(), 1000 - Configs::item().at(3001).buyGold);
    Tap(shop->close.Get());
    app_->StepSeconds(0.5f);

    Tap(Menu()->startGameButton.Get());
    ASSERT_TRUE(StepUntil([] { return GlobalData::InBattle; })) << "the level is dealt";
    auto* battle = Window<BattleUI>(eUIType::BattleUI);
    ASSERT_NE(battle, nullptr);
    const std::vector<int>& ids = battle->battleData->items.UseItemsID;
    const auto at = std::find(ids.begin(), ids.end(), 3001);
    ASSERT_NE(at, ids.end()) << "the level offers the item";
    // One index links three things: the item's place in UseItemsID, its count text in btnTexts,
    // and its button, whose name counts from one, so index 0 is "btn1".
    const size_t index = static_cast<size_t>(at - ids.begin());
    eng::Text* count = battle->btnTexts.at(index).Get();
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->text, std::to_string(owned + 1));

    eng::Transform* button = battle->GetTransform()->Find("bottom/root/btn" + std::to_string(index + 1));
    ASSERT_NE(button, nullptr);
    Tap(button->GetGameObject()->GetComponent<eng::Button>());
    app_->StepSeconds(1.0f);
    EXPECT_EQ(ItemsManager::GetItemNum(3001), owned) << "used";
    // A count of zero is shown as empty text, not "0". Starting with none, the button reads "1"
    // after the purchase and "" after use; starting with two, it reads "3" and then "2".
    EXPECT_EQ(count->text, owned > 0 ? std::to_string(owned) : "");
}

}  // namespace
}  // namespace game
