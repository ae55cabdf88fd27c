// The daily reward without a server: the level from the experience, the rows' progress and
// buttons, the tap guard, which rewards ask for a video, the spent video allowance, and the
// winners' pages.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/cash/CashComponents.h"
#include "game/cash/DailyRewardUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Going from level L to L+1 takes 1000 times L squared plus 15000 experience: 15000, then 16000,
// then 19000. The levels therefore begin at 15000, 31000 and 50000.
TEST(DailyLevelOf, TakesStepsOf1000LSquaredPlus15000) {
    struct Case {
        float exp;
        int level;
        const char* percent;
    };
    // 34000 is 3000 past the start of level 2, and 3000 of 19000 is 15.79%. 14999 must stay at
    // 99.99%, since rounding it up to 100.00% would show a full bar before the level is reached.
    for (const Case& c : {Case{15000, 1, "0.00%"}, Case{31000, 2, "0.00%"}, Case{14999, 0, "99.99%"},
                          Case{0, 0, "0.00%"}, Case{34000, 2, "15.79%"}, Case{7500, 0, "50.00%"}}) {
        DailyLevel lv = DailyLevelOf(c.exp);
        EXPECT_EQ(lv.level, c.level) << c.exp;
        EXPECT_EQ(PercentText(lv.fill), c.percent) << c.exp;
    }
}

// The opposite of a player who watches to the end: every video is reported as broken off. The
// tests can then see which taps ask for one and that nothing is sent after it.
class VideoSdk final : public SDKCoreBase {
public:
    std::vector<std::string> videos;
    std::string PlatformName() const override { return "test"; }
    void WatchVideo(const std::string& type, BoolCallback close, VideoErrorCallback, bool) override {
        videos.push_back(type);
        if (close) {
            close(false);  // Not watched: nothing may be sent after it.
        }
    }
};

// Opens the daily reward window on a record filled in by hand. No server is started: requests are
// noted as they are sent, and no test waits for an answer.
class DailyWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The preferences live in memory, so each test begins without saved winners and leaves no
        // file behind.
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::Settings::Set("serverBaseUrl", "https://127.0.0.1:9/");
        eng::RegisterEngineComponents();
        RegisterCashWindows();
        auto sdk = std::make_unique<VideoSdk>();
        sdk_ = sdk.get();
        SDKManager::ResetProcessState(std::move(sdk));
        auto& d = PlayerData::serverData();
        d = protocol::RedPacketServerData{};
        d->redOpen = true;
        // Exactly the start of level 1, so the window has to show LV.1 with an empty bar.
        d->dailyExp = 15000;
        // No videos left today, which the test of the spent allowance relies on. The progress set
        // below makes the first two rewards reached and the third half done, 2500 of 5000.
        d->dailyTiXianAds = 0;
        // The shipped table: 0.3 yuan at 500, 0.5 at 2000, 1 at 5000, ...
        d->dailyRewardDatas = {{1, {1, 500}}, {2, {2, 2000}}, {3, {3, 2500}}};
        toasts_ =
            EventCenter::ShowMessage.Subscribe([this](const std::string& t) { toasts_seen_.push_back(t); });
        // Called when a request is sent, so the tests can check what goes out without anything
        // answering it.
        eng::HttpClient::Get().SetSendObserver([this](const eng::HttpRequest& r) { sent_.push_back(r.url); });
    }
    void TearDown() override {
        // The observer points at this fixture and goes first. The app follows while the player
        // data, settings and preferences its windows use are still there, and these are reset
        // last.
        eng::HttpClient::Get().SetSendObserver({});
        app_.reset();
        eng::WallClock::UseSystem();
        EventCenter::ClearAll();
        PlayerData::ResetProcessState();
        SDKManager::ResetProcessState(nullptr);
        eng::Settings::Reset();
        eng::PlayerPrefs::Close();
    }
    DailyRewardUI* Open() {
        auto* w = UIManager::instance()->Show<DailyRewardUI>(eUIType::DailyRewardUI);
        app_->StepFrames(1);
        return w;
    }
    static bool Shown(const eng::ObjRef<eng::Button>& b) {
        return b.Get() != nullptr && b.Get()->GetGameObject()->ActiveSelf();
    }
    // gtest builds a new fixture for each test, so each one also gets a new app without windows
    // from the test before.
    std::unique_ptr<eng::Headless> app_ = std::make_unique<eng::Headless>();
    VideoSdk* sdk_ = nullptr;
    eng::Connection toasts_;
    std::vector<std::string> toasts_seen_, sent_;
};

TEST_F(DailyWindow, ShowsTheLevelAndFillsEachRowOverHalfASecond) {
    DailyRewardUI* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->level.Get()->text, "LV.1");
    EXPECT_EQ(w->levelProText.Get()->text, "0.00%");
    EXPECT_EQ(w->AdsTimes.Get()->text, "0");
    // The amount varies, so only its range is checked: 40 to 59.
    EXPECT_THAT(w->todayMoney.Get()->text, ::testing::MatchesRegex("(4|5)[0-9]Y"));
    ASSERT_EQ(w->dailyRewardItems.size(), 3u);
    DailyRewardItem* second = w->dailyRewardItems[1].Get();
    EXPECT_EQ(second->money.Get()->text, "0.5Y");
    // Half of the fill time. The row ends at 100%, so it should be near the middle; the wide
    // limits leave room for the length of a frame.
    app_->StepSeconds(0.25f);
    EXPECT_GT(second->ProImage.Get()->fillAmount, 0.3f);
    EXPECT_LT(second->ProImage.Get()->fillAmount, 0.8f) << "still filling";
    // 0.55 seconds in all, just past the half second the filling takes.
    app_->StepSeconds(0.3f);
    EXPECT_EQ(second->ProText.Get()->text, "100.00%");
    EXPECT_EQ(w->dailyRewardItems[2].Get()->ProText.Get()->text, "50.00%");
    for (int i = 0; i < 3; ++i) {
        // A row shows one button or the other: DaBiao once its experience is reached, WeiDaBiao
        // until then.
        EXPECT_EQ(Shown(w->dailyRewardItems[i].Get()->DaBiao), i < 2) << "row " << i;
        EXPECT_EQ(Shown(w->dailyRewardItems[i].Get()->WeiDaBiao), i == 2) << "row " << i;
    }
}

TEST_F(DailyWindow, TheThreeTenthsRewardAsksNoVideoAndATapWithinTwoSecondsIsRefused) {
    DailyRewardUI* w = Open();
    ASSERT_NE(w, nullptr);
    w->dailyRewardItems[0].Get()->DaBiao.Get()->Click();
    app_->StepFrames(2);
    EXPECT_THAT(sdk_->videos, IsEmpty()) << "0.3 yuan is withdrawn without a video";
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_THAT(sent_[0], HasSubstr("id=1"));
    // Two frames after the first tap, well inside the two seconds. The single toast is the
    // refusal, so the first tap must have passed without one.
    w->dailyRewardItems[0].Get()->DaBiao.Get()->Click();
    EXPECT_THAT(toasts_seen_, ElementsAre(HasSubstr("点击频繁")));

    // Another row tapped straight after the refusal still gets through to its video, so the guard
    // on the first row does not hold it up.
    w->dailyRewardItems[1].Get()->DaBiao.Get()->Click();
    EXPECT_THAT(sdk_->videos, ElementsAre("DailyTiXian")) << "0.5 yuan asks for a video";
    app_->StepFrames(2);
    EXPECT_EQ(sent_.size(), 1u) << "a video not watched sends nothing";
    w->dailyRewardItems[2].Get()->WeiDaBiao.Get()->Click();
    // The third row stands at 50%. Its button answers with a toast and no request.
    EXPECT_THAT(toasts_seen_.back(), HasSubstr("未达标"));
}

// Both taps are turned down in the window itself, in the order of the toasts, and neither reaches
// the ad platform.
TEST_F(DailyWindow, NoVideosLeftSaysComeBackTomorrowAndTheBigRewardIsNotEarned) {
    DailyRewardUI* w = Open();
    ASSERT_NE(w, nullptr);
    w->AdsButton.Get()->Click();
    w->FetchBigReward.Get()->Click();
    EXPECT_THAT(toasts_seen_,
                ElementsAre(HasSubstr("广告次数已用完，明日再来！"), HasSubstr("尚未获得领取资格")));
    EXPECT_THAT(sdk_->videos, IsEmpty());
}

TEST_F(DailyWindow, TheFirstOpeningMakesFiftyWinnersOnFiveFullPages) {
    DailyRewardUI* w = Open();
    ASSERT_NE(w, nullptr);
    w->rewardRank.Get()->Click();
    app_->StepFrames(1);
    auto* rank =
        dynamic_cast<DailyRewardRankUI*>(UIManager::instance()->GetShowInstance(eUIType::DailyRewardRankUI));
    ASSERT_NE(rank, nullptr);
    ASSERT_EQ(rank->rankDatas.size(), 50u);
    const int64_t now = eng::WallClock::NowUtcMs();
    for (const DailyRankData& r : rank->rankDatas) {
        // The list was made shortly before now was read, so a winner of exactly 30 days ago may
        // look slightly older. The extra 1000 ms cover that gap.
        EXPECT_GE(r.time, now - 30LL * 86400'000 - 1000) << r.RankNo;
        EXPECT_LE(r.time, now) << r.RankNo;
    }
    eng::Transform* rows = rank->content.Get();
    // Ten rows serve all the pages: turning a page refills them instead of adding more.
    ASSERT_EQ(rows->ChildCount(), 10);
    // Six rounds for five pages. The last round checks that tapping next on page 5 stays there,
    // with ranks still starting at 41.
    for (int page = 0; page < 6; ++page) {
        EXPECT_EQ(rank->pageText.Get()->text, fmt::format("{}/5", std::min(page, 4) + 1));
        int shown = 0;
        for (int i = 0; i < rows->ChildCount(); ++i) {
            shown += rows->GetChild(i)->GetGameObject()->ActiveSelf() ? 1 : 0;
        }
        EXPECT_EQ(shown, 10) << "page " << page;
        auto* first = rows->GetChild(0)->GetGameObject()->GetComponent<DailyRankItem>();
        EXPECT_EQ(first->data.RankNo, 10 * std::min(page, 4) + 1);
        EXPECT_THAT(first->timeDay.Get()->text, ::testing::MatchesRegex("20[0-9][0-9]年[0-9]+月[0-9]+日"));
        EXPECT_THAT(first->timeMin.Get()->text, ::testing::MatchesRegex("[0-9]+时[0-9]+分[0-9]+秒"));
        rank->nextPage.Get()->Click();
    }
    // The loop ends on page 5, so one step back is page 4. Had the extra taps been counted, this
    // would still show 5.
    rank->prePage.Get()->Click();
    EXPECT_EQ(rank->pageText.Get()->text, "4/5");
    EXPECT_THAT(rank->totalCount.Get()->text, ::testing::MatchesRegex("[0-9]+人"));
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// Covers how the saved list grows between two openings: new winners go on top, the length stays at
// 50 and the player count rises by the number added.
TEST_F(DailyWindow, OpeningAgainEightHoursAfterTheNewestWinnerAddsTwoAtTheTop) {
    eng::WallClock::SetFake(1799028900000LL, 8 * 3600);
    PlayerData::SetDailyPlayerCount(120);
    DailyRewardUI* w = Open();
    ASSERT_NE(w, nullptr);
    // A copy, because the second opening changes the saved list and the checks below compare
    // against the first one.
    std::vector<DailyRankData> first = PlayerData::dailyRewardDatas().value();
    ASSERT_EQ(first.size(), 50u);
    // The 50 winners of the first opening are added to the 120 set above.
    EXPECT_EQ(PlayerData::dailyPlayerCount(), 170);
    w->DestroySelf();
    app_->StepFrames(1);

    // Counted from the newest winner's own time and not from the first opening. The extra second
    // puts it safely past the eight hours.
    eng::WallClock::SetFake(first.front().time + 8 * 3600'000LL + 1000, 8 * 3600);
    w = Open();
    ASSERT_NE(w, nullptr);
    w->rewardRank.Get()->Click();
    app_->StepFrames(1);
    auto* rank =
        dynamic_cast<DailyRewardRankUI*>(UIManager::instance()->GetShowInstance(eUIType::DailyRewardRankUI));
    ASSERT_NE(rank, nullptr);
    ASSERT_EQ(rank->rankDatas.size(), 50u);
    EXPECT_GT(rank->rankDatas[1].time, first.front().time) << "two new winners on top";
    // Two new entries push the old ones down by two: 0 becomes 2 and 47 becomes 49, while 48 and
    // 49 fall off the end.
    EXPECT_EQ(rank->rankDatas[2].UserName, first[0].UserName);
    EXPECT_EQ(rank->rankDatas[49].UserName, first[47].UserName) << "the two oldest are gone";
    // 170 after the first opening and two more now. Winners dropped from the list still count.
    EXPECT_EQ(rank->totalCount.Get()->text, "172人");
}

}  // namespace
}  // namespace game
