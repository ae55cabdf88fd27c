// Tests for the endless entry window on its shipped template, headless: the start the server's
// allowance gives (free, by video, none), the own rank, the top three rows, the ranking asked of
// the server only when none is cached (limit 3) and the window closing with "网络连接错误" when the
// server cannot be reached, and the start setting endless mode.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/audio/Audio.h"
#include "engine/core/ProcessReset.h"
#include "engine/net/HttpClient.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battlefront/BattleComponents.h"
#include "game/battlefront/BattleEndlessStartUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneManager.h"
#include "tests/engine/net/LocalHttpServer.h"

namespace game {
namespace {

// Drives the endless entry window headless, with rankings placed in GlobalData, and reads the
// outcome from its buttons, labels and rows. The window draws while Open steps its frames, so each
// test sets or clears the cached ranking before it calls Open. SetUp gives a player at stage 15,
// with preferences in memory and a server address where nothing listens, so a window without a
// cached ranking ends in the network error. Messages shown to the player collect in said_.
// TearDown closes the windows before it clears the process-wide state they were built on.
class EndlessStart : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
        eng::RegisterEngineComponents();
        RegisterBattleComponents();
        Configs::Update();
        PlayerData::serverData() = protocol::RedPacketServerData{};
        PlayerData::serverData()->stage = 15;
        messages_ = EventCenter::ShowMessage.Subscribe([this](const std::string& m) { said_.push_back(m); });
        // A closed port on the loopback address makes a request fail without any outside network.
        UseServer("https://127.0.0.1:" + std::to_string(eng::test::LocalHttpServer::ClosedPort()) + "/");
    }
    void TearDown() override {
        // Requests are dropped first, then the windows close and get one frame to go away. The
        // process-wide reset and the closing of the preferences come last, because the windows
        // work on both.
        eng::HttpClient::Get().Reset();
        UIManager::instance()->CloseAll();
        app_.StepFrames(1);
        eng::ProcessReset::All();
        eng::PlayerPrefs::Close();
    }
    void UseServer(const std::string& base) { eng::Settings::Set("serverBaseUrl", base); }

    // Returns the window after its first draw. The pointer is not owned and may be null when the
    // window cannot be shown, which the allowance test checks before using it.
    BattleEndlessStartUI* Open() {
        auto* w = UIManager::instance()->Show<BattleEndlessStartUI>(eUIType::BattleEndlessStartUI);
        app_.StepFrames(2);  // Start.
        return w;
    }
    // The three rows are fixed, so tests vary just the allowance and the own rank. Rank 2 falls on
    // the second row, and rank 0 stands for a player outside the list.
    static RanksData Ranks(int trophyCount, int myrank) {
        RanksData r;
        r.datas = {{"甲", 300}, {"乙", 200}, {"丙", 100}};
        r.myrank = myrank;
        r.trophyCount = trophyCount;
        return r;
    }
    // A missing component counts as not active. A button the template lacks therefore fails a case
    // that expects it, but passes one that expects it hidden.
    static bool Active(const eng::Component* c) {
        return c != nullptr && c->GetGameObject()->ActiveInHierarchy();
    }
    static std::string RowText(const BattleEndlessStartUI* w, size_t row, const char* part) {
        eng::Transform* t = mFindChildRecursive(w->items[row].Get(), part);
        auto* text = t != nullptr ? t->GetGameObject()->GetComponentInChildren<eng::Text>(true) : nullptr;
        return text != nullptr ? text->text : "<none>";
    }

    eng::Headless app_;
    eng::Connection messages_;
    std::vector<std::string> said_;
};

// In each case exactly one of the three flags is true, in step with the trophyCount of 2, 1 or 0.
struct AllowanceCase {
    const char* name;
    int trophyCount;
    bool free, video, tip;
};

class TheStartAllowance : public EndlessStart, public ::testing::WithParamInterface<AllowanceCase> {};

TEST_P(TheStartAllowance, ShowsOnlyItsOwnStart) {
    GlobalData::SetRanks(Ranks(GetParam().trophyCount, 2));
    BattleEndlessStartUI* w = Open();
    ASSERT_NE(w, nullptr);
    // All three elements are checked in each case, so a start that should be hidden also fails the
    // test. With trophyCount 1, startWatchBtn must be active while startBtn and tipMes are not.
    EXPECT_EQ(Active(w->startBtn.Get()), GetParam().free);
    EXPECT_EQ(Active(w->startWatchBtn.Get()), GetParam().video);
    EXPECT_EQ(Active(w->tipMes.Get()), GetParam().tip);
}

// The case names become part of the test names, so googletest needs them unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(, TheStartAllowance,
                         ::testing::Values(AllowanceCase{"TwoStartsLeftStartFree", 2, true, false, false},
                                           AllowanceCase{"TheLastStartTakesAVideo", 1, false, true, false},
                                           AllowanceCase{"NoneLeftShowTheTip", 0, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndlessStart, ShowsTheTopThreeAndTheOwnRankOr100Plus) {
    GlobalData::SetRanks(Ranks(2, 2));
    BattleEndlessStartUI* w = Open();
    // An assertion and not an expectation, because RowText indexes the rows without a check.
    ASSERT_EQ(w->items.size(), 3u);
    EXPECT_EQ(RowText(w, 0, "name"), "甲");
    EXPECT_EQ(RowText(w, 2, "trophyNum"), "100");
    EXPECT_EQ(w->myRank->text, "2");
    EXPECT_TRUE(mFindChildRecursive(w->items[1].Get(), "ziji")->GetGameObject()->ActiveInHierarchy())
        << "the player's own row is marked";
    // Draws a second ranking into the same window: rank 0 has no number to show and becomes
    // "100+".
    w->Draw(Ranks(2, 0));
    EXPECT_EQ(w->myRank->text, "100+");
}

TEST_F(EndlessStart, AsksTheServerForThreeOnlyWhenNothingIsCached) {
    std::vector<std::string> sent;
    // The observer holds a reference to the local list, so it is removed before the assertions
    // below, which may leave the test early.
    eng::HttpClient::Get().SetSendObserver([&](const eng::HttpRequest& r) { sent.push_back(r.url); });
    GlobalData::SetRanks(Ranks(2, 2));
    BattleEndlessStartUI* cached = Open();
    EXPECT_TRUE(sent.empty()) << "the cached ranking is drawn";
    // The first window has to go, or the second Open could find it still there and not run a fresh
    // Start on the emptied cache.
    cached->DestroySelf();
    GlobalData::SetRanks(std::nullopt);
    Open();
    eng::HttpClient::Get().SetSendObserver({});
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].find("Brightlake_Get"), std::string::npos) << sent[0];
    EXPECT_NE(sent[0].find("limit=3"), std::string::npos) << sent[0];
}

TEST_F(EndlessStart, ClosesWithANetworkErrorWhenTheServerCannotBeReached) {
    // No ranking is set here, so opening the window asks the server at the closed port.
    Open();
    // The wait ends as soon as a message arrives; 900 frames is just the limit for a failure that
    // never gets reported.
    ASSERT_TRUE(app_.StepUntil([&] { return !said_.empty(); }, 900));
    EXPECT_EQ(said_.back(), "网络连接错误");
    // One more frame lets the closing finish before the manager is asked for the window.
    app_.StepFrames(1);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::BattleEndlessStartUI), nullptr);
}

TEST_F(EndlessStart, StartsAnEndlessBattle) {
    GlobalData::SetRanks(Ranks(2, 2));
    BattleEndlessStartUI* w = Open();
    // Called directly and not by a tap, so this covers what the start does and not whether the
    // button reaches it.
    w->StartGame();
    EXPECT_TRUE(PlayerData::IsEndless());
    ASSERT_NE(SceneManager::LastLoad(), nullptr) << "the battle scene is loading";
}

}  // namespace
}  // namespace game
