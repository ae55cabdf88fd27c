// The withdrawal window: which grabs the clock allows (with their messages), a grab played through
// the window (mask, real-time delay, stored time, no request), the ladder's conditions for the
// records that decide them, the options the ladder table has, and the refusals before any request.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Template.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/cash/CashComponents.h"
#include "game/cash/RedPacketRegularUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/LoadingMaskUI.h"

namespace game {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The answer when the clock is outside both grab windows, whatever was grabbed before.
constexpr const char* kWait = "活动整点开启，请耐心等待";
// The answer when the clock is inside a window that this hour's stored grab has already used.
constexpr const char* kDone = "已参加本次抢提，请等待下个整点活动";

// h and m are the time now, H and M the time of the last grab, with -1 for none. The rows place
// the early window at minutes 0 to 4 and the late one from minute 56, since minutes 5 and 55 are
// both told to wait. An earlier grab blocks only its own window of its own hour: 10:03 blocks
// 10:04 but not 10:57, and 10:57 does not block 11:01. An open verdict carries an empty message.
struct GrabCase {
    int h, m, H, M;
    bool open;
    const char* message;
};
// clang-format off
const GrabCase kGrabs[] = {
    {10, 3, -1, -1, true, ""},    // First grab of the day.
    {10, 4, 10, 3, false, kDone},  // The early window of this hour is used.
    {10, 30, 10, 3, false, kWait},
    {10, 5, 1, 1, false, kWait},
    {10, 55, 1, 1, false, kWait},
    {10, 57, 10, 3, true, ""},    // The late window is still free.
    {10, 58, 10, 57, false, kDone},
    {11, 1, 10, 57, true, ""},    // A new hour.
    {11, 0, 11, 59, true, ""},    // Stored minute is of this hour only when the hour matches.
    {10, 56, 10, 56, false, kDone},
};
// clang-format on

TEST(QiangTi, EachHourOpensTwoGrabWindowsOneGrabEach) {
    for (const GrabCase& c : kGrabs) {
        QiangTiVerdict v = canQiangTi(c.h, c.m, c.H, c.M);
        EXPECT_EQ(v.open, c.open) << c.h << ":" << c.m << " after " << c.H << ":" << c.M;
        EXPECT_EQ(v.message, c.message) << c.h << ":" << c.m << " after " << c.H << ":" << c.M;
    }
}

// 2027-01-01 10:03:00 in China (UTC+8).
constexpr int64_t kTenOhThree = 1798682580000LL;

class WithdrawalWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::RegisterEngineComponents();
        RegisterCashWindows();
        // The grab puts up the loading mask, which is registered here separately from the cash
        // windows.
        UIRegistry::Register<LoadingMaskUI>(eUIType::LoadingMaskUI);
        // Six steps: 0.3 yuan at stage 10 and 2 sign-in days, then 1 to 5 yuan.
        Configs::Table<Configs::redPacketItem> ladder;
        // The tests use the second number as the amount, the third as the stage to pass and the
        // last as the sign-in days.
        ladder[1] = {1, 0.3f, 10, 0, 0, 2};
        for (int level = 2; level <= 6; ++level) {
            // Level 2 becomes 1 yuan at stage 20 with 4 sign-in days, level 6 becomes 5 yuan at
            // stage 60 with 12. Fixed rows keep the expected texts independent of the shipped
            // tables.
            ladder[level] = {level, static_cast<float>(level - 1), 10 * level, 0, 0, 2 * level};
        }
        Configs::SetRedPacket(std::move(ladder));
        // The three cash options, 5, 10 and 20 yuan. The window lists them after the six ladder
        // steps, at indexes 6 to 8.
        Configs::SetRedPacketGlobal({{1, {1, 5}}, {2, {2, 10}}, {3, {3, 20}}});
        AllMet();
        toasts_ =
            EventCenter::ShowMessage.Subscribe([this](const std::string& t) { toasts_seen_.push_back(t); });
        // Notes the address of each request sent, which lets a test prove that a refusal or a grab
        // sent none.
        eng::HttpClient::Get().SetSendObserver([this](const eng::HttpRequest& r) { sent_.push_back(r.url); });
    }
    void TearDown() override {
        // The observer captures this, so it is replaced by an empty one before anything else is
        // taken down.
        eng::HttpClient::Get().SetSendObserver({});
        app_.reset();
        eng::WallClock::UseSystem();
        EventCenter::ClearAll();
        PlayerData::ResetProcessState();
        Configs::Update();
        eng::Settings::Reset();
        eng::PlayerPrefs::Close();
    }
    // A record that meets every condition of the first step, with 0.5 yuan.
    static void AllMet() {
        auto& d = PlayerData::serverData();
        d = protocol::RedPacketServerData{};
        d->redOpen = true;
        d->regularLevel = 1;
        d->stage = 11;
        d->adTimesToday = 3, d->adTimesTodayTask = 3;
        d->adTimesTotal = 10, d->adTimesTotalTask = 10;
        d->signInDays = 2;
        d->redPacketMoney = 0.5f;
    }
    RedPacketRegularUI* Open() {
        auto* w = UIManager::instance()->Show<RedPacketRegularUI>(eUIType::RedPacketRegularUI);
        app_->StepFrames(1);
        return w;
    }
    static bool Shown(const ConditionButton& c) { return c.active(); }
    static bool Shown(const eng::ObjRef<eng::Button>& b) {
        return b.Get() != nullptr && b.Get()->GetGameObject()->ActiveSelf();
    }
    // Both marks have to agree, so a button with both or neither showing does not count as
    // reached.
    static bool Reached(const ConditionButton& c) {
        return c.doneMark.Get()->ActiveSelf() && !c.gotoMark.Get()->ActiveSelf();
    }
    std::unique_ptr<eng::Headless> app_ = std::make_unique<eng::Headless>();
    eng::Connection toasts_;
    std::vector<std::string> toasts_seen_, sent_;
};

TEST_F(WithdrawalWindow, OpensOnTheFirstLadderStepWithItsConditions) {
    RedPacketRegularUI* w = Open();
    ASSERT_NE(w, nullptr);
    // Six ladder steps plus three cash options. Option i of the first six stands for step
    // regularLevel + i, so with level 1 the sixth option is step 6 at 5 yuan.
    ASSERT_EQ(w->tixians.size(), 9u);
    EXPECT_EQ(w->curSelected.Get(), w->tixians[0].Get());
    EXPECT_EQ(w->totalMoney.Get()->text, "0.5Y");
    EXPECT_EQ(w->tixians[0].Get()->money.Get()->text, "0.3Y");
    EXPECT_EQ(w->tixians[5].Get()->money.Get()->text, "5Y");
    EXPECT_EQ(w->tixians[8].Get()->money.Get()->text, "20Y");
    // part3 belongs to the first ladder option and part4 to the later ones; a cash option shows
    // neither.
    EXPECT_TRUE(w->part3.Get()->ActiveSelf());
    EXPECT_FALSE(w->part4.Get()->ActiveSelf());
    EXPECT_TRUE(Shown(w->ChuangGuanTXButton));
    EXPECT_TRUE(w->tiXianFullFilled);
    EXPECT_EQ(w->stageButton.cond.Get()->text, "闯过<color='#FF0000'>10</color>关");
    EXPECT_EQ(w->signInButton.cond.Get()->text, "累计签到<color='#FF0000'>2</color>天");
    EXPECT_FALSE(Shown(w->fullfillButton));
}

// One record field changed from the all-met record of SetUp, and what the first step shows.
struct ConditionCase {
    const char* name;
    void (*change)(protocol::RedPacketServerData&);
    bool stageReached;
    const char* stageProgress;
    bool todayShown, totalShown, fullFilled, tiEShown;
    const char* tiEProgress;
};
// clang-format off
const ConditionCase kConditions[] = {
    {"AllMet", [](protocol::RedPacketServerData&) {}, true, "10/10", false, true, true, false, ""},
    {"OnStage10", [](protocol::RedPacketServerData& d) { d.stage = 10; }, false, "9/10", false, true, false, false, ""},
    {"TodaysVideosUnmetHidesTheTotal",
     [](protocol::RedPacketServerData& d) { d.adTimesToday = 2; d.adTimesTotal = 99; },
     true, "10/10", true, false, false, false, ""},
    {"TotalVideosUnmet", [](protocol::RedPacketServerData& d) { d.adTimesTotal = 9; }, true, "10/10", false, true,
     false, false, ""},
    {"SignInUnmet", [](protocol::RedPacketServerData& d) { d.signInDays = 1; }, true, "10/10", false, true, false,
     false, ""},
    {"BalanceShortGivesWayToTopUp", [](protocol::RedPacketServerData& d) { d.redPacketMoney = 0.2f; }, true,
     "10/10", false, false, true, true, "0.2/0.3"},
};
// clang-format on

TEST_F(WithdrawalWindow, TheLadderConditionsFollowTheRecord) {
    for (const ConditionCase& c : kConditions) {
        SCOPED_TRACE(c.name);
        // The record is changed before Open, as the window works out its conditions from it while
        // opening.
        c.change(*PlayerData::serverData());
        RedPacketRegularUI* w = Open();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->tiXianFullFilled, c.fullFilled);
        EXPECT_EQ(Shown(w->adsTodayButton), c.todayShown);
        EXPECT_EQ(Shown(w->adsTotalButton), c.totalShown);
        EXPECT_EQ(Shown(w->TiEButton), c.tiEShown);
        if (c.tiEShown) {
            EXPECT_EQ(w->TiEButton.proText.Get()->text, c.tiEProgress);
            // The bar is filled by the balance over the amount, 0.2 / 0.3, or about two thirds.
            EXPECT_NEAR(w->TiEButton.fill.Get()->fillAmount, 0.2f / 0.3f, 1e-4);
            EXPECT_FALSE(Shown(w->stageButton));
            EXPECT_FALSE(Shown(w->signInButton));
        } else {
            EXPECT_TRUE(Shown(w->stageButton));
            EXPECT_EQ(Reached(w->stageButton), c.stageReached);
            EXPECT_EQ(w->stageButton.proText.Get()->text, c.stageProgress);
        }
        // The window is destroyed and a frame run before the next row, so that each row gets a
        // window built from its own record. AllMet then takes back the change; without it the rows
        // would add up.
        w->DestroySelf();
        app_->StepFrames(1);
        AllMet();
    }
}

TEST_F(WithdrawalWindow, ALaterLadderOptionShowsItsConditionsButNeverTheWithdrawButton) {
    RedPacketRegularUI* w = Open();
    ASSERT_NE(w, nullptr);
    w->tixians[1].Get()->button.Get()->Click();
    EXPECT_EQ(w->curSelected.Get(), w->tixians[1].Get());
    // Steps are taken in order, so a later one can be looked at but not withdrawn.
    EXPECT_FALSE(Shown(w->ChuangGuanTXButton));
    EXPECT_TRUE(w->part4.Get()->ActiveSelf());
    EXPECT_FALSE(w->part3.Get()->ActiveSelf());
    EXPECT_TRUE(w->tixians[1].Get()->selected.Get()->ActiveSelf());
    EXPECT_FALSE(w->tixians[0].Get()->selected.Get()->ActiveSelf());
    // Step 2 asks for 10 * 2 = 20 stages. On stage 11 only 10 are passed, so the condition stays
    // open.
    EXPECT_EQ(w->stageButton.cond.Get()->text, "闯过<color='#FF0000'>20</color>关");
    EXPECT_FALSE(Reached(w->stageButton));
}

TEST_F(WithdrawalWindow, StepsPastTheLadderTopAreHidden) {
    PlayerData::serverData()->regularLevel = 4;  // Steps 4, 5, 6 exist; 7, 8, 9 do not.
    RedPacketRegularUI* w = Open();
    ASSERT_NE(w, nullptr);
    for (int i = 0; i < 6; ++i) {
        // Options 0 to 2 map to steps 4 to 6. Options 3 to 5 would be steps 7 to 9, which the
        // ladder lacks.
        EXPECT_EQ(w->tixians[i].Get()->GetGameObject()->ActiveSelf(), i < 3) << "option " << i;
    }
    // The first option now follows level 4, whose amount is 4 - 1 = 3 yuan.
    EXPECT_EQ(w->tixians[0].Get()->money.Get()->text, "3Y");
}

TEST_F(WithdrawalWindow, ACashOptionShowsTheGrabOrTheTopUpByBalance) {
    RedPacketRegularUI* w = Open();
    ASSERT_NE(w, nullptr);
    w->tixians[6].Get()->button.Get()->Click();
    EXPECT_FALSE(w->part3.Get()->ActiveSelf()) << "a cash option is not the ladder's first";
    EXPECT_FALSE(w->part4.Get()->ActiveSelf());
    EXPECT_FALSE(Shown(w->ChuangGuanTXButton));
    // Three members differ by little more than case: QiangTiButton is the grab button itself,
    // qiangTiButton the progress row shown when the balance suffices, and qiangTiButtonNo the row
    // shown when it falls short.
    EXPECT_FALSE(Shown(w->QiangTiButton));
    EXPECT_TRUE(Shown(w->qiangTiButtonNo));
    EXPECT_EQ(w->qiangTiButtonNo.proText.Get()->text, "0.5/5");
    PlayerData::serverData()->redPacketMoney = 6;
    // The selected option is kept across the refresh: the window still shows the 5 yuan option,
    // now with the balance met.
    EventCenter::RefreshRegularRedPacket.Invoke();
    EXPECT_TRUE(Shown(w->QiangTiButton));
    EXPECT_TRUE(Shown(w->qiangTiButton));
    EXPECT_FALSE(Shown(w->qiangTiButtonNo));
    // The progress is not capped at the target, so 6 yuan of 5 is shown as it is.
    EXPECT_EQ(w->qiangTiButton.proText.Get()->text, "6/5");
}

TEST_F(WithdrawalWindow, UnmetConditionsOrAShortBalanceRefuseWithoutARequest) {
    // On stage 10 one condition is unmet, yet the button still takes the tap and the refusal comes
    // as a message.
    PlayerData::serverData()->stage = 10;
    RedPacketRegularUI* w = Open();
    ASSERT_NE(w, nullptr);
    w->ChuangGuanTXButton.Get()->Click();
    PlayerData::serverData()->stage = 11;
    // Now the conditions are met and only the balance is short, which leads to the second message
    // instead of the first.
    PlayerData::serverData()->redPacketMoney = 0.2f;
    EventCenter::RefreshRegularRedPacket.Invoke();
    w->ChuangGuanTXButton.Get()->Click();
    // Gives a request or a window started by the taps two frames to appear before their absence is
    // checked.
    app_->StepFrames(2);
    EXPECT_THAT(toasts_seen_,
                ElementsAre(::testing::HasSubstr("条件不满足"), ::testing::HasSubstr("提现金额不足")));
    EXPECT_THAT(sent_, IsEmpty());
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::AddQQUI), nullptr);
}

TEST_F(WithdrawalWindow, AGrabAtThreePastTenRunsBehindTheMaskSendsNothingAndIsUnlucky) {
    // Set before the window opens and before the tap, as the verdict depends on the minute.
    eng::WallClock::SetFake(kTenOhThree, 8 * 3600);
    PlayerData::serverData()->redPacketMoney = 6;
    RedPacketRegularUI* w = Open();
    ASSERT_NE(w, nullptr);
    w->tixians[6].Get()->button.Get()->Click();
    w->QiangTiButton.Get()->Click();
    // The mask is up right after the tap, without a frame in between.
    EXPECT_NE(UIManager::instance()->GetShowInstance(eUIType::LoadingMaskUI), nullptr);
    EXPECT_THAT(toasts_seen_, ElementsAre(::testing::HasSubstr("疯狂抢提中")));
    // The delay runs in real time, so it is checked on both sides: no outcome after 0.9 s, an
    // outcome after 0.9 + 1.2 = 2.1 s.
    app_->StepSeconds(0.9f);
    EXPECT_EQ(toasts_seen_.size(), 1u) << "the grab takes at least a second";
    app_->StepSeconds(1.2f);
    EXPECT_THAT(toasts_seen_.back(), ::testing::HasSubstr("运气不好没有抢到，请下个整点再来试试"));
    // The stored time is that of the grab, 10:03. It is what the next verdict compares with.
    EXPECT_EQ(PlayerData::QiangTiHour(), 10);
    EXPECT_EQ(PlayerData::QiangTiMinute(), 3);
    EXPECT_THAT(sent_, IsEmpty());
    // The grab is decided on the device and lost, so the balance stays at 6.
    EXPECT_FLOAT_EQ(PlayerData::serverData()->redPacketMoney, 6);

    eng::WallClock::AdvanceFake(60);  // 10:04: this hour's early grab is used.
    // A tap on the progress row goes through the same check as the grab button.
    w->qiangTiButton.button.Get()->Click();
    EXPECT_THAT(toasts_seen_.back(), ::testing::HasSubstr(kDone));
    // 10:04 plus 53 minutes is 10:57. The stored minute 3 lies in the early window, so the late
    // one is still free.
    eng::WallClock::AdvanceFake(53 * 60);  // 10:57: the late window.
    w->QiangTiButton.Get()->Click();
    app_->StepSeconds(2.1f);
    // A grab in the late window ends with a different message from the one in the early window.
    EXPECT_THAT(toasts_seen_.back(), ::testing::HasSubstr("本小时额度已被抢光，请下个整点再来试试"));
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The first row lacks only money, 0.3 - 0.1 = 0.2 yuan, and the second only the stage: on stage 10
// of 10 the tenth is not yet passed, so 11 is needed. With a target stage of 0, stage 1 already
// counts as past it.
TEST(RegularRedPacket, TheHintSaysWhatIsMissingBeforeTheNextWithdrawal) {
    struct Case {
        float balance, targetMoney;
        int targetStage, stage;
        const char* text;
    };
    // clang-format off
    const Case cases[] = {
        {0.1f, 0.3f, 2, 5, "还差0.2元可提现"},
        {0.3f, 0.3f, 10, 10, "第10关可提现"},
        {0.3f, 0.3f, 10, 11, "点击提现"},
        {0.0f, 0.0f, 0, 1, "点击提现"},    // No step (level 0 or past the top).
        {5.0f, 1.0f, 0, 1, "点击提现"},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(RegularRedPacket::LevelText(c.balance, c.targetMoney, c.targetStage, c.stage), c.text)
            << c.balance << "/" << c.targetMoney << " stage " << c.stage << " of " << c.targetStage;
    }
}

TEST_F(WithdrawalWindow, TheWidgetShowsTheBalanceAndItsTapOpensTheWindow) {
    auto tmpl = eng::LoadTemplate("ui/RegularRedPacket");
    ASSERT_TRUE(tmpl) << tmpl.error().message;
    // The widget has set its texts by the time Instantiate returns; no frame is run before they
    // are read.
    auto made = eng::Instantiate(**tmpl, UIManager::instance()->contentRoot.Get());
    ASSERT_TRUE(made) << made.error().message;
    auto* widget = (*made)->GetComponent<RegularRedPacket>();
    ASSERT_NE(widget, nullptr);
    EXPECT_TRUE((*made)->ActiveSelf());
    EXPECT_EQ(widget->currency.Get()->text, "0.5元");
    EXPECT_EQ(widget->nLevel.Get()->text, "点击提现") << "0.5 of 0.3 at stage 11 of 10";
    PlayerData::serverData()->redPacketMoney = 0.1f;
    EventCenter::RefreshRegularRedPacket.Invoke();
    EXPECT_EQ(widget->nLevel.Get()->text, "还差0.2元可提现");
    widget->OpenButton.Get()->Click();
    app_->StepFrames(1);
    EXPECT_NE(UIManager::instance()->GetShowInstance(eUIType::RedPacketRegularUI), nullptr);

    PlayerData::serverData()->redOpen = false;  // As every record the game takes in.
    // The switch is read when a widget is created, so a second copy is made from the same template
    // to see its effect.
    auto hidden = eng::Instantiate(**tmpl, UIManager::instance()->contentRoot.Get());
    ASSERT_TRUE(hidden);
    EXPECT_FALSE((*hidden)->ActiveSelf());
}

}  // namespace
}  // namespace game

namespace game {
namespace {

TEST_F(WithdrawalWindow, TheMenusCashButtonsOpenTheirWindowsAndSignInWaitsForStage2) {
    auto tmpl = eng::LoadTemplate("ui/RedPackageSuit");
    ASSERT_TRUE(tmpl) << tmpl.error().message;
    auto made = eng::Instantiate(**tmpl, UIManager::instance()->contentRoot.Get());
    ASSERT_TRUE(made) << made.error().message;
    app_->StepFrames(1);
    auto* suit = (*made)->GetComponent<RedPackageSuit>();
    ASSERT_NE(suit, nullptr);
    eng::GameObject* finger =
        mFindChildRecursive(suit->SignInButton.Get()->GetTransform(), "signFinger")->GetGameObject();
    EXPECT_TRUE(finger->ActiveSelf()) << "not signed in today";
    PlayerData::serverData()->hasSignInToday = true;
    EventCenter::RefreshRegularRedPacket.Invoke();
    EXPECT_FALSE(finger->ActiveSelf());

    suit->ZhengDianButton.Get()->Click();
    // Both windows are opened before a frame runs, and both must be there afterwards: the second
    // does not replace the first.
    suit->DailyRewardButton.Get()->Click();
    app_->StepFrames(1);
    EXPECT_NE(UIManager::instance()->GetShowInstance(eUIType::ZhengDianKaiQiangUI), nullptr);
    EXPECT_NE(UIManager::instance()->GetShowInstance(eUIType::DailyRewardUI), nullptr);
    // The sign-in button looks at the stage when it is tapped, so no refresh is needed. The single
    // message checked next also shows that the two earlier taps raised none.
    PlayerData::serverData()->stage = 1;
    suit->SignInButton.Get()->Click();
    EXPECT_THAT(toasts_seen_, ElementsAre(::testing::HasSubstr("第2关开启")));

    PlayerData::serverData()->redOpen = false;
    auto hidden = eng::Instantiate(**tmpl, UIManager::instance()->contentRoot.Get());
    ASSERT_TRUE(hidden);
    EXPECT_FALSE((*hidden)->ActiveSelf());
}

}  // namespace
}  // namespace game
