// The star box window: its countdown tick by tick down to "活动结束", an event end that is empty
// or unreadable (no countdown, never "活动结束"), its texts, and a box refused for want of stars.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/core/GameObject.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/cash/CashComponents.h"
#include "game/cash/StarsUI.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

// One row: the seconds left at the start, how often Tick is called, and the text the last call
// returns. Each tick takes a second off before the text is made, so 61 s reads one minute after
// the first tick and 0 seconds after the 61st; the end text follows on the 62nd. Days, hours and
// minutes that are zero are left out, the seconds are not: 2 days, 5 hours and 1 second becomes 2
// days, 5 hours, 0 seconds.
struct TickCase {
    int64_t leftSec;
    int ticks;
    const char* text;
};
// clang-format off
const TickCase kTicks[] = {
    {61, 1, "1分0秒"},
    {61, 2, "59秒"},
    {61, 61, "0秒"},
    {61, 62, "活动结束"},
    {61, 70, "活动结束"},
    {2 * 86400 + 5 * 3600 + 1, 1, "2天5时0秒"},
    {3600 + 2, 1, "1时1秒"},
    {0, 1, "0秒"},   // Already past: the first tick ends it.
    {0, 2, "活动结束"},
};
// clang-format on

TEST(StarCountdown, TicksDownToActivityOver) {
    for (const TickCase& c : kTicks) {
        // Tick changes the countdown, so every row needs a fresh one.
        StarCountdown countdown{c.leftSec, false};
        std::string text;
        for (int i = 0; i < c.ticks; ++i) {
            text = countdown.Tick();
        }
        EXPECT_EQ(text, c.text) << c.leftSec << " s after " << c.ticks << " ticks";
    }
}

TEST(StarCountdown, AnEmptyOrUnreadableEndIsNoCountdown) {
    // The whole string has to be a number: trailing letters and a leading space are refused too,
    // although common C parsers would read 12 and 5 from them. The result is an empty optional,
    // which differs from 0 seconds, a countdown that has run out.
    for (const char* end : {"", "abc", "12x", " 5"}) {
        EXPECT_FALSE(StarsUI::LeftSeconds(end, 0).has_value()) << "'" << end << "'";
    }
    // The end is in milliseconds and the result in seconds: (61000 - 0) / 1000 = 61.
    EXPECT_EQ(StarsUI::LeftSeconds("61000", 0), 61);
}

class StarBoxWindow : public ::testing::Test {
protected:
    // No fake time is set here, so a test that needs an event end builds it from the current
    // clock.
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::RegisterEngineComponents();
        RegisterCashWindows();
        PlayerData::serverData() = protocol::RedPacketServerData{};
        PlayerData::serverData()->redOpen = true;
        toasts_ =
            EventCenter::ShowMessage.Subscribe([this](const std::string& t) { toasts_seen_.push_back(t); });
    }
    void TearDown() override {
        app_.reset();
        EventCenter::ClearAll();
        PlayerData::ResetProcessState();
        eng::Settings::Reset();
        eng::PlayerPrefs::Close();
    }
    StarsUI* Open() {
        auto* w = UIManager::instance()->Show<StarsUI>(eUIType::StarsUI);
        app_->StepFrames(1);
        return w;
    }
    std::unique_ptr<eng::Headless> app_ = std::make_unique<eng::Headless>();
    // Captures from the construction of the fixture on, so whatever a window logs while opening is
    // included.
    eng::LogCapture log_;
    eng::Connection toasts_;
    std::vector<std::string> toasts_seen_;
};

TEST_F(StarBoxWindow, CountsDownFromTheRecordsEndAndShowsTheBalances) {
    PlayerData::serverData()->starMoney = 1.25f;
    // 61 s rather than 60, because the first tick is already taken when the window opens: 61 - 1 =
    // 60 s shows as one minute and 0 seconds.
    PlayerData::serverData()->starFinishDate = std::to_string(eng::WallClock::NowUtcMs() + 61'000);
    PlayerData::SetStarNum(7);
    StarsUI* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->goldAmout.Get()->text, "1.25");
    // Only the count before the slash is fixed; the cost after it comes from the game's tables.
    EXPECT_THAT(w->starProgress.Get()->text, ::testing::StartsWith("7/"));
    EXPECT_THAT(w->leijiAmout.Get()->text, ::testing::MatchesRegex("累计[0-9]+\\.[0-9][0-9]可提现"));
    EXPECT_EQ(w->activityTime.Get()->text, "1分0秒");
    // Slightly more than a second, enough for the second tick and too short for a third.
    app_->StepSeconds(1.05f);
    EXPECT_EQ(w->activityTime.Get()->text, "59秒");
}

TEST_F(StarBoxWindow, AnEmptyEventEndShowsNoCountdownRatherThanActivityOver) {
    PlayerData::serverData()->starFinishDate = "";
    StarsUI* w = Open();
    ASSERT_NE(w, nullptr);
    // Long enough to expose a missing end treated as 0 seconds left: such a countdown would reach
    // the end text on its second tick.
    app_->StepSeconds(2.5f);
    EXPECT_EQ(w->activityTime.Get()->text, "");
    bool logged = false;
    // The missing countdown must leave a trace, so some captured line has to name the record
    // field.
    for (const std::string& line : log_.Lines()) {
        logged = logged || line.find("starFinishDate") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST_F(StarBoxWindow, TooFewStarsRefuseTheBoxAndWithdrawingSaysBalanceTooLow) {
    PlayerData::SetStarNum(0);
    StarsUI* w = Open();
    ASSERT_NE(w, nullptr);
    // Both taps are refused, and the two messages must come in the order of the taps.
    w->openButton.Get()->Click();
    w->lijiTxButton.Get()->Click();
    EXPECT_THAT(toasts_seen_, ::testing::ElementsAre(::testing::HasSubstr("星星数量不足"),
                                                     ::testing::HasSubstr("余额不足")));
    // A refused box leaves its button usable, so the player can try again once there are enough
    // stars.
    EXPECT_TRUE(w->openButton.Get()->interactable);
}

}  // namespace
}  // namespace game

namespace game {
namespace {

// The menu's star box button and, beside it, the star pill: the ready mark at the cost, not below
// it, and a refresh of its own within 16 real seconds.
TEST_F(StarBoxWindow, TheMenuButtonMarksAFullBoxAndRefreshesByItself) {
    eng::GameObject* menu = eng::GameObject::Create("menu");
    // The helper is given no references in this test, so it has to reach the pill and the notice
    // through the hierarchy. Their names and parents matter, and the objects are built before the
    // component is added. The spelling of the name is part of that.
    eng::GameObject* pill = eng::GameObject::Create("starProgess");
    pill->GetTransform()->SetParent(menu->GetTransform());
    auto* text = pill->AddComponent<eng::Text>();
    eng::GameObject* button = eng::GameObject::Create("StarBoxButton");
    button->GetTransform()->SetParent(menu->GetTransform());
    eng::GameObject* notice = eng::GameObject::Create("notice");
    notice->GetTransform()->SetParent(button->GetTransform());
    const int cost = 200;  // The shipped cost of a box (global row 1).
    PlayerData::SetStarNum(cost);
    auto* helper = button->AddComponent<StarBoxHelper>();
    app_->StepFrames(1);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(text->text, "200/200");
    EXPECT_TRUE(notice->ActiveSelf());
    // Nothing announces the change here: the helper has to notice it by its own timer.
    PlayerData::SetStarNum(cost - 1);
    app_->StepSeconds(9.5f);
    EXPECT_TRUE(notice->ActiveSelf()) << "no refresh before 10 s";
    // 9.5 + 6.6 = 16.1 s in all, just past the longest wait allowed. Together with the check at
    // 9.5 s this bounds the refresh from both sides. One star short, 199 of 200, already removes
    // the mark.
    app_->StepSeconds(6.6f);
    EXPECT_EQ(text->text, "199/200");
    EXPECT_FALSE(notice->ActiveSelf());
}

}  // namespace
}  // namespace game
