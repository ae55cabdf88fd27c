// Screenshots of the settlement windows through the GL renderer off-screen, each over the level it
// settles, at phone size: the summary after a win (with its toy bonus row and the star bar
// counting), the revival offer's two faces (time up, slots full), the defeat screen and the reward
// list. PNGs go to <build>/artifacts/settle-*.png and reward.png for a person to look at; the
// checks make sure the panels, their buttons and their numbers are really drawn.
#include <string>

#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battlefront/GuideUI.h"
#include "game/battlefront/SettleFailEndUI.h"
#include "game/battlefront/SettleFailUI.h"
#include "game/battlefront/SettleNormalUI.h"
#include "game/shell/RewardUI.h"
#include "tests/render/support/BattleWindow.h"
#include "tests/render/support/Pixels.h"

namespace game::battle_test {
namespace {

using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;
using eng::test::RegionOf;

class SettleWindowsScreenshot : public BattleWindow {
protected:
    void SetUp() override { OpenInWindow(5); }
    SettleFailUI* LoseAndWaitForTheOffer() {
        app_.StepUntil([] { return Window<SettleFailUI>(eUIType::SettleFailUI) != nullptr; }, 300);
        app_.StepSeconds(0.5f);  // The pop-in; the countdown shows 3.
        return Window<SettleFailUI>(eUIType::SettleFailUI);
    }
    // A button's colour and its white label, counted in the frame.
    static void ExpectButton(const eng::CapturedImage& img, const eng::Component* button,
                             const char* colour) {
        ASSERT_NE(button, nullptr);
        const Region r = RegionOf(button);
        EXPECT_GT(CountNear(img, Hex(colour), 45, r), (r.x1 - r.x0) * (r.y1 - r.y0) / 4) << button->Name();
        EXPECT_GT(CountNear(img, eng::Color::White(), 40, r), 150) << button->Name() << "'s label";
    }
};

TEST_F(SettleWindowsScreenshot, TheSummaryAfterAWin) {
    PlayerData::SetMiracleData({{101, 0}, {102, 2}, {103, 3}, {104, 0}});
    PlayerData::SetStarNum(120);
    for (const std::string& kind : Kinds()) {
        PickKind(kind, 3);
        app_.StepFrames(20);
    }
    TapPastTheToyUnlock();  // Level 6 brings skill toys.
    ASSERT_TRUE(
        app_.StepUntil([] { return Window<SettleNormalUI>(eUIType::SettleNormalUI) != nullptr; }, 400));
    app_.StepSeconds(1.5f);  // The pop-in, and the bar on its way up.
    SettleNormalUI* summary = Window<SettleNormalUI>(eUIType::SettleNormalUI);
    const eng::CapturedImage img = Shoot("settle-normal.png");
    ExpectPanel(img, summary);
    ExpectButton(img, summary->continueBtn.Get(), "#FFBB2B");
    EXPECT_GT(CountNear(img, Hex("#FFC629"), 40, RegionOf(summary->goldAddText.Get())), 200) << "gold won";
    EXPECT_GT(CountNear(img, Hex("#FFE45C"), 40, RegionOf(summary->starAddText.Get())), 200) << "stars won";
    EXPECT_TRUE(summary->toyGold->GetGameObject()->ActiveInHierarchy());
    EXPECT_GT(CountNear(img, Hex("#FFD23C"), 50, RegionOf(summary->starProgress.Get())), 300)
        << "the bar's fill";
}

TEST_F(SettleWindowsScreenshot, TheSummarysGuideWhenEndlessModeOpens) {
    // Winning level 14 makes the player's level 15: the guide points at the return button over
    // the mask, with the endless explanation.
    PlayerData::serverData()->stage = 14;
    for (const std::string& kind : Kinds()) {
        PickKind(kind, 3);
        app_.StepFrames(20);
    }
    ASSERT_TRUE(app_.StepUntil([] { return Window<GuideUI>(eUIType::GuideUI) != nullptr; }, 400));
    app_.StepSeconds(1.0f);
    SettleNormalUI* summary = Window<SettleNormalUI>(eUIType::SettleNormalUI);
    ASSERT_NE(summary, nullptr);
    const eng::CapturedImage img = Shoot("settle-normal-guide.png");
    const Region hole = RegionOf(summary->returnBtn.Get());
    EXPECT_GT(CountNear(img, Hex("#9AA8BC"), 50, hole), (hole.x1 - hole.x0) * (hole.y1 - hole.y0) / 5)
        << "the return button shows through the hole";
    const Region ribbon = RegionOf(summary->titleBg.Get());
    EXPECT_LT(CountNear(img, Hex("#FFB43C"), 40, ribbon),
              (ribbon.x1 - ribbon.x0) * (ribbon.y1 - ribbon.y0) / 10)
        << "the rest of the summary lies under the mask";
}

TEST_F(SettleWindowsScreenshot, TheRevivalOfferWhenTimeIsUp) {
    B().clock.time = 0.05f;
    SettleFailUI* offer = LoseAndWaitForTheOffer();
    ASSERT_NE(offer, nullptr);
    const eng::CapturedImage img = Shoot("settle-fail-time.png");
    ExpectPanel(img, offer);
    ExpectButton(img, offer->continueButton.Get(), "#5FC441");
    ExpectButton(img, offer->restartButton.Get(), "#FFBB2B");
    EXPECT_TRUE(offer->failTimeEnd->GetGameObject()->ActiveInHierarchy());
    EXPECT_GT(CountNear(img, Hex("#FF3B30"), 40, RegionOf(offer->failTimeEnd.Get())), 300) << "时间到啦!";
    EXPECT_GT(CountNear(img, Hex("#FF9A1F"), 60, RegionOf(offer->progress.Get())), 800)
        << "the countdown ring";
}

TEST_F(SettleWindowsScreenshot, TheRevivalOfferWhenTheSlotsAreFull) {
    const auto kinds = Kinds();
    PickKind(kinds[0], 2);
    PickKind(kinds[1]);
    PickKind(kinds[2]);
    PickKind(kinds[3]);
    SettleFailUI* offer = LoseAndWaitForTheOffer();
    ASSERT_NE(offer, nullptr);
    const eng::CapturedImage img = Shoot("settle-fail-full.png");
    ExpectPanel(img, offer);
    EXPECT_TRUE(offer->failIsMax->GetGameObject()->ActiveInHierarchy());
    EXPECT_GT(CountNear(img, Hex("#F3D9A4"), 30, RegionOf(offer->failIsMax.Get())), 2000) << "the full slots";
}

TEST_F(SettleWindowsScreenshot, TheDefeatScreen) {
    B().clock.time = 0.05f;
    ASSERT_NE(LoseAndWaitForTheOffer(), nullptr);
    ASSERT_TRUE(
        app_.StepUntil([] { return Window<SettleFailEndUI>(eUIType::SettleFailEndUI) != nullptr; }, 400));
    app_.StepSeconds(0.5f);
    SettleFailEndUI* defeat = Window<SettleFailEndUI>(eUIType::SettleFailEndUI);
    const eng::CapturedImage img = Shoot("settle-fail-end.png");
    ExpectPanel(img, defeat);
    ExpectButton(img, defeat->restartBtn.Get(), "#FFBB2B");
    eng::Transform* toy = defeat->GetTransform()->Find("panel/sadToy");
    ASSERT_NE(toy, nullptr);
    EXPECT_GT(CountNear(img, Hex("#7FD3FF"), 50,
                        RegionOf(toy->GetGameObject()->GetComponent<eng::RectTransform>())),
              3000)
        << "the sad toy";
}

TEST_F(SettleWindowsScreenshot, TheRewardList) {
    GlobalData::InBattle = false;
    UIManager::instance()->ShowRewardUI({{4001, 3003}, {3001, 2}, {3004, 1}}, {}, true);
    app_.StepSeconds(0.5f);
    RewardUI* reward = Window<RewardUI>(eUIType::RewardUI);
    ASSERT_NE(reward, nullptr);
    const eng::CapturedImage img = Shoot("reward.png");
    ExpectPanel(img, reward);
    ExpectButton(img, reward->FetchButton.Get(), "#FFBB2B");
    ExpectButton(img, reward->AdsButton.Get(), "#5FC441");
    EXPECT_GT(CountNear(img, Hex("#FFC629"), 40, RegionOf(reward->content.Get())), 400)
        << "coins and amounts";
}

}  // namespace
}  // namespace game::battle_test
