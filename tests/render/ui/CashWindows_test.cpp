// Screenshots of the cash windows through the GL renderer, opened directly with red packets on
// (the records the game takes in always clear redOpen): the win's packet closed
// (red_packet_closed.png) and opened with its amount (red_packet_open.png), the in-battle packet
// (battle_red_packet.png), the gain window (gain_money.png) and the withdrawal note
// (tixian_success.png), the star box (stars.png), the withdrawal window on its first ladder step
// (withdraw_first.png), a later step (withdraw_later.png) and a cash option (withdraw_cash.png),
// the QQ invitation (add_qq.png), and the flash window (flash.png) with its win (flash_win.png)
// and loss (flash_loss.png) panels, the daily reward (daily_reward.png) and its winners
// (daily_rank.png), the balance widget and the cash buttons of the menu (regular_red_packet.png),
// the grab's notice
// (qiang_ti.png) and the three rules pages the cash windows open (tips_changgui.png,
// tips_daily.png, tips_miaosha.png), in <build>/artifacts for a
// person to look at. The checks make sure the red envelope, its gold button, the amount and the windows'
// texts are really drawn.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/resources/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/cash/DailyRewardUI.h"
#include "game/cash/FlowMoneyHelper.h"
#include "game/cash/GainMoneyUI.h"
#include "game/cash/RedPacketRegularUI.h"
#include "game/cash/RedPacketUI.h"
#include "game/cash/StarsUI.h"
#include "game/cash/ZhengDianKaiQiangUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/TipsUI.h"
#include "game/shell/UIManager.h"
#include "tests/render/support/Pixels.h"
#include "tests/render/support/ShellWindow.h"

namespace game {
namespace {

using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;
using eng::test::RegionOf;

// Each test writes its numbers into the shared server record, opens a window through UIManager,
// runs the frame loop, then shoots and counts pixels near a colour inside one widget's region. The
// thresholds are absolute pixel counts or a share of the panel's area, so resizing or recolouring
// a widget can fail a test whose logic still holds.
class CashWindowsScreenshot : public test::ShellWindow {
protected:
    void SetUp() override {
        // The base SetUp comes first because it replaces the server record with an empty one, so a
        // redOpen set earlier would be lost. The macro leaves SetUp when the base records a fatal
        // failure, such as a screen that didn't open.
        ASSERT_NO_FATAL_FAILURE(ShellWindow::SetUp());
        PlayerData::serverData()->redOpen = true;
        // This blue (74, 155, 240) is well outside the tolerances of the colours counted below, so
        // bare background never adds to a count.
        AddMainCamera("#4A9BF0");
    }
};

TEST_F(CashWindowsScreenshot, TheWinsPacketClosedAndOpened) {
    auto* packet = UIManager::instance()->Show<NormalRedPacketUI>(eUIType::NormalRedPacketUI);
    ASSERT_NE(packet, nullptr);
    app_.StepSeconds(0.6f);
    eng::CapturedImage img = screen_.Shoot("red_packet_closed.png");
    const Region panel = RegionOf(packet->GetTransform()->Find("panel")->GetGameObject());
    // With a tolerance of 40, #E53A30 (229, 58, 48) accepts red from 189 up, green 18 to 98 and
    // blue 8 to 88. At least a quarter of the panel must fall in that range, so shading on the
    // envelope is allowed for.
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 40, panel), eng::test::Area(panel) / 4) << "the red envelope";
    EXPECT_GT(CountNear(img, Hex("#F5C060"), 60, RegionOf(packet->OpenButton.Get())), 8000)
        << "the gold button";

    // Opened as a paid packet leaves it: the picture gone, the amount on the label.
    packet->wxGo.Get()->SetActive(false);
    // The opened state is set by hand on the live window, so this shot needs no answer from a
    // server.
    FlowMoneyHelper* money = packet->flowMoney.Get();
    money->GetGameObject()->SetActive(true);
    money->SetContent("0.35");
    // The button has to go before the amount is counted: its gold #F5C060 differs from #FFE27A by
    // only 10, 34 and 26, all inside the tolerance of 40, so button pixels within the label's
    // region would pass for the amount.
    packet->OpenButton.Get()->GetGameObject()->SetActive(false);
    app_.StepFrames(2);
    img = screen_.Shoot("red_packet_open.png");
    EXPECT_GT(CountNear(img, Hex("#FFE27A"), 40, RegionOf(money)), 1500) << "the gold amount";
}

TEST_F(CashWindowsScreenshot, TheInBattlePacketTheGainAndTheWithdrawalNote) {
    ASSERT_NE(UIManager::instance()->Show(eUIType::BattleRedPacketUI), nullptr);
    app_.StepSeconds(0.6f);
    eng::CapturedImage img = screen_.Shoot("battle_red_packet.png");
    // The window is held here only as shown, with no typed pointer to a part, so a fixed region is
    // used: 550 by 800 pixels, 440000 in all, of which a little over a ninth must be red. Its y
    // runs from the bottom of the screen.
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 40, {100, 300, 650, 1100}), 50000) << "the red envelope";
    // The gain window is checked with the same red as this envelope, so the envelope has to be off
    // the screen before the next shot.
    UIManager::instance()->CloseAll();
    app_.StepSeconds(0.6f);

    UIManager::ShowGainMoneyUI(0.35f);
    app_.StepSeconds(0.6f);
    // The static call hands back no window here, so it is looked up by type. The cast gives null
    // both when nothing is open and when the open window is of another class, and the assertion
    // below stops on either.
    auto* gain = dynamic_cast<GainMoneyUI*>(UIManager::instance()->GetShowInstance(eUIType::GainMoneyUI));
    ASSERT_NE(gain, nullptr);
    img = screen_.Shoot("gain_money.png");
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 40, RegionOf(gain->money.Get())), 1000) << "the red 0.35Y";
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 40, RegionOf(gain->changgui.Get())), 3000)
        << "the packet picture";
    UIManager::instance()->CloseAll();
    app_.StepSeconds(0.6f);

    UIBase* note = UIManager::instance()->Show(eUIType::TiXianSuccessUI);
    ASSERT_NE(note, nullptr);
    app_.StepSeconds(0.6f);
    img = screen_.Shoot("tixian_success.png");
    // Parts are found by path under the window. A missing part records its own failure and yields
    // an empty region, whose count of 0 fails this check too.
    EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 40, RegionOf(note, "panel/note")), 500) << "the note's text";
    EXPECT_GT(CountNear(img, Hex("#5FC441"), 60, RegionOf(note, "panel/tick")), 2000) << "the green tick";
}

TEST_F(CashWindowsScreenshot, TheStarBoxWithItsCountdown) {
    PlayerData::serverData()->starMoney = 1.25f;
    // The end time is a string of UTC milliseconds, set 2 days and 3723 seconds ahead, which is 2
    // days, 1 hour, 2 minutes and 3 seconds. It is taken from the clock at run time, so the
    // countdown has time left whenever the test runs.
    PlayerData::serverData()->starFinishDate =
        std::to_string(eng::WallClock::NowUtcMs() + 2 * 86400'000LL + 3'723'000);
    PlayerData::SetStarNum(7);
    auto* stars = UIManager::instance()->Show<StarsUI>(eUIType::StarsUI);
    ASSERT_NE(stars, nullptr);
    app_.StepSeconds(0.6f);
    eng::CapturedImage img = screen_.Shoot("stars.png");
    EXPECT_GT(CountNear(img, Hex("#B35C00"), 50, RegionOf(stars->activityTime.Get())), 200)
        << "the countdown";
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 50, RegionOf(stars->goldAmout.Get())), 200)
        << "the star balance";
}

TEST_F(CashWindowsScreenshot, TheWithdrawalWindowOnEachKindOfOption) {
    // Six steps worth 0.3, 1, 2, 3, 4 and 5, with stage targets 10 to 60 and sign-in targets 2 to
    // 12. Made-up values keep the expected marks independent of the shipped tables.
    Configs::Table<Configs::redPacketItem> ladder;
    for (int level = 1; level <= 6; ++level) {
        ladder[level] = {level,    level == 1 ? 0.3f : static_cast<float>(level - 1), 10 * level, 0, 0,
                         2 * level};
    }
    Configs::SetRedPacket(std::move(ladder));
    // Three cash options of 5, 10 and 20. They follow the six ladder steps in the window's list,
    // so the first of them is tixians[6].
    Configs::SetRedPacketGlobal({{1, {1, 5}}, {2, {2, 10}}, {3, {3, 20}}});
    auto& d = *PlayerData::serverData();
    // The player is on step 1, whose targets are stage 10 and 2 sign-in days: stage 11 earns the
    // done mark, while 1 day leaves the go-to mark showing.
    d.regularLevel = 1, d.stage = 11, d.signInDays = 1, d.redPacketMoney = 0.25f;
    d.adTimesToday = 1, d.adTimesTodayTask = 3, d.adTimesTotal = 4, d.adTimesTotalTask = 10;
    auto* w = UIManager::instance()->Show<RedPacketRegularUI>(eUIType::RedPacketRegularUI);
    ASSERT_NE(w, nullptr);
    app_.StepSeconds(0.6f);
    eng::CapturedImage img = screen_.Shoot("withdraw_first.png");
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 50, RegionOf(w->totalMoney.Get())), 300) << "the balance";
    EXPECT_GT(CountNear(img, Hex("#FFC23C"), 60, RegionOf(w->tixians[0].Get())), 3000) << "the selected step";
    EXPECT_GT(CountNear(img, Hex("#3FAE2A"), 40, RegionOf(w->stageButton.doneMark.Get())), 800)
        << "stage reached";
    EXPECT_GT(CountNear(img, Hex("#FF6A1F"), 40, RegionOf(w->signInButton.gotoMark.Get())), 800)
        << "sign-in not reached";
    EXPECT_GT(CountNear(img, Hex("#FFA31A"), 60, RegionOf(w->ChuangGuanTXButton.Get())), 8000) << "withdraw";

    // Index 1 is the second step, beyond the player's regularLevel of 1, so the window must hide
    // the withdraw button and show a note instead. The button is checked by its active flag, the
    // note by its pixels.
    w->tixians[1].Get()->button.Get()->Click();
    app_.StepFrames(2);
    img = screen_.Shoot("withdraw_later.png");
    EXPECT_FALSE(w->ChuangGuanTXButton.Get()->GetGameObject()->ActiveSelf());
    EXPECT_GT(CountNear(img, Hex("#9AA8BC"), 40, RegionOf(w->part4.Get())), 300) << "the later-step note";

    w->tixians[6].Get()->button.Get()->Click();
    app_.StepFrames(2);
    img = screen_.Shoot("withdraw_cash.png");
    // The balance of 0.25 fills only 5% of the bar towards 5, hence the low threshold of 100
    // pixels.
    EXPECT_GT(CountNear(img, Hex("#FF8A1F"), 60, RegionOf(w->qiangTiButtonNo.fill.Get())), 100)
        << "0.25 of 5";
    UIManager::instance()->CloseAll();
    app_.StepSeconds(0.6f);

    UIBase* qq = UIManager::instance()->Show(eUIType::AddQQUI);
    ASSERT_NE(qq, nullptr);
    app_.StepSeconds(0.6f);
    img = screen_.Shoot("add_qq.png");
    EXPECT_GT(CountNear(img, Hex("#FFA31A"), 60, RegionOf(qq, "panel/OK")), 8000) << "the join button";
    // Loads the tables again, as SetUp does, so the made-up ladder and cash options don't outlast
    // the test.
    Configs::Update();
}

TEST_F(CashWindowsScreenshot, TheFlashWindowAndItsResultPanels) {
    PlayerData::serverData()->lxSignInDays = 3;
    // Stamping the registration with the current hour and selecting 2 is what makes the second
    // packet show its registered mark, checked below.
    PlayerData::SetMiaoShaHour(static_cast<int>(CurrentHourStamp()));
    PlayerData::SetMiaoShaSelected(2);
    auto* w = UIManager::instance()->Show<ZhengDianKaiQiangUI>(eUIType::ZhengDianKaiQiangUI);
    ASSERT_NE(w, nullptr);
    app_.StepSeconds(0.6f);
    eng::CapturedImage img = screen_.Shoot("flash.png");
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 40, RegionOf(w->red1Comp.Get())), 10000) << "the first packet";
    EXPECT_GT(CountNear(img, Hex("#3FAE2A"), 40, RegionOf(w->red2Comp.Get()->baoming.Get())), 800)
        << "registered";
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 50, RegionOf(w->leftTime.Get())), 200) << "the countdown";
    EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 60, RegionOf(w, "panel/listBox")), 500) << "the list's lines";

    w->tixianIndex = 2;
    // The result panels are driven directly, with tixianIndex set first, so neither depends on a
    // real draw or on the server.
    w->ShowMiaoShaSuccess(true);
    app_.StepFrames(2);
    img = screen_.Shoot("flash_win.png");
    EXPECT_GT(CountNear(img, Hex("#FFA31A"), 60, RegionOf(w->TiXianButton.Get())), 8000)
        << "withdraw by video";
    w->ShowMiaoShaSuccess(false);
    // The win panel is still up from the call above and is hidden by hand. Its button is counted
    // with the same orange and threshold as the close button, so leaving it up could let the wrong
    // button satisfy the check.
    w->miaoShaSuccess.Get()->SetActive(false);
    app_.StepFrames(2);
    img = screen_.Shoot("flash_loss.png");
    EXPECT_GT(CountNear(img, Hex("#FFA31A"), 60, RegionOf(w->CloseFailButton.Get())), 8000)
        << "the close button";
    // The pool is static and outlives the window, so it is emptied to keep its entries from
    // reaching later tests.
    MiaoShaData::pool().clear();
}

TEST_F(CashWindowsScreenshot, TheDailyRewardAndItsWinners) {
    auto& d = *PlayerData::serverData();
    d.dailyExp = 22000, d.dailyTiXianAds = 7;
    // Six records make six items. The first asks for 500 and the rest for 1200, and the checks
    // expect the first to be complete and the second only part filled.
    d.dailyRewardDatas = {{1, {1, 500}},  {2, {2, 1200}}, {3, {3, 1200}},
                          {4, {4, 1200}}, {5, {5, 1200}}, {6, {6, 1200}}};
    auto* w = UIManager::instance()->Show<DailyRewardUI>(eUIType::DailyRewardUI);
    ASSERT_NE(w, nullptr);
    app_.StepSeconds(0.7f);
    eng::CapturedImage img = screen_.Shoot("daily_reward.png");
    // Fatal, because the lines below index the first two items.
    ASSERT_EQ(w->dailyRewardItems.size(), 6u);
    EXPECT_GT(CountNear(img, Hex("#FFA31A"), 60, RegionOf(w->dailyRewardItems[0].Get()->DaBiao.Get())), 3000)
        << "the full reward's button";
    EXPECT_GT(CountNear(img, Hex("#FF8A1F"), 60, RegionOf(w->dailyRewardItems[1].Get()->ProImage.Get())), 300)
        << "a part-filled bar";
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 50, RegionOf(w->level.Get())), 200) << "the level";

    // Opened through its button instead of Show, so the click handler is covered as well.
    w->rewardRank.Get()->Click();
    app_.StepSeconds(0.6f);
    auto* rank =
        dynamic_cast<DailyRewardRankUI*>(UIManager::instance()->GetShowInstance(eUIType::DailyRewardRankUI));
    ASSERT_NE(rank, nullptr);
    img = screen_.Shoot("daily_rank.png");
    EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 60, RegionOf(rank->content.Get())), 3000)
        << "the winners' names";
}

TEST_F(CashWindowsScreenshot, TheBalanceWidget) {
    // A single step of 0.3 against a balance of 0.1 leaves 0.2 missing, which is the figure the
    // label must give below.
    Configs::SetRedPacket({{1, {1, 0.3f, 10, 0, 0, 1}}});
    auto& d = *PlayerData::serverData();
    d.regularLevel = 1, d.stage = 4, d.redPacketMoney = 0.1f;
    auto tmpl = eng::LoadTemplate("ui/RegularRedPacket");
    ASSERT_TRUE(tmpl) << tmpl.error().message;
    // The first star unwraps the load result and the second the template it holds. The widget
    // isn't a window, so it is placed straight under the UI's content root.
    auto made = eng::Instantiate(**tmpl, UIManager::instance()->contentRoot.Get());
    ASSERT_TRUE(made) << made.error().message;
    auto* widget = (*made)->GetComponent<RegularRedPacket>();
    ASSERT_NE(widget, nullptr);
    // The button group is drawn in the same shot and counted with the same red as the widget, so
    // it is shifted 300 units down from its anchor.
    auto suitTmpl = eng::LoadTemplate("ui/RedPackageSuit");
    ASSERT_TRUE(suitTmpl) << suitTmpl.error().message;
    auto suit = eng::Instantiate(**suitTmpl, UIManager::instance()->contentRoot.Get());
    ASSERT_TRUE(suit) << suit.error().message;
    (*suit)->GetComponent<eng::RectTransform>()->anchoredPosition = {0, -300};
    app_.StepSeconds(0.5f);
    eng::CapturedImage img = screen_.Shoot("regular_red_packet.png");
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 40, RegionOf(widget->OpenButton.Get())), 4000) << "the packet";
    EXPECT_EQ(widget->nLevel.Get()->text, "还差0.2元可提现");
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 40,
                        RegionOf((*suit)->GetComponent<RedPackageSuit>()->ZhengDianButton.Get())),
              4000)
        << "the cash buttons";
    Configs::Update();
}

TEST_F(CashWindowsScreenshot, TheGrabNoticeAndTheThreeRulesPages) {
    UIBase* notice = UIManager::instance()->Show(eUIType::RedPacketQiangTiUI);
    ASSERT_NE(notice, nullptr);
    app_.StepSeconds(0.6f);
    eng::CapturedImage img = screen_.Shoot("qiang_ti.png");
    EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 40, RegionOf(notice, "panel/note")), 500) << "the notice's text";
    UIManager::instance()->CloseAll();
    app_.StepSeconds(0.6f);
    struct Page {
        eTipsType type;
        const char* file;
    };
    // The three pages share one window, and SetData after Show picks which is visible. Closing it
    // after each pass makes the next one start from a newly shown window.
    for (const Page& p :
         {Page{eTipsType::ChangGui, "tips_changgui.png"}, Page{eTipsType::DailyReward, "tips_daily.png"},
          Page{eTipsType::MiaoSha, "tips_miaosha.png"}}) {
        auto* tips = UIManager::instance()->Show<TipsUI>(eUIType::TipsUI);
        ASSERT_NE(tips, nullptr);
        tips->SetData(p.type);
        app_.StepSeconds(0.6f);
        screen_.Shoot(p.file);
        // The last branch takes any other type, so a page added to the list needs its own branch
        // here or it would be checked against zhengdianmiaosha.
        eng::GameObject* page = p.type == eTipsType::ChangGui      ? tips->changgui.Get()
                                : p.type == eTipsType::DailyReward ? tips->meirijiangli.Get()
                                                                   : tips->zhengdianmiaosha.Get();
        ASSERT_NE(page, nullptr);
        // Only the active flag is tested; the picture itself is left for a person to judge.
        EXPECT_TRUE(page->ActiveSelf()) << p.file;
        UIManager::instance()->CloseAll();
        app_.StepSeconds(0.6f);
    }
}

}  // namespace
}  // namespace game
