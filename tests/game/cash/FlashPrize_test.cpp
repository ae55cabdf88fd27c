// The on-the-hour flash window without a server: the countdown, the hour stamps, the prizes a
// sign-in run opens, one registration per clock hour (and yesterday's hour blocks nothing), the
// list's first lines, the free withdrawal of prize 1, and a window that rebuilds its list once an
// hour rather than every frame.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/cash/CashComponents.h"
#include "game/cash/ZhengDianKaiQiangUI.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Offset from UTC in seconds, not hours: 8 * 3600 = 28800. The fixture hands it to the fake clock
// and the stamp tests pass it in directly, so the expected hours don't depend on the time zone of
// the machine.
constexpr int kChina = 8 * 3600;
constexpr int64_t kTenFifteen = 1799028900000LL;  // 2027-01-04 10:15 in China.
constexpr int64_t kHourMs = 3'600'000;

// The countdown is 59 minus the minute and 59 minus the second, so it ends at 59:59 and shows zero
// in the last second of the hour. For 58:07 that gives 59 - 58 = 1 minute and 59 - 7 = 52 seconds;
// a full hour starts at 59 and 59, not at 60.
TEST(FlashPrizeClock, TheCountdownRunsToTheNextFullHour) {
    struct Case {
        int minute, second;
        const char* text;
    };
    for (const Case& c : {Case{58, 7, "01分52秒"}, Case{0, 0, "59分59秒"}, Case{59, 59, "00分00秒"},
                          Case{30, 5, "29分54秒"}}) {
        EXPECT_EQ(LeftTimeText(c.minute, c.second), c.text) << c.minute << ":" << c.second;
    }
}

TEST(FlashPrizeClock, AnHourStampCarriesTheDateSoYesterdaysTenIsNotTodays) {
    // The stamp behaves as a running count of local hours: the same within an hour, one more in
    // the next, 24 less a day earlier. For 10:15 the local seconds are 1799057700, which holds
    // 499738 whole hours, and 499738 % 24 = 10.
    const int64_t today = LocalHourStamp(kTenFifteen, kChina);
    EXPECT_EQ(LocalHourStamp(kTenFifteen + 44 * 60'000, kChina), today) << "10:59 is the same hour";
    // 45 minutes after 10:15 is exactly 11:00:00, so this pins the boundary: the first millisecond
    // of an hour already belongs to the new stamp.
    EXPECT_EQ(LocalHourStamp(kTenFifteen + 45 * 60'000, kChina), today + 1) << "11:00 is the next";
    EXPECT_EQ(LocalHourStamp(kTenFifteen - 24 * kHourMs, kChina), today - 24) << "yesterday's 10:15";
    EXPECT_EQ(LocalHourStamp(kTenFifteen, kChina) % 24, 10);
}

class FlashWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here makes googletest skip the test body, while TearDown still runs.
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::RegisterEngineComponents();
        RegisterCashWindows();
        // The time has to be fixed before a window opens, since the countdown text and the current
        // hour stamp are both checked against 10:15.
        eng::WallClock::SetFake(kTenFifteen, kChina);
        PlayerData::serverData() = protocol::RedPacketServerData{};
        PlayerData::serverData()->redOpen = true;
        // Three days in a row is the value that separates the prizes in these tests: the first two
        // are open and the third is still locked.
        PlayerData::serverData()->lxSignInDays = 3;
        // The handler captures this and writes to toasts_seen_, so it must not be called once the
        // fixture is gone.
        toasts_ =
            EventCenter::ShowMessage.Subscribe([this](const std::string& t) { toasts_seen_.push_back(t); });
    }
    void TearDown() override {
        // The engine goes first, while the clock, the events and the player data are still in
        // place; the process-wide state is reset after it. The message pool is static too and
        // would otherwise carry its entries into the next test.
        app_.reset();
        eng::WallClock::UseSystem();
        EventCenter::ClearAll();
        PlayerData::ResetProcessState();
        MiaoShaData::pool().clear();
        eng::Settings::Reset();
        eng::PlayerPrefs::Close();
    }
    // Runs one frame after Show, so the tests see the window after its first update. The pointer
    // is returned unchecked, which is why callers assert on it before use.
    ZhengDianKaiQiangUI* Open() {
        auto* w = UIManager::instance()->Show<ZhengDianKaiQiangUI>(eUIType::ZhengDianKaiQiangUI);
        app_->StepFrames(1);
        return w;
    }
    // An empty reference counts as not shown, so a false result means either a hidden object or
    // none at all.
    static bool Shown(const eng::ObjRef<eng::GameObject>& g) {
        return g.Get() != nullptr && g.Get()->ActiveSelf();
    }
    static bool Shown(const eng::ObjRef<eng::Button>& b) {
        return b.Get() != nullptr && b.Get()->GetGameObject()->ActiveSelf();
    }
    // Created with the fixture object, so the engine already exists when SetUp registers
    // components and windows.
    std::unique_ptr<eng::Headless> app_ = std::make_unique<eng::Headless>();
    eng::Connection toasts_;
    std::vector<std::string> toasts_seen_;
};

TEST_F(FlashWindow, AThreeDayRunOpensTheFirstTwoPrizesAndTheLockedOneSaysWhy) {
    ZhengDianKaiQiangUI* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->red1Comp.Get()->open);
    EXPECT_TRUE(w->red2Comp.Get()->open);
    EXPECT_FALSE(w->red3Comp.Get()->open);
    EXPECT_TRUE(Shown(w->red3Comp.Get()->locked));
    EXPECT_FALSE(Shown(w->red2Comp.Get()->locked));
    EXPECT_TRUE(Shown(w->red1Comp.Get()->clickbaoming));
    EXPECT_TRUE(Shown(w->statusNo));
    EXPECT_FALSE(Shown(w->statusOK));
    // At 10:15:00 the rule gives 59 - 15 = 44 minutes and 59 - 0 = 59 seconds.
    EXPECT_EQ(w->leftTime.Get()->text, "44分59秒");
    // A locked prize still takes the tap: it answers with the reason and, as the stored hour of -1
    // shows, registers nothing.
    w->red3Comp.Get()->button.Get()->Click();
    EXPECT_THAT(toasts_seen_, ElementsAre(HasSubstr("连续签到天数不够")));
    EXPECT_EQ(PlayerData::MiaoShaHour(), -1);
}

TEST_F(FlashWindow, ARegistrationThisHourRefusesASecondButYesterdaysSameHourDoesNot) {
    // Stored before Open so that the window starts in the registered state. The stamp is a 64-bit
    // count of hours, around 499738 here, so the cast to int loses nothing.
    PlayerData::SetMiaoShaHour(static_cast<int>(CurrentHourStamp()));
    PlayerData::SetMiaoShaSelected(2);
    ZhengDianKaiQiangUI* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(Shown(w->statusOK));
    EXPECT_TRUE(Shown(w->red2Comp.Get()->baoming));
    EXPECT_FALSE(Shown(w->red1Comp.Get()->clickbaoming));
    w->red1Comp.Get()->button.Get()->Click();
    EXPECT_THAT(toasts_seen_, ElementsAre(HasSubstr("已报名，请等待开奖结果")));

    // Yesterday's 10:00 registration, its result long asked for.
    PlayerData::SetMiaoShaHour(static_cast<int>(CurrentHourStamp() - 24));
    // With the selection at -1 no result is pending, so the old hour alone decides. It is 24 below
    // the current stamp and therefore doesn't count as this hour's registration.
    PlayerData::SetMiaoShaSelected(-1);
    // The open window redraws from the changed player data on this event; it isn't reopened.
    EventCenter::RefreshZhengDianMiaoSha.Invoke();
    EXPECT_TRUE(Shown(w->statusNo));
    toasts_seen_.clear();
    w->red1Comp.Get()->button.Get()->Click();
    // Checks only that the refusal is absent, because the accepted tap may raise other messages.
    EXPECT_THAT(toasts_seen_, ::testing::Not(::testing::Contains(HasSubstr("已报名"))));
    EXPECT_EQ(PlayerData::MiaoShaHour(), CurrentHourStamp()) << "the hour is used up before the video";
}

TEST_F(FlashWindow, TheListStartsWithEightLines71Apart) {
    ZhengDianKaiQiangUI* w = Open();
    ASSERT_NE(w, nullptr);
    eng::Transform* content = mFindChildRecursive(w->GetTransform(), "content");
    ASSERT_NE(content, nullptr);
    auto* list = content->GetGameObject()->GetComponent<MiaoShaSlideContent>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->miaoShaItems.size(), 8u);
    std::vector<float> ys;
    for (const auto& line : list->miaoShaItems) {
        // Positions are collected first and compared later, since they all share the offset of the
        // frame that Open has run.
        ys.push_back(line.Get()->rect()->anchoredPosition.y);
    }
    // One frame has run: each line has risen by 20 units a second for it.
    const float risen = ys[0] - 199;
    // At 20 units a second, a rise below 1 means the frame took less than 50 ms.
    EXPECT_GE(risen, 0);
    EXPECT_LT(risen, 1);
    // Each value is 71 less than the one before: 199 - 7 * 71 = -298 for the eighth line.
    std::vector<float> expected = {199, 128, 57, -14, -85, -156, -227, -298};
    for (size_t i = 0; i < ys.size(); ++i) {
        EXPECT_NEAR(ys[i] - risen, expected[i], 1e-3) << "line " << i;
    }
    EXPECT_THAT(list->miaoShaItems[0].Get()->text.Get()->text, HasSubstr(" 提现 <color='#ff0000'>"));
    EXPECT_EQ(MiaoShaData::pool().size(), 50u);
}

TEST_F(FlashWindow, ALineLeavingTheTopGoesBackBelowTheLast) {
    ZhengDianKaiQiangUI* w = Open();
    ASSERT_NE(w, nullptr);
    auto* list = mFindChildRecursive(w->GetTransform(), "content")
                     ->GetGameObject()
                     ->GetComponent<MiaoShaSlideContent>();
    // The pointer is taken before time passes, so the same line is checked afterwards whatever its
    // place in the list.
    MiaoShaMessage* first = list->miaoShaItems[0].Get();
    // The first line goes from 199 to about 279 and wraps, while the second only reaches 128 + 80
    // = 208 and stays.
    app_->StepSeconds(4.0f);  // 80 units up: the first line passes 270.
    const float y = first->rect()->anchoredPosition.y;
    float lowest = 1e9f;
    for (const auto& line : list->miaoShaItems) {
        lowest = std::min(lowest, line.Get()->rect()->anchoredPosition.y);
    }
    EXPECT_FLOAT_EQ(y, lowest) << "it is the last line now";
    // The former last line has risen to about -218. The extra 1 allows for the frame run in Open,
    // so the wrapped line must sit below that.
    EXPECT_LT(y, -298 + 80 + 1);
}

TEST_F(FlashWindow, AWonFirstPrizeIsFreeForAPlayerTheServerLetsAndTheSecondIsNot) {
    PlayerData::serverData()->miaoShaFree = true;
    ZhengDianKaiQiangUI* w = Open();
    ASSERT_NE(w, nullptr);
    // The index is set directly, which plays a win without a registration. Prize 2 comes after
    // prize 1 on the same window, so the free button must also be hidden again, not just shown
    // when due.
    for (auto [prize, free] : {std::pair{1, true}, std::pair{2, false}}) {
        w->tixianIndex = prize;
        w->ShowMiaoShaSuccess(true);
        EXPECT_TRUE(Shown(w->miaoShaSuccess));
        EXPECT_EQ(Shown(w->TiXianButtonFree), free) << "prize " << prize;
        EXPECT_EQ(Shown(w->TiXianButton), !free) << "prize " << prize;
    }
    w->ShowMiaoShaSuccess(false);
    EXPECT_TRUE(Shown(w->miaoShaFail));
    w->CloseFailButton.Get()->Click();
    EXPECT_FALSE(Shown(w->miaoShaFail));
}

TEST_F(FlashWindow, WithoutARegistrationTheListIsRebuiltOnceAnHourNotEveryFrame) {
    ZhengDianKaiQiangUI* w = Open();
    ASSERT_NE(w, nullptr);
    app_->StepFrames(30);
    // Opening the window does not count as a rebuild, and neither do frames within the same hour.
    EXPECT_EQ(w->rebuilds(), 0);
    eng::WallClock::AdvanceFake(45 * 60);  // 11:00.
    app_->StepFrames(30);
    // Thirty frames pass after the hour changes but only one rebuild follows. checkHour then holds
    // the new stamp, which keeps the later frames from rebuilding again.
    EXPECT_EQ(w->rebuilds(), 1);
    EXPECT_EQ(w->checkHour, CurrentHourStamp());
}

TEST_F(FlashWindow, ARegistrationWhoseHourHasNotPassedAsksNothingEvenAfterTheWindowReopens) {
    PlayerData::SetMiaoShaHour(static_cast<int>(CurrentHourStamp()));
    PlayerData::SetMiaoShaSelected(2);
    ZhengDianKaiQiangUI* w = Open();
    ASSERT_NE(w, nullptr);
    eng::WallClock::AdvanceFake(25 * 60);  // 10:40.
    app_->StepFrames(10);
    EXPECT_FALSE(w->isRequesting);
    EXPECT_EQ(PlayerData::MiaoShaSelected(), 2) << "nothing was asked";
    // The second window starts with no state of its own, so it has only the stored hour and
    // selection to go by. It must leave prize 2 pending and must not take it up as tixianIndex
    // yet.
    w->DestroySelf();
    w = Open();
    EXPECT_EQ(PlayerData::MiaoShaSelected(), 2);
    EXPECT_EQ(w->tixianIndex, -1);
}

}  // namespace
}  // namespace game
