// Screenshots of the endless mode's windows through the GL renderer off-screen, at phone size, over
// a real run: the endless screen with each of its tips, the pause window, the entry window in its
// three states, the settlement while its trophies fly and at its end, the ranking reward and the
// ranking both ways. PNGs go to <build>/artifacts/endless-*.png for a person to look at; the checks
// make sure the panels, the gauge and the numbers are really drawn.
#include <memory>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battle/EndlessBattle.h"
#include "game/battlefront/BattleEndlessStartUI.h"
#include "game/battlefront/BattleEndlessUI.h"
#include "game/battlefront/EndlessRewardUI.h"
#include "game/battlefront/PauseEndlessUI.h"
#include "game/battlefront/RankUI.h"
#include "game/battlefront/RichRankUI.h"
#include "game/battlefront/SettleEndlessUI.h"
#include "game/shell/ConfirmUI.h"
#include "tests/render/support/BattleWindow.h"
#include "tests/render/support/Pixels.h"

namespace game::battle_test {
namespace {

using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;
using eng::test::RegionOf;

// Each test starts inside an endless battle that SetUp has already opened with its screen, so a
// test only changes battle or player data, opens or refreshes one window, steps the app until the
// animation has settled, and then checks the captured frame.
class EndlessWindowsScreenshot : public BattleWindow {
protected:
    void SetUp() override { OpenInWindow(15, 5, eUIType::BattleEndlessUI); }
    // E and Screen cast by reference, so a battle or screen of another type throws std::bad_cast
    // at once and the tests need no null checks.
    EndlessBattle& E() { return dynamic_cast<EndlessBattle&>(B()); }
    BattleEndlessUI& Screen() { return dynamic_cast<BattleEndlessUI&>(*ui_.Get()); }
    // A null component counts as hidden, and so does one whose own flag is on but whose parent is
    // switched off.
    static bool Shown(const eng::Component* c) {
        return c != nullptr && c->GetGameObject()->ActiveInHierarchy();
    }
};

TEST_F(EndlessWindowsScreenshot, TheEndlessScreenWithEachTip) {
    // Only the cap changes between the cases; the test leaves the toys in the battle alone. The
    // same load therefore reads as safe against 24, as a warning against 11 and as over against 5.
    // The last field is the index into tipSprites.
    const struct {
        const char* name;
        int maxToy;
        size_t tip;
    } cases[] = {{"safe", 24, 0}, {"warning", 11, 1}, {"over", 5, 2}};
    for (const auto& c : cases) {
        E().endlessCfg.maxToy = c.maxToy;
        Screen().UpdateUI(false);
        app_.StepFrames(1);
        const eng::CapturedImage img = Shoot(fmt::format("endless-screen-{}.png", c.name));
        EXPECT_EQ(Screen().tipImg->sprite, Screen().tipSprites[c.tip]) << c.name;
        const Region gauge = RegionOf(Screen().progress.Get());
        // The number after the colour is the tolerance and the last one a minimum of matching
        // pixels, so smoothed glyph edges don't break the check.
        EXPECT_GT(CountNear(img, eng::Color::White(), 40, RegionOf(Screen().progressText.Get())), 100)
            << "the count on the gauge";
        // The fill is measured in the safe case only, against the colour the gauge itself holds
        // rather than a fixed one.
        if (c.tip == 0) {
            EXPECT_GT(CountNear(img, Screen().progress->color, 40, gauge), 500) << "the gauge's fill";
        }
    }
}

TEST_F(EndlessWindowsScreenshot, ThePauseWindow) {
    // These are set before the click so that the window opens on them. Two special toys give the
    // "+4" checked below, two trophies each.
    E().earned.specialToyNum = 2;
    E().comboMaxNum = 7;
    Screen().PauseButtonClicked();
    app_.StepSeconds(0.5f);
    auto* pause = Window<PauseEndlessUI>(eUIType::PauseEndlessUI);
    ASSERT_NE(pause, nullptr);
    const eng::CapturedImage img = Shoot("endless-pause.png");
    ExpectPanel(img, pause);
    EXPECT_GT(CountNear(img, Hex("#FFC629"), 40, RegionOf(pause->addTrophys[0].Get())), 80) << "+4";
}

TEST_F(EndlessWindowsScreenshot, TheEntryWindowInItsThreeStates) {
    // The trophy count picks what the window offers: 2 the start button, 1 the watch button, 0 the
    // message. The three checks together prove that exactly one of them shows.
    for (int count : {2, 1, 0}) {
        RanksData r;
        r.datas = {{"小熊", 900}, {"阿花", 640}, {"豆豆", 320}};
        r.myrank = count == 2 ? 2 : 0;
        r.trophyCount = count;
        GlobalData::SetRanks(r);
        auto* w = UIManager::instance()->Show<BattleEndlessStartUI>(eUIType::BattleEndlessStartUI);
        ASSERT_NE(w, nullptr);
        app_.StepSeconds(0.5f);
        const eng::CapturedImage img = Shoot(fmt::format("endless-start-{}.png", count));
        ExpectPanel(img, w);
        EXPECT_EQ(Shown(w->startBtn.Get()), count == 2);
        EXPECT_EQ(Shown(w->startWatchBtn.Get()), count == 1);
        EXPECT_EQ(Shown(w->tipMes.Get()), count == 0);
        EXPECT_GT(CountNear(img, Hex("#FFB81C"), 60, RegionOf(w->items[0].Get())), 300) << "the gold medal";
        // Each pass closes its window and steps a frame, so the next Show starts from the new
        // ranks and not over the old window.
        w->DestroySelf();
        app_.StepFrames(1);
    }
}

TEST_F(EndlessWindowsScreenshot, TheSettlementWhileItsTrophiesFlyAndAtItsEnd) {
    E().earned.specialToyNum = 30;  // 60 trophies, in steps of 3.
    E().comboRewardNum = 1;
    E().comboMaxNum = 16;
    RanksData r;
    r.trophy = 420;
    GlobalData::SetRanks(r);
    GlobalData::InBattle = false;
    auto* w = UIManager::instance()->Show<SettleEndlessUI>(eUIType::SettleEndlessUI);
    ASSERT_NE(w, nullptr);
    // Two frames give the failed update time to raise its dialog; the test goes on if none
    // appears.
    app_.StepFrames(2);
    if (auto* confirm = Window<ConfirmUI>(eUIType::ConfirmUI)) {
        confirm->DestroySelf();  // The update of this test's server fails; the answer comes here.
    }
    w->OnUpdated(R"({"datas":[],"myrank":5,"trophy":500})");
    // This stops partway through the flight, which the check on finished confirms. A change to the
    // animation's timing may need another value here.
    app_.StepSeconds(2.2f);
    const eng::CapturedImage mid = Shoot("endless-settle-mid.png");
    ExpectPanel(mid, w);
    EXPECT_FALSE(w->finished);
    // The limit makes an animation that never ends fail the test instead of hanging it. The two
    // frames after it let the final text be drawn.
    ASSERT_TRUE(app_.StepUntil([&] { return w->finished; }, 3000));
    app_.StepFrames(2);
    const eng::CapturedImage end = Shoot("endless-settle-end.png");
    ExpectPanel(end, w);
    // The expected total is the 420 set above plus the window's own gain, not the 500 in the
    // reply.
    EXPECT_EQ(w->trophyTexts[4]->text, fmt::format("+{}", 420 + w->addtrophy));
    EXPECT_GT(CountNear(end, Hex("#FFC629"), 40, RegionOf(w->trophyTexts[4].Get())), 100) << "the new total";
}

TEST_F(EndlessWindowsScreenshot, TheRankingReward) {
    auto* w = UIManager::instance()->Show<EndlessRewardUI>(eUIType::EndlessRewardUI);
    ASSERT_NE(w, nullptr);
    w->SetRank(3, nullptr, {});
    app_.StepSeconds(0.5f);
    const eng::CapturedImage img = Shoot("endless-reward.png");
    ExpectPanel(img, w);
    EXPECT_GT(CountNear(img, Hex("#FFE45C"), 40, RegionOf(w->starNum.Get())), 100) << "the stars";
}

TEST_F(EndlessWindowsScreenshot, TheRankingBothWays) {
    auto* w = UIManager::instance()->Show<RankUI>(eUIType::RankUI);
    ASSERT_NE(w, nullptr);
    std::string datas;
    for (int i = 0; i < 12; ++i) {
        // Doubled braces are fmt's escape for literal ones, and the first entry gets no comma.
        // Scores fall by 130 a row, so the fourth has 2000 - 390 = 1610, which agrees with myrank
        // 4 and trophy 1610 in the reply below.
        datas += fmt::format("{}{{\"name\":\"玩家{}\",\"trophy\":{}}}", i ? "," : "", i + 1, 2000 - 130 * i);
    }
    w->OnRanks(fmt::format(R"({{"datas":[{}],"myrank":4,"secondFlush":90061,"trophy":1610}})", datas));
    app_.StepSeconds(0.6f);
    const eng::CapturedImage scores = Shoot("endless-rank-score.png");
    ExpectPanel(scores, w);
    EXPECT_GT(CountNear(scores, Hex("#FFB81C"), 60, RegionOf(w->rows[0].Get())), 300) << "the gold medal";
    w->ChangeShow();
    app_.StepFrames(1);
    const eng::CapturedImage rewards = Shoot("endless-rank-reward.png");
    ExpectPanel(rewards, w);
    // After the switch to rewards the button offers the way back, "show scores".
    EXPECT_EQ(w->changeText->text, "显示分数");
}

TEST_F(EndlessWindowsScreenshot, TheWealthRanking) {
    // The server data may still be empty here, and the next statement dereferences it; data
    // already present is kept.
    if (!PlayerData::serverData()) {
        PlayerData::serverData() = protocol::RedPacketServerData{};
    }
    PlayerData::serverData()->tixianTotal = 3.5f;
    auto* w = UIManager::instance()->Show<RichRankUI>(eUIType::RichRankUI);
    ASSERT_NE(w, nullptr);
    std::string list;
    for (int i = 0; i < 12; ++i) {
        // Money falls from 300 to 41.5 and the stage from 80 to 36, so the list arrives in ranking
        // order although every rankNo is 0.
        list += fmt::format(R"({}{{"_id":"","rankNo":0,"name":"玩家{}","money":{},"stage":{}}})",
                            i ? "," : "", i + 1, 300.0 - 23.5 * i, 80 - 4 * i);
    }
    // The reply is a bare JSON array, handed over directly in place of a server's answer once the
    // window is open.
    RichRankDataManager::OnReply("[" + list + "]");
    app_.StepSeconds(0.6f);
    const eng::CapturedImage img = Shoot("rich-rank.png");
    ExpectPanel(img, w);
    // This must stop the test on failure, since rows[0] is read next.
    ASSERT_EQ(w->rows.size(), 12u);
    EXPECT_GT(CountNear(img, Hex("#FFB81C"), 60, RegionOf(w->rows[0].Get())), 300) << "the gold medal";
    EXPECT_GT(CountNear(img, Hex("#E8432E"), 40, RegionOf(w->myself.Get())), 80) << "the player's money";
}

}  // namespace
}  // namespace game::battle_test
