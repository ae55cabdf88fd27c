// The settlement windows on a real level headless: the summary's payment (toy bonuses, stars,
// gold counted in, the share reward paid once, the share window at x10, the guides), the way from
// a win to the summary (red packets off, the toy-unlock rule at the last levels), the revival
// offer (its faces, the slot note, the countdown and how a video holds it, what a revival gives),
// the defeat screen after a second loss, the reward list, and the two red packets (the win's packet
// with its free first opening, a refused video, the three ways of giving it up; the in-battle
// packet holding the clock).
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Screen.h"
#include "engine/app/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battlefront/GuideUI.h"
#include "game/battlefront/SettleFailEndUI.h"
#include "game/battlefront/SettleFailUI.h"
#include "game/battlefront/SettleNormalUI.h"
#include "game/cash/FlowMoneyHelper.h"
#include "game/cash/RedPacketUI.h"
#include "game/shell/RewardUI.h"
#include "game/shell/startup/SceneManager.h"
#include "tests/game/battle/support/BattleFixture.h"

namespace game::battle_test {
namespace {

using ::testing::ElementsAre;

// The platform as the settlement meets it: sharing on or off, every share succeeding, and videos
// that end when the test says so (or at once, watched).
class SettleSdk final : public SDKCoreBase {
public:
    // Play installs a new adapter each time, so a test changes these switches after Play, through
    // sdk_.
    bool share = false;
    bool holdVideos = false;
    // Calls are logged in order with their arguments, so a test can compare the whole sequence or
    // look for one entry.
    std::vector<std::string> calls;
    // Close callbacks of videos still playing, oldest first; FinishVideo ends the one at the
    // front.
    std::vector<BoolCallback> pendingVideos;

    std::string PlatformName() const override { return "test"; }
    void StartRecord() override {}
    void StopRecord(bool win) override { calls.push_back(fmt::format("StopRecord({})", win)); }
    bool SupportShare() const override { return share; }
    void ShareRecord(std::function<void()> success, std::function<void(const std::string&)> /*failed*/,
                     std::function<void()> /*cancelled*/) override {
        // Success runs inside this call and the other two callbacks are dropped, so a share's
        // reward is already paid when the tap that started it returns.
        calls.push_back("ShareRecord");
        if (success) {
            success();
        }
    }
    void WatchVideo(const std::string& type, BoolCallback close, VideoErrorCallback /*error*/,
                    bool /*rewardVideo*/) override {
        // The type is part of the entry, which lets a test tell the revival's video, "Continue",
        // from the reward list's, "reward".
        calls.push_back("WatchVideo(" + type + ")");
        if (holdVideos) {
            pendingVideos.push_back(std::move(close));
        } else if (close) {
            close(true);
        }
    }
    // The result handed to the close callback: false plays an interstitial that was not watched.
    bool interstitialShown = true;
    void CreateInterstitialAd(BoolCallback close) override {
        calls.push_back("CreateInterstitialAd");
        if (close) {
            close(interstitialShown);
        }
    }
    void FinishVideo(bool watched) {
        ASSERT_FALSE(pendingVideos.empty()) << "no video is playing";
        // The callback is moved out and its entry erased before it runs, because it may start
        // another video, and that would push onto the same vector.
        BoolCallback close = std::move(pendingVideos.front());
        pendingVideos.erase(pendingVideos.begin());
        close(watched);
    }
};

// The shipped tables with a few cells changed, served as "Configs/base" for one test.
class ConfigEdit {
public:
    ConfigEdit() {
        eng::Result<std::string> text = eng::Resources::LoadText("Configs/base");
        // If the tables cannot be read the text stays empty, and the first Row call then fails
        // because it finds no key.
        text_ = text ? *text : "";
    }
    ~ConfigEdit() {
        // The override is removed first, so that the update that follows no longer finds the
        // edited text in force for later tests.
        eng::Resources::UnregisterText("Configs/base");
        Configs::Update();
    }
    // Replaces the whole row whose line starts with `key` + "&".
    void Row(const std::string& key, const std::string& line) {
        // The leading line break and the trailing "&" make the match exact: "113" finds neither
        // "2113&" nor "1134&". The very first line of the text has no line break before it and so
        // cannot be replaced.
        const size_t at = text_.find("\n" + key + "&");
        ASSERT_NE(at, std::string::npos) << key;
        const size_t end = text_.find('\n', at + 1);
        // The replacement starts after the line break and stops before the next one, so both stay.
        // On a last row without a line break, end is npos and replace clips the length to the end
        // of the text.
        text_.replace(at + 1, end - at - 1, line);
        // The whole edited text is registered again on each call, so several Row calls on one
        // object add up.
        eng::Resources::RegisterText("Configs/base", text_);
        Configs::Update();
    }

private:
    std::string text_;
};

// A test starts with Play and then either opens a window directly, as OpenSummary does, or reaches
// it through the battle with WinByPicking or LoseByTimeOut. The direct way checks a window by
// itself, the other also the steps that lead to it.
class Settlement : public BattleFixture {
protected:
    void SetUp() override {
        // Requests fail at once instead of leaving the machine.
        savedBaseUrl_ = eng::Settings::GetString("serverBaseUrl");
        eng::Settings::Set("serverBaseUrl", "test://brightlake/");
    }
    void TearDown() override {
        // Requests still open are dropped first, before the server address is put back.
        eng::HttpClient::Get().Reset();
        eng::Settings::Set("serverBaseUrl", savedBaseUrl_);
        BattleFixture::TearDown();
    }

    // A level of `stage` in play, with the settlement's platform adapter.
    void Play(int stage, int restoreCount = 5) {
        // The adapter is replaced only after the level is open, so calls made while opening are
        // not in its log. That lets a test demand that StopRecord(true) is the only entry.
        ASSERT_NO_FATAL_FAILURE(Open(stage, restoreCount));
        auto sdk = std::make_unique<SettleSdk>();
        // The raw pointer is taken before ownership moves to SDKManager. A test that installs
        // another adapter later must not use sdk_ from then on.
        sdk_ = sdk.get();
        SDKManager::ResetProcessState(std::move(sdk));
    }

    template <typename T>
    static T* Window(eUIType type) {
        // Gives null both when no window of the type is open and when the open one is of another
        // class, so callers can use it as a check for being open.
        return dynamic_cast<T*>(UIManager::instance()->GetShowInstance(type));
    }
    // The summary as a win opens it, the player's level already raised to `level`.
    SettleNormalUI* OpenSummary(int level) {
        // This stands in for the end of the battle: the flag and the player's level are set by
        // hand to what the summary expects to find. No packet or toy unlock comes in between.
        GlobalData::InBattle = false;
        PlayerData::serverData()->stage = level;
        auto* summary = UIManager::instance()->Show<SettleNormalUI>(eUIType::SettleNormalUI);
        app_.StepFrames(1);  // Start.
        return summary;
    }
    void WinByPicking() {
        // Three of a kind merge and leave the slots, so picking kind by kind never fills them. The
        // 20 frames give each merge time to run before the next kind comes in.
        for (const std::string& kind : Kinds()) {
            PickKind(kind, 3);
            app_.StepFrames(20);
        }
        ASSERT_TRUE(B().Win());
    }
    // Loses by the clock and waits for the revival offer.
    SettleFailUI* LoseByTimeOut() {
        // Only the remaining time is shortened, so the loss still goes through the battle's own
        // clock. The result is null if no offer opens within 300 frames, which is why callers
        // check it.
        B().clock.time = 0.05f;
        app_.StepUntil([] { return Window<SettleFailUI>(eUIType::SettleFailUI) != nullptr; }, 300);
        app_.StepFrames(1);  // Start.
        return Window<SettleFailUI>(eUIType::SettleFailUI);
    }
    void TapButton(const eng::Component* button) {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->GetGameObject()->ActiveInHierarchy()) << button->Name();
        // The tap is sent to a place on the screen instead of calling the button's handler, so the
        // button has to be active and reachable there. Tests therefore let the pop-in finish
        // before they tap.
        app_.Tap(button->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    }
    static std::string TextOf(const eng::ObjRef<eng::Text>& t) { return t ? t->text : "<none>"; }
    static bool IsShown(const eng::Component* c) {
        return c != nullptr && c->GetGameObject()->ActiveInHierarchy();
    }
    static bool IsShown(const eng::ObjRef<eng::Transform>& t) { return IsShown(t.Get()); }

    // Not owned: it points into the adapter that Play handed to SDKManager and is null before
    // Play.
    SettleSdk* sdk_ = nullptr;
    std::string savedBaseUrl_;
};

// ---- the summary --------------------------------------------------------------------------------

TEST_F(Settlement, ASummaryPaysATenPercentAndFiveStarBonusOn333Gold) {
    ConfigEdit tables;
    // The star upgrade's first level gives 5 stars here (2 as shipped); the gold upgrade's second
    // level gives 10 % as shipped.
    tables.Row("103001", "103001&幸运星星&1&20&1200&2014&1&5");
    // The edited row has to be in force before the level opens, so Play comes after it.
    Play(5);
    // Upgrade 102 at level 2 gives the 10 % on gold and 103 at level 1 the 5 stars set above; the
    // other two are stored as 0.
    PlayerData::SetMiracleData({{101, 0}, {102, 2}, {103, 1}, {104, 0}});
    PlayerData::SetCoin(1000);
    PlayerData::SetStarNum(40);
    B().earned.gold = 333;
    B().earned.extrGold = 0;
    B().earned.extrComposeCount = 0;
    const int starsBefore = B().StarNum();

    SettleNormalUI* summary = OpenSummary(6);
    ASSERT_NE(summary, nullptr);
    // 10 % of 333 is 33.3, cut to 33, so the level pays 333 + 33 = 366 and the player's 1000 coins
    // become 1366. The label shows the same 366, bonus included.
    EXPECT_EQ(B().earned.extrGold, 33);
    EXPECT_EQ(B().Gold(), 366);
    EXPECT_EQ(PlayerData::Coin(), 1000 + 366);
    EXPECT_EQ(B().StarNum(), starsBefore + 5);
    EXPECT_EQ(PlayerData::StarNum(), 40 + starsBefore + 5);
    EXPECT_EQ(TextOf(summary->toyGold), "+10%");
    EXPECT_EQ(TextOf(summary->toyStar), "+5");
    EXPECT_TRUE(IsShown(summary->toyGold.Get()));
    EXPECT_EQ(TextOf(summary->goldAddText), "+366");
    EXPECT_EQ(TextOf(summary->starAddText), fmt::format("+{}", starsBefore + 5));
    // The list is compared as a whole, so opening the summary may stop the recording once and do
    // nothing else on the platform.
    EXPECT_THAT(sdk_->calls, ElementsAre("StopRecord(true)"));
    EXPECT_TRUE(GlobalData::isPaused) << "the battle stands still under the summary";
}

struct FreeLevelCase {
    const char* name;
    int level;  // The player's level after the win.
    bool shown;
    const char* gold;
};
// The gold upgrade's first level opens at level 15; nothing is bought (every level stored 0).
const FreeLevelCase kFreeLevelCases[] = {
    {"Level14HasNoBonusYet", 14, false, "+0%"},
    {"Level15PaysTheFreeFirstLevelsFivePercent", 15, true, "+5%"},
};
// An upgrade stored as 0 still counts as its free first level once the player's level allows it.
// The payment has to use that effective level, not the stored one.
class SummaryFreeLevel : public Settlement, public ::testing::WithParamInterface<FreeLevelCase> {};

TEST_P(SummaryFreeLevel, PaysTheEffectiveLevelTheToyRoomShows) {
    Play(5);
    PlayerData::SetMiracleData({{101, 0}, {102, 0}, {103, 0}, {104, 0}});
    B().earned.gold = 200;
    SettleNormalUI* summary = OpenSummary(GetParam().level);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(IsShown(summary->toyGold.Get()), GetParam().shown);
    // 5 % of 200 is 10. At level 14 the bonus is 0 and its row is hidden, so the label's text is
    // not compared there.
    EXPECT_EQ(B().earned.extrGold, GetParam().shown ? 10 : 0);
    if (GetParam().shown) {
        EXPECT_EQ(TextOf(summary->toyGold), GetParam().gold);
    }
}
INSTANTIATE_TEST_SUITE_P(Levels, SummaryFreeLevel, ::testing::ValuesIn(kFreeLevelCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settlement, ASummaryWithoutUpgradesHidesTheToyBonusRow) {
    Play(5);
    B().earned.gold = 200;
    // Level 6 is below 15, where the gold upgrade's free first level begins, so nothing is added
    // to the 200.
    SettleNormalUI* summary = OpenSummary(6);
    ASSERT_NE(summary, nullptr);
    EXPECT_FALSE(IsShown(summary->toyGold.Get()));
    EXPECT_EQ(B().earned.extrGold, 0);
    EXPECT_EQ(TextOf(summary->goldAddText), "+200");
}

TEST_F(Settlement, TheStarBarFillsAtTenStarsASecondAndGlowsOnceFull) {
    Play(5);
    PlayerData::SetStarNum(290);
    B().earned.extrComposeCount = 0;  // 20 stars for the level: 290 -> 310.
    SettleNormalUI* summary = OpenSummary(6);
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(summary->dstStar, 290 + B().StarNum());
    EXPECT_EQ(TextOf(summary->starProText), "290/300");
    // The glow is switched on the effect's parent, so that object's own flag is read.
    eng::Transform* glow = summary->starEffect->Parent();
    EXPECT_FALSE(glow->GetGameObject()->ActiveSelf());
    // At ten stars a second, half a second adds 5: 290 becomes 295. The next two seconds would add
    // 20, but only 15 are left to 310, so the count stops at its target.
    app_.StepSeconds(0.5f);
    EXPECT_EQ(TextOf(summary->starProText), "295/300");
    EXPECT_FALSE(glow->GetGameObject()->ActiveSelf());
    app_.StepSeconds(2.0f);
    EXPECT_EQ(TextOf(summary->starProText), fmt::format("{}/300", summary->dstStar));
    // The text goes past the goal, 310/300, while the bar's fill stays at 1.
    EXPECT_FLOAT_EQ(summary->starProgress->fillAmount, 1.0f);
    EXPECT_TRUE(glow->GetGameObject()->ActiveSelf());
}

struct ShareCase {
    const char* name;
    int stage;      // Stage row played.
    int stageGold;  // The row's gold as this test sets it.
    int expectedShare;
};
// clang-format off
const ShareCase kShareCases[] = {
    {"BelowAThousandOffersAThousand", 5, 120, 1000},
    {"AboveAThousandOffersTheStagesGold", 5, 1350, 1350},
};
// clang-format on

class SummaryShare : public Settlement, public ::testing::WithParamInterface<ShareCase> {};

TEST_P(SummaryShare, PaysTheLargerOfAThousandAndTheStagesGoldOnce) {
    Play(GetParam().stage);
    sdk_->share = true;
    // The gold is changed in the running battle's own stage row, after Play and before the summary
    // reads it; the tables are untouched.
    B().stageCfg.gold = GetParam().stageGold;
    PlayerData::SetCoin(0);
    SettleNormalUI* summary = OpenSummary(GetParam().stage + 1);
    ASSERT_NE(summary, nullptr);
    const int gold = B().Gold();
    EXPECT_EQ(TextOf(summary->shareAddText), fmt::format("+{}", GetParam().expectedShare));
    app_.StepSeconds(0.5f);  // The pop-in.

    TapButton(summary->shareButton.Get());
    // The share comes on top of the level's gold. The coins are credited in full at the tap, while
    // the label only catches up over the following frames.
    const int total = gold + GetParam().expectedShare;
    EXPECT_EQ(PlayerData::Coin(), total);
    EXPECT_EQ(TextOf(summary->shareAddText), "+0");
    // Counted into the display at 20 a frame.
    const int shown = std::stoi(TextOf(summary->goldAddText).substr(1));
    EXPECT_GT(shown, gold);
    EXPECT_LT(shown, total);
    app_.StepFrames(1);
    EXPECT_EQ(TextOf(summary->goldAddText), fmt::format("+{}", shown + 20));
    // The division rounds down, but the steps already counted make up for it. For 1350 these are
    // 67 frames or 1340, and the single frame before adds 20 more, so the total is reached and
    // must not be passed.
    app_.StepFrames(GetParam().expectedShare / 20);
    EXPECT_EQ(TextOf(summary->goldAddText), fmt::format("+{}", total));

    // The second tap still starts a share, so ShareRecord is logged twice, but the offer is down
    // to +0 by then.
    TapButton(summary->shareButton.Get());
    EXPECT_EQ(PlayerData::Coin(), total) << "a second share pays nothing";
    EXPECT_EQ(std::count(sdk_->calls.begin(), sdk_->calls.end(), "ShareRecord"), 2);
    EXPECT_EQ(TextOf(summary->goldAddText), fmt::format("+{}", total));
}
INSTANTIATE_TEST_SUITE_P(Stages, SummaryShare, ::testing::ValuesIn(kShareCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settlement, TheShareButtonShowsOnlyWhereThePlatformShares) {
    Play(5);
    SettleNormalUI* summary = OpenSummary(6);
    ASSERT_NE(summary, nullptr);
    EXPECT_FALSE(IsShown(summary->shareBtn)) << "the shipped platform does not share";
}

// Two conditions are told apart: the x10 rows vary only the level around the gap at 7, and the
// level 8 rows vary only the multiplier.
struct ShareWindowCase {
    const char* name;
    GoldScale scale;
    int level;
    bool opens;
};
// clang-format off
const ShareWindowCase kShareWindowCases[] = {
    {"X10AtLevel6", GoldScale::x10, 6, true},
    {"X10AtLevel7", GoldScale::x10, 7, false},
    {"X10AtLevel5", GoldScale::x10, 5, false},
    {"X10AtLevel8", GoldScale::x10, 8, true},
    {"X5AtLevel8", GoldScale::x5, 8, false},
    {"X2AtLevel8", GoldScale::x2, 8, false},
};
// clang-format on

class SummaryShareWindow : public Settlement, public ::testing::WithParamInterface<ShareWindowCase> {};

TEST_P(SummaryShareWindow, OpensOnlyAtX10FromLevel6ButNot7) {
    Play(5);
    sdk_->share = true;
    // A new battle sets the multiplier back to x2, so it has to be chosen after Play.
    PlayerData::goldScale = GetParam().scale;
    ASSERT_NE(OpenSummary(GetParam().level), nullptr);
    EXPECT_EQ(Shown(eUIType::DouYinShareRecordScreen), GetParam().opens);
}
INSTANTIATE_TEST_SUITE_P(Levels, SummaryShareWindow, ::testing::ValuesIn(kShareWindowCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct GuideCase {
    const char* name;
    int level;  // The player's level when the summary opens.
    bool guide;
    GuideType type;
    bool mask;
    eng::Vec2 offset;  // For a 960 x 1920 screen.
};
// clang-format off
const GuideCase kGuideCases[] = {
    {"Level2PointsAtTheSignIn", 2, true, GuideType::qiandao, false, {200, 100}},
    {"Level10PointsAtTheToyRoom", 10, true, GuideType::toy, false, {200, 100}},
    {"Level15PointsAtEndlessModeOverTheMask", 15, true, GuideType::endless, true, {100, 100}},
    {"Level3HasNone", 3, false, GuideType::none, false, {0, 0}},
};
// clang-format on

class SummaryGuide : public Settlement, public ::testing::WithParamInterface<GuideCase> {};

TEST_P(SummaryGuide, PointsAtTheReturnButtonAtLevels2And10And15) {
    Play(5);
    SettleNormalUI* summary = OpenSummary(GetParam().level);
    ASSERT_NE(summary, nullptr);
    app_.StepFrames(2);  // The guide waits a frame.
    GuideUI* guide = Window<GuideUI>(eUIType::GuideUI);
    // The presence of the guide is compared with the row first. A row without a guide ends there,
    // as the rest reads the guide's fields.
    ASSERT_EQ(guide != nullptr, GetParam().guide);
    if (guide == nullptr) {
        return;
    }
    EXPECT_EQ(guide->guideObj.Get(), summary->returnBtn->GetTransform());
    EXPECT_EQ(summary->guideui.Get(), guide);
    EXPECT_EQ(guide->maskBg->ActiveSelf(), GetParam().mask);
    EXPECT_FALSE(guide->is3d);
    // The offset grows with the screen: 200 on a width of 960 would be 225 on 1080. Both axes are
    // scaled separately.
    EXPECT_NEAR(guide->fingeroffset.x, GetParam().offset.x * eng::Screen::Width() / 960.0f, 0.01f);
    EXPECT_NEAR(guide->fingeroffset.y, GetParam().offset.y * eng::Screen::Height() / 1920.0f, 0.01f);
    // The fingertip sits off the return button by that offset; it must not rest on another button.
    const eng::Vec2 tip =
        summary->returnBtn->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter() +
        guide->fingeroffset;
    for (const eng::Component* other : {static_cast<eng::Component*>(summary->continueBtn.Get()),
                                        static_cast<eng::Component*>(summary->shareButton.Get())}) {
        ASSERT_NE(other, nullptr);
        eng::Vec2 c[4];
        // Corners 0 and 2 lie opposite each other, so they bound the button's rectangle, and the
        // tip is inside only if it lies between them on both axes.
        other->GetGameObject()->GetComponent<eng::RectTransform>()->GetWorldCorners(c);
        EXPECT_FALSE(tip.x >= c[0].x && tip.x <= c[2].x && tip.y >= c[0].y && tip.y <= c[2].y)
            << "the finger points at " << other->GetGameObject()->Name();
    }
    for (int i = 0; i < guide->mesRoot->ChildCount(); ++i) {
        eng::Transform* panel = guide->mesRoot->GetChild(i);
        // Exactly the panel named after the guide's type and the shared "bg" may be active; a
        // second message left on fails here.
        const bool wanted = panel->Name() == GuideTypeName(GetParam().type) || panel->Name() == "bg";
        EXPECT_EQ(panel->GetGameObject()->ActiveSelf(), wanted) << panel->Name();
    }
    EXPECT_EQ(UIManager::instance()->OpenTypes().back(), eUIType::GuideUI) << "on top of the summary";

    EXPECT_FALSE(guide->clickAction) << "a tap acts only after half a second";
    app_.StepSeconds(0.5f);
    ASSERT_TRUE(guide->clickAction);
    // The action is run directly rather than by a tap, to show that it does what the return button
    // does: load the main scene.
    guide->clickAction();
    ASSERT_NE(SceneManager::LastLoad(), nullptr);
    EXPECT_EQ(SceneManager::LastLoad()->SceneName(), "main") << "the guide's tap is the return button's";
}
INSTANTIATE_TEST_SUITE_P(Levels, SummaryGuide, ::testing::ValuesIn(kGuideCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settlement, TheSummarysGuideClosesWithIt) {
    Play(5);
    SettleNormalUI* summary = OpenSummary(2);
    // The guide opens a frame after the summary, so it has to be seen open first; otherwise its
    // absence at the end would prove nothing.
    app_.StepFrames(2);
    ASSERT_NE(Window<GuideUI>(eUIType::GuideUI), nullptr);
    summary->DestroySelf();
    app_.StepSeconds(1.0f);
    EXPECT_EQ(Window<GuideUI>(eUIType::GuideUI), nullptr);
}

TEST_F(Settlement, ANewBattleSetsTheGoldMultiplierBackToX2) {
    // The value is set before Play, so only the start of the battle can have changed it.
    PlayerData::goldScale = GoldScale::x10;
    Play(5);
    EXPECT_EQ(PlayerData::goldScale, GoldScale::x2);
}

TEST_F(Settlement, ReturnLeavesForTheMainMenu) {
    Play(5);
    SettleNormalUI* summary = OpenSummary(6);
    ASSERT_NE(summary, nullptr);
    app_.StepSeconds(0.5f);
    TapButton(summary->returnBtn.Get());
    ASSERT_NE(SceneManager::LastLoad(), nullptr);
    EXPECT_EQ(SceneManager::LastLoad()->SceneName(), "main");
}

TEST_F(Settlement, ContinueFadesTheSummaryAndStartsTheNextLevel) {
    Play(5);
    // The level is won in play, not set by hand, so the player's level has to rise to 6 by itself.
    // Reaching it brings the toy unlock, which must be tapped away before the summary comes.
    WinByPicking();
    TapPastTheToyUnlock();
    ASSERT_TRUE(
        app_.StepUntil([] { return Window<SettleNormalUI>(eUIType::SettleNormalUI) != nullptr; }, 400));
    EXPECT_EQ(PlayerData::Stage(), 6);
    SettleNormalUI* summary = Window<SettleNormalUI>(eUIType::SettleNormalUI);
    app_.StepSeconds(0.5f);
    // Holding the won battle keeps its memory from being reused, so a different pointer later on
    // really means a new battle.
    const std::shared_ptr<BattleBase> won = GlobalData::battleInfo;
    TapButton(summary->continueBtn.Get());
    app_.StepFrames(10);
    ASSERT_NE(Window<SettleNormalUI>(eUIType::SettleNormalUI), nullptr) << "still fading";
    // Ten frames into the fade the background is already fainter, but the window is still there.
    // Its group no longer takes input, so no second tap can start the next level twice.
    EXPECT_LT(summary->bg->color.a, 0.7f);
    EXPECT_FALSE(summary->GetGameObject()->GetComponent<eng::CanvasGroup>()->interactable);
    ASSERT_TRUE(
        app_.StepUntil([] { return Window<SettleNormalUI>(eUIType::SettleNormalUI) == nullptr; }, 60));
    ASSERT_TRUE(app_.StepUntil([] { return GlobalData::InBattle; }, 900)) << "the next level is dealt";
    EXPECT_NE(GlobalData::battleInfo, won);
    EXPECT_EQ(B().stageCfg.id, PlayerData::GetRealStage());
    EXPECT_EQ(B().stageCfg.id, 6);
    EXPECT_FALSE(GlobalData::isPaused);
}

TEST_F(Settlement, TheSummaryPaysTheGoldOfTheCombosLastCoinsThatAWinSetsFlying) {
    Play(5);
    const int coins = PlayerData::Coin();
    WinByPicking();
    // Without a running combo there would be no coins left in the air, and the test would pass
    // without checking its case.
    ASSERT_GT(B().combo.comboCount, 0) << "the last merge keeps a combo running into the win";
    TapPastTheToyUnlock();
    ASSERT_TRUE(
        app_.StepUntil([] { return Window<SettleNormalUI>(eUIType::SettleNormalUI) != nullptr; }, 600));
    app_.StepFrames(1);
    SettleNormalUI* summary = Window<SettleNormalUI>(eUIType::SettleNormalUI);
    // The payment is measured from the player's coins right after the summary's first frames. Gold
    // that a coin brought in later would raise B().Gold() above it in the check three seconds on.
    const int paid = PlayerData::Coin() - coins;
    app_.StepSeconds(3.0f);  // Longer than any coin's flight.
    EXPECT_EQ(B().Gold(), paid) << "every coin the level earned is in the summary's payment";
    EXPECT_EQ(TextOf(summary->goldAddText), fmt::format("+{0}", paid));
}

// ---- from the win to the summary ---------------------------------------------------------------

TEST_F(Settlement, WithRedPacketsOffAWinOpensTheSummaryDirectly) {
    Play(5);
    PlayerData::serverData()->redOpen = false;
    WinByPicking();
    TapPastTheToyUnlock();
    ASSERT_TRUE(
        app_.StepUntil([] { return Window<SettleNormalUI>(eUIType::SettleNormalUI) != nullptr; }, 400));
    EXPECT_FALSE(Seam("UIManager::Show(NormalRedPacketUI)"));
}

// Red packets are on only here (the records the game takes in always clear redOpen). The server
// is out of reach (every request fails at once), which is the packet's way of failing.
class WinPacket : public Settlement {
protected:
    NormalRedPacketUI* WinWithPackets(bool firstRedFree, bool firstGiveUpFree, int chaPingRate) {
        // The record is changed after Play and before the win, because the battle has to be open
        // and the win is what looks at the packet settings. The result is null if no packet opens
        // in time.
        Play(5);
        auto& record = *PlayerData::serverData();
        record.redOpen = true;
        record.firstRedFree = firstRedFree;
        record.firstGiveUpFree = firstGiveUpFree;
        record.ChaPingRate = chaPingRate;
        WinByPicking();
        TapPastTheToyUnlock();  // Level 6 brings skill toys first.
        app_.StepUntil([] { return Window<NormalRedPacketUI>(eUIType::NormalRedPacketUI) != nullptr; }, 400);
        app_.StepSeconds(0.5f);  // The pop-in.
        return Window<NormalRedPacketUI>(eUIType::NormalRedPacketUI);
    }
    bool SummaryOpens() {
        return app_.StepUntil([] { return Window<SettleNormalUI>(eUIType::SettleNormalUI) != nullptr; }, 200);
    }
};

TEST_F(WinPacket, AWinOpensTheClosedPacketInsteadOfTheSummary) {
    NormalRedPacketUI* packet = WinWithPackets(false, false, 0);
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(Window<SettleNormalUI>(eUIType::SettleNormalUI), nullptr);
    EXPECT_TRUE(IsShown(packet->wxGo.Get()->GetTransform()));
    EXPECT_FALSE(packet->flowMoney.Get()->GetGameObject()->ActiveSelf()) << "the amount shows once opened";
}

TEST_F(WinPacket, AFreeFirstPacketAsksNoVideoAndAFailedGrantOffersTheButtonAgain) {
    NormalRedPacketUI* packet = WinWithPackets(true, false, 0);
    ASSERT_NE(packet, nullptr);
    // The free packet goes straight to the grant, which fails against the test address. The three
    // frames let that failure arrive, and the packet must then be open, unfetched and ready for
    // another try.
    TapButton(packet->OpenButton.Get());
    app_.StepFrames(3);
    EXPECT_THAT(sdk_->calls, ::testing::Not(::testing::Contains(::testing::StartsWith("WatchVideo"))));
    EXPECT_FALSE(packet->hasFetched);
    EXPECT_TRUE(packet->OpenButton.Get()->interactable);
    EXPECT_EQ(Window<NormalRedPacketUI>(eUIType::NormalRedPacketUI), packet);
}

TEST_F(WinPacket, ARefusedVideoOffersTheButtonAgainAndSendsNothing) {
    NormalRedPacketUI* packet = WinWithPackets(false, false, 0);
    ASSERT_NE(packet, nullptr);
    // Holding the video keeps the packet between tap and result, which is when the button must be
    // disabled.
    sdk_->holdVideos = true;
    std::vector<std::string> sent;
    eng::HttpClient::Get().SetSendObserver([&sent](const eng::HttpRequest& r) { sent.push_back(r.url); });
    TapButton(packet->OpenButton.Get());
    app_.StepFrames(2);
    EXPECT_FALSE(packet->OpenButton.Get()->interactable) << "disabled while the video plays";
    sdk_->FinishVideo(false);
    app_.StepFrames(2);
    // The observer refers to the local vector, so it is removed before the test ends.
    eng::HttpClient::Get().SetSendObserver({});
    EXPECT_TRUE(sent.empty());
    EXPECT_FALSE(packet->hasFetched);
    EXPECT_TRUE(packet->OpenButton.Get()->interactable);
}

TEST_F(WinPacket, GivingUpAFreeGiveUpPacketWhoseGrantFailsEndsAtTheSummary) {
    NormalRedPacketUI* packet = WinWithPackets(false, true, 0);
    ASSERT_NE(packet, nullptr);
    // With firstGiveUpFree set, closing asks for no interstitial. The grant it leads to fails, and
    // the player must still reach the summary.
    TapButton(packet->CloseButton.Get());
    EXPECT_TRUE(SummaryOpens());
    EXPECT_THAT(sdk_->calls, ::testing::Not(::testing::Contains("CreateInterstitialAd")));
}

TEST_F(WinPacket, GivingUpWithChaPingRate100ShowsTheInterstitialThenEndsAtTheSummary) {
    // Compared with the free way only the two settings differ, so the interstitial in the log
    // comes from the rate of 100.
    NormalRedPacketUI* packet = WinWithPackets(false, false, 100);
    ASSERT_NE(packet, nullptr);
    TapButton(packet->CloseButton.Get());
    EXPECT_TRUE(SummaryOpens());
    EXPECT_THAT(sdk_->calls, ::testing::Contains("CreateInterstitialAd"));
}

TEST_F(WinPacket, GivingUpWithAnUnwatchedInterstitialOpensTheSummaryWithoutAGrant) {
    NormalRedPacketUI* packet = WinWithPackets(false, false, 100);
    ASSERT_NE(packet, nullptr);
    // The interstitial closes with false, so no grant may be requested at all: the observer has to
    // stay empty up to the summary.
    sdk_->interstitialShown = false;
    std::vector<std::string> sent;
    eng::HttpClient::Get().SetSendObserver([&sent](const eng::HttpRequest& r) { sent.push_back(r.url); });
    TapButton(packet->CloseButton.Get());
    EXPECT_TRUE(SummaryOpens());
    eng::HttpClient::Get().SetSendObserver({});
    EXPECT_TRUE(sent.empty());
}

TEST_F(Settlement, TheInBattlePacketHoldsTheBattleUntilItIsClosed) {
    Play(5);
    ASSERT_TRUE(GlobalData::InBattle);
    auto* packet = UIManager::instance()->Show<BattleRedPacketUI>(eUIType::BattleRedPacketUI);
    ASSERT_NE(packet, nullptr);
    app_.StepSeconds(0.5f);
    EXPECT_TRUE(GlobalData::isPaused);
    // The clock is read once the packet has settled and compared after two full seconds, far more
    // than a few frames' rounding could hide.
    const float clock = B().clock.time;
    app_.StepSeconds(2);
    EXPECT_FLOAT_EQ(B().clock.time, clock) << "the clock stands while the packet is open";
    TapButton(packet->CloseButton.Get());
    app_.StepSeconds(0.5f);
    EXPECT_FALSE(GlobalData::isPaused);
    EXPECT_EQ(Window<BattleRedPacketUI>(eUIType::BattleRedPacketUI), nullptr);
}

// Both rows win a level whose follower brings a new toy, so the limit on the level alone decides
// whether the unlock opens.
struct UnlockCase {
    const char* name;
    int stage;  // Won here; the player's level becomes stage + 1.
    bool unlock;
};
// clang-format off
const UnlockCase kUnlockCases[] = {
    {"ReachingLevel274ShowsTheNewToys", 273, true},
    {"ReachingLevel275NeverDoes", 274, false},
};
// clang-format on

class WinningLateLevels : public Settlement, public ::testing::WithParamInterface<UnlockCase> {};

TEST_P(WinningLateLevels, OpenTheToyUnlockOnlyUpToLevel274) {
    ConfigEdit tables;
    // Levels 273, 274 and 275 play rows 113, 114 and 115 (the last ten rows repeat); here each of
    // rows 114 and 115 brings a toy group the row before lacks. No skill toys, so picking wins.
    tables.Row("113", "113&0&0&10&10&0|1&1|2|3|4|5|6|7&320&660&3001|3002|3003|3004|3005&3|1|2|1|1&10&100");
    tables.Row("114", "114&0&0&10&10&0|1&1|2|3|4|5|6|7|8&320&665&3001|3002|3003|3004|3005&3|1|2|1|1&10&100");
    tables.Row("115",
               "115&0&0&10&10&0|1&1|2|3|4|5|6|7|8|9&320&670&3001|3002|3003|3004|3005&3|1|2|1|1&10&100");
    // Winning 273 leads to row 114, which adds toy 8, and the unlock shows. Winning 274 leads to
    // row 115, which adds toy 9, and it must not show even so.
    Play(GetParam().stage);
    WinByPicking();
    // Either window ends the wait, so the case without an unlock stops at the summary instead of
    // using up its frames.
    app_.StepUntil([this] { return Shown(eUIType::UnlockToy) || Shown(eUIType::SettleNormalUI); }, 400);
    EXPECT_EQ(Shown(eUIType::UnlockToy), GetParam().unlock);
    TapPastTheToyUnlock();
    ASSERT_TRUE(
        app_.StepUntil([] { return Window<SettleNormalUI>(eUIType::SettleNormalUI) != nullptr; }, 400));
}
INSTANTIATE_TEST_SUITE_P(Levels, WinningLateLevels, ::testing::ValuesIn(kUnlockCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the revival offer -------------------------------------------------------------------------

TEST_F(Settlement, TheRevivalCountdownReads3210AndThenTheDefeatScreenOpens) {
    Play(5);
    SettleFailUI* offer = LoseByTimeOut();
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(GlobalData::isPaused);
    std::vector<std::string> texts;
    // The window is looked up before each read, because the offer's pointer must not be used once
    // the countdown has closed it. The limit of 300 frames ends the loop if it never closes.
    for (int frame = 0; frame < 5 * 60 && Window<SettleFailUI>(eUIType::SettleFailUI) != nullptr; ++frame) {
        const std::string t = TextOf(offer->timeText);
        // Only changes are kept, so the many frames showing the same digit collapse into one entry
        // and a skipped or repeated digit shows up.
        if (texts.empty() || texts.back() != t) {
            texts.push_back(t);
        }
        app_.StepFrames(1);
    }
    EXPECT_THAT(texts, ElementsAre("3", "2", "1", "0"));
    EXPECT_EQ(Window<SettleFailUI>(eUIType::SettleFailUI), nullptr);
    EXPECT_NE(Window<SettleFailEndUI>(eUIType::SettleFailEndUI), nullptr);
}

TEST_F(Settlement, ALossByTheClockShowsTheTimeUpFaceAndTheRevival) {
    Play(5);
    SettleFailUI* offer = LoseByTimeOut();
    ASSERT_NE(offer, nullptr);
    EXPECT_TRUE(offer->timeend);
    EXPECT_TRUE(IsShown(offer->failTimeEnd));
    EXPECT_FALSE(IsShown(offer->failIsMax));
    EXPECT_TRUE(IsShown(offer->continueBtn));
    // With five slots open there is still one to gain, so the note about the extra slot is shown
    // along with the 300 seconds.
    EXPECT_TRUE(IsShown(offer->everAdd));
    EXPECT_EQ(TextOf(offer->addTimeText), "+300秒");
}

TEST_F(Settlement, ALossByFullSlotsShowsTheFullSlotsFace) {
    Play(5);
    const auto kinds = Kinds();
    // Two of one kind and one each of three others make five toys in five slots. No kind reaches
    // three, so nothing merges and the slots are full.
    PickKind(kinds[0], 2);
    PickKind(kinds[1]);
    PickKind(kinds[2]);
    PickKind(kinds[3]);
    ASSERT_TRUE(app_.StepUntil([] { return Window<SettleFailUI>(eUIType::SettleFailUI) != nullptr; }, 300));
    app_.StepFrames(1);
    SettleFailUI* offer = Window<SettleFailUI>(eUIType::SettleFailUI);
    EXPECT_FALSE(offer->timeend);
    EXPECT_TRUE(IsShown(offer->failIsMax));
    EXPECT_FALSE(IsShown(offer->failTimeEnd));
}

// The note must appear exactly when the revival has a slot to give: from 5 to 6 and from 6 to 7,
// but not at 7.
struct RevivalCase {
    const char* name;
    int slots;  // Open before the loss.
    bool slotNote;
    int slotsAfter;
};
// clang-format off
const RevivalCase kRevivalCases[] = {
    {"FiveSlotsGetASixth", 5, true, 6},
    {"SixSlotsGetASeventh", 6, true, 7},
    {"SevenSlotsStaySeven", 7, false, 7},
};
// clang-format on

class ARevival : public Settlement, public ::testing::WithParamInterface<RevivalCase> {};

TEST_P(ARevival, Gives300SecondsTheSlotToysBackAndASlotBelowSeven) {
    Play(5, GetParam().slots);
    const auto kinds = Kinds();
    // Two different toys are left in the slots, so the revival has something to put back; the 30
    // frames let them arrive before the clock is run down.
    PickKind(kinds[0]);
    PickKind(kinds[1]);
    app_.StepFrames(30);
    SettleFailUI* offer = LoseByTimeOut();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(IsShown(offer->everAdd), GetParam().slotNote);
    app_.StepSeconds(0.5f);
    TapButton(offer->continueButton.Get());
    app_.StepFrames(2);
    EXPECT_THAT(sdk_->calls, ::testing::Contains("WatchVideo(Continue)"));
    EXPECT_EQ(Window<SettleFailUI>(eUIType::SettleFailUI), nullptr);
    EXPECT_EQ(PlayerData::RestoreCount(), GetParam().slotsAfter);
    // Each slot not yet open has a lock on screen, so the locks must go down together with the
    // stored count.
    EXPECT_EQ(static_cast<int>(ui_->locks.size()), PlayerData::storeMaxNum - GetParam().slotsAfter);
    // The clock already runs again during the two frames after the tap, which the tolerance allows
    // for.
    EXPECT_NEAR(B().clock.time, 300, 0.1f);
    EXPECT_EQ(B().reStartGameCount, 1);
    EXPECT_TRUE(B().slots.restoreObjs.empty()) << "the slot toys are back on the pile";
    EXPECT_EQ(Pile().size(), 15u);
    EXPECT_TRUE(GlobalData::InBattle);
    EXPECT_FALSE(GlobalData::isPaused);
    EXPECT_TRUE(log_.Contains("test://brightlake/") && log_.Contains("&from=5"))
        << "the server hears of the watched revival video";
}
INSTANTIATE_TEST_SUITE_P(Slots, ARevival, ::testing::ValuesIn(kRevivalCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Settlement, TheCountdownHoldsWhileTheRevivalVideoPlaysAndResumesWhenItIsRefused) {
    Play(5);
    sdk_->holdVideos = true;
    SettleFailUI* offer = LoseByTimeOut();
    ASSERT_NE(offer, nullptr);
    app_.StepSeconds(1.0f);
    TapButton(offer->continueButton.Get());
    // The value is read after the tap, since the tap is what stops the countdown. The six seconds
    // that follow are more than the whole countdown, so without the hold the defeat screen would
    // have opened.
    const float held = offer->time;
    app_.StepSeconds(6.0f);
    ASSERT_EQ(Window<SettleFailUI>(eUIType::SettleFailUI), offer) << "no defeat while the video plays";
    EXPECT_FLOAT_EQ(offer->time, held);
    EXPECT_TRUE(offer->pause);

    sdk_->FinishVideo(false);
    EXPECT_FALSE(offer->pause);
    EXPECT_EQ(B().reStartGameCount, 0) << "an unfinished video revives nothing";
    EXPECT_EQ(PlayerData::RestoreCount(), 5);
    // The wait is sized from the time that was left at 60 frames a second, plus 10 spare: 1.5
    // seconds would give 100 frames. A countdown that started over from 3 would miss it.
    ASSERT_TRUE(app_.StepUntil([] { return Window<SettleFailEndUI>(eUIType::SettleFailEndUI) != nullptr; },
                               static_cast<int>(held * 60) + 10))
        << "the countdown resumed and ran out";
}

TEST_F(Settlement, ALossAfterARevivalGoesStraightToTheDefeatScreen) {
    Play(5);
    SettleFailUI* offer = LoseByTimeOut();
    ASSERT_NE(offer, nullptr);
    app_.StepSeconds(0.5f);
    TapButton(offer->continueButton.Get());
    ASSERT_EQ(B().reStartGameCount, 1);
    app_.StepSeconds(0.5f);
    // The clock is back at 300 seconds after the revival, so it is shortened again for the second
    // loss. With reStartGameCount at 1 no further revival is offered.
    B().clock.time = 0.05f;
    ASSERT_TRUE(
        app_.StepUntil([] { return Window<SettleFailEndUI>(eUIType::SettleFailEndUI) != nullptr; }, 300));
    EXPECT_EQ(Window<SettleFailUI>(eUIType::SettleFailUI), nullptr);
    EXPECT_FALSE(Seam("UIManager::Show(SettleFailUI)"));
}

TEST_F(Settlement, TheRevivalOffersReturnReportsTheEndWithoutRestartAndGoesToTheMenu) {
    Play(5);
    SettleFailUI* offer = LoseByTimeOut();
    ASSERT_NE(offer, nullptr);
    app_.StepSeconds(0.5f);
    // From here the recording adapter takes the reports. The list is cleared after the swap, so
    // the single entry expected below belongs to the tap alone.
    SDKManager::ResetProcessState(std::make_unique<RecordingSdk>(&reports_, &sdkCalls_));
    reports_.clear();
    TapButton(offer->returnButton.Get());
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].name, EventName::level_complete);
    EXPECT_EQ(Param(reports_[0].params, "restart"), "0");
    EXPECT_EQ(Param(reports_[0].params, "result"), "0");
    ASSERT_NE(SceneManager::LastLoad(), nullptr);
    EXPECT_EQ(SceneManager::LastLoad()->SceneName(), "main");
}

TEST_F(Settlement, TheRevivalOffersRestartPlaysTheLevelAgainWithItsCountdownGone) {
    Play(5);
    SettleFailUI* offer = LoseByTimeOut();
    ASSERT_NE(offer, nullptr);
    const std::shared_ptr<BattleBase> lost = GlobalData::battleInfo;
    app_.StepSeconds(0.5f);
    TapButton(offer->restartButton.Get());
    ASSERT_TRUE(app_.StepUntil([] { return GlobalData::InBattle; }, 900));
    EXPECT_NE(GlobalData::battleInfo, lost);
    EXPECT_EQ(B().stageCfg.id, 5);
    EXPECT_EQ(Window<SettleFailUI>(eUIType::SettleFailUI), nullptr);
    // Five seconds are longer than the whole countdown, so one that had survived the restart would
    // have opened the defeat screen over the new level by now.
    app_.StepSeconds(5.0f);
    EXPECT_EQ(Window<SettleFailEndUI>(eUIType::SettleFailEndUI), nullptr) << "no countdown left to run out";
}

TEST_F(Settlement, InEndlessModeTheRevivalCountdownOpensTheEndlessSettlement) {
    Play(5);
    SettleFailUI* offer = LoseByTimeOut();
    ASSERT_NE(offer, nullptr);
    // The mode is changed only while the countdown runs, so the choice between the endless
    // settlement and the defeat screen has to be made when it ends.
    PlayerData::battleType = BattleType::endless;
    ASSERT_TRUE(app_.StepUntil([] { return Window<SettleFailUI>(eUIType::SettleFailUI) == nullptr; }, 300));
    EXPECT_NE(UIManager::instance()->GetShowInstance(eUIType::SettleEndlessUI), nullptr);
    EXPECT_EQ(Window<SettleFailEndUI>(eUIType::SettleFailEndUI), nullptr) << "the run is settled, not lost";
    // The mode is shared by the whole process, so it is put back for the tests that follow.
    PlayerData::battleType = BattleType::normal;
}

TEST_F(Settlement, TheDefeatScreensReturnReportsTheEndWithoutRestartAndGoesToTheMenu) {
    Play(5);
    ASSERT_NE(LoseByTimeOut(), nullptr);
    // Nobody answers the offer here; its countdown of about three seconds runs out within the 400
    // frames and opens the defeat screen.
    ASSERT_TRUE(
        app_.StepUntil([] { return Window<SettleFailEndUI>(eUIType::SettleFailEndUI) != nullptr; }, 400));
    SettleFailEndUI* defeat = Window<SettleFailEndUI>(eUIType::SettleFailEndUI);
    app_.StepSeconds(0.5f);
    SDKManager::ResetProcessState(std::make_unique<RecordingSdk>(&reports_, &sdkCalls_));
    reports_.clear();
    TapButton(defeat->returnBtn.Get());
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0].name, EventName::level_complete);
    EXPECT_EQ(Param(reports_[0].params, "restart"), "0");
    EXPECT_EQ(Param(reports_[0].params, "result"), "0");
    ASSERT_NE(SceneManager::LastLoad(), nullptr);
    EXPECT_EQ(SceneManager::LastLoad()->SceneName(), "main");
}

TEST_F(Settlement, TheDefeatScreensRestartPlaysTheLevelAgain) {
    Play(5);
    ASSERT_NE(LoseByTimeOut(), nullptr);
    ASSERT_TRUE(
        app_.StepUntil([] { return Window<SettleFailEndUI>(eUIType::SettleFailEndUI) != nullptr; }, 400));
    // The lost battle is held for the comparison below, so the new one cannot end up at the same
    // address.
    const std::shared_ptr<BattleBase> lost = GlobalData::battleInfo;
    app_.StepSeconds(0.5f);
    TapButton(Window<SettleFailEndUI>(eUIType::SettleFailEndUI)->restartBtn.Get());
    ASSERT_TRUE(app_.StepUntil([] { return GlobalData::InBattle; }, 900));
    EXPECT_NE(GlobalData::battleInfo, lost);
    EXPECT_EQ(B().stageCfg.id, 5);
    EXPECT_EQ(Window<SettleFailEndUI>(eUIType::SettleFailEndUI), nullptr);
}

// ---- the reward list ---------------------------------------------------------------------------

class RewardList : public Settlement {
protected:
    // The window is looked up on each call, so the result turns null once it has closed. Amounts
    // uses it unchecked and needs the window open.
    RewardUI* Reward() { return Window<RewardUI>(eUIType::RewardUI); }
    std::vector<std::string> Amounts() {
        std::vector<std::string> out;
        for (eng::Text* t : Reward()->content->GetGameObject()->GetComponentsInChildren<eng::Text>()) {
            out.push_back(t->text);
        }
        return out;
    }
};

TEST_F(RewardList, ShowsACardPerRewardAndTheFetchRunsTheCallbackOnceWithoutTheVideo) {
    Play(5);
    std::vector<bool> results;
    // Each pair is an id and an amount, so {4001, 3003} must read "+3003" although 3003 looks like
    // an id. The last argument asks for the video button.
    UIManager::instance()->ShowRewardUI(
        {{4001, 3003}, {3001, 2}, {3004, 1}}, [&results](bool watched) { results.push_back(watched); }, true);
    ASSERT_NE(Reward(), nullptr);
    EXPECT_THAT(Amounts(), ElementsAre("+3003", "+2", "+1"));
    EXPECT_TRUE(IsShown(Reward()->AdsButton.Get()));
    app_.StepSeconds(0.5f);
    TapButton(Reward()->FetchButton.Get());
    EXPECT_THAT(results, ElementsAre(false));
    // The window needs time to close, and the callback must not run a second time while it does.
    app_.StepSeconds(1.0f);
    EXPECT_EQ(Reward(), nullptr);
    EXPECT_THAT(results, ElementsAre(false)) << "once";
}

TEST_F(RewardList, TheVideoButtonRunsTheCallbackWithTheVideoWatched) {
    Play(5);
    std::vector<bool> results;
    UIManager::instance()->ShowRewardUI(
        RewardElemet{4001, 500}, [&results](bool w) { results.push_back(w); }, true);
    app_.StepSeconds(0.5f);
    // The adapter ends the video as watched within the tap, so the callback has its true by the
    // next line.
    TapButton(Reward()->AdsButton.Get());
    EXPECT_THAT(sdk_->calls, ::testing::Contains("WatchVideo(reward)"));
    EXPECT_THAT(results, ElementsAre(true));
}

TEST_F(RewardList, TheOneRewardFormAppendsAndWithoutRepeatHidesTheVideo) {
    Play(5);
    UIManager::instance()->ShowRewardUI(RewardElemet{3002, 3}, {}, false);
    ASSERT_NE(Reward(), nullptr);
    // The second call goes to the window that is already open, and its reward must join the first
    // instead of replacing it.
    Reward()->InjectRewards(RewardElemet{4001, 100}, {}, false);
    ASSERT_EQ(Reward()->rewards.size(), 2u);
    EXPECT_EQ(Reward()->rewards[1].id, 4001);
    EXPECT_THAT(Amounts(), ElementsAre("+3", "+100"));
    EXPECT_FALSE(IsShown(Reward()->AdsButton.Get()));
}

}  // namespace
}  // namespace game::battle_test
