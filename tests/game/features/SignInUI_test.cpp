// The sign-in week as the server's record draws it: which days read as signed, which one is
// highlighted next, the amounts from the sign-in table, and whether the button is live; a window
// opened during a battle pauses it and closing it leaves it paused.
#include "game/features/SignInUI.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/features/FeatureComponents.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

// Sets the server's sign-in record, opens the sign-in window and compares what it draws with the
// record. Each test starts from an empty record and an in-memory preference store, so nothing is
// carried over. Open steps one frame before the window is read. A record changed while the window
// is open is drawn after Refresh.
class SignInWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::RegisterEngineComponents();
        RegisterFeatureWindows();
        PlayerData::serverData() = protocol::RedPacketServerData{};
    }
    void TearDown() override {
        // The app goes first, so that anything its windows touch on their way out still finds the
        // player data and the open preferences.
        app_.reset();
        EventCenter::ClearAll();
        PlayerData::ResetProcessState();
        GlobalData::InBattle = false;
        // Needed because closing the window does not resume the battle: the battle test ends with
        // this flag still true.
        GlobalData::isPaused = false;
        eng::Settings::Reset();
        eng::PlayerPrefs::Close();
    }
    SignInUI* Open() {
        auto* w = UIManager::instance()->Show<SignInUI>(eUIType::SingInUI);
        app_->StepFrames(1);
        return w;
    }
    static bool Shown(const eng::ObjRef<eng::GameObject>& o) { return o && o->ActiveSelf(); }

    std::unique_ptr<eng::Headless> app_ = std::make_unique<eng::Headless>();
    // Declared after app_, so it is destroyed before it; TearDown resets the app earlier still,
    // while the capture is alive.
    eng::LogCapture quiet_;
};

// A record and the week it must draw. The count runs on past a week: 8 days with none signed today
// means one day of the second week, so day 1 is signed and day 2 is next. The button is live just
// when today is not yet signed.
struct WeekCase {
    int lxSignInDays;
    bool today;
    const char* signedDays;  // Day d signed: signedDays[d - 1] == 'x'.
    int highlighted;
    bool buttonLive;
};
// clang-format off
const WeekCase kWeeks[] = {
    {0, false, ".......", 1, true},
    {3, true,  "xxx....", 4, false},
    {7, true,  "xxxxxxx", 1, false},  // The week completes today: all seven signed, day 1 next.
    {8, false, "x......", 2, true},
};
// clang-format on

TEST_F(SignInWindow, TheRecordDecidesSignedDaysTheNextDayAndTheButton) {
    for (const WeekCase& c : kWeeks) {
        PlayerData::serverData()->lxSignInDays = c.lxSignInDays;
        PlayerData::serverData()->hasSignInToday = c.today;
        SignInUI* w = Open();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(w->items.size(), 7u);
        std::string seen;
        // Zero stands for no highlight yet, which works because the days count from 1. It also
        // lets the check below catch a second highlight.
        int highlighted = 0;
        for (const auto& ref : w->items) {
            SignInItem* item = ref.Get();
            ASSERT_NE(item, nullptr);
            EXPECT_NE(Shown(item->icon_opened), Shown(item->icon_unopen))
                << "exactly one icon, day " << item->day;
            // Builds the week as a string in the form of signedDays, so one comparison covers all
            // seven days and a failure shows the whole pattern.
            seen += Shown(item->icon_opened) ? 'x' : '.';
            if (Shown(item->bg_selected)) {
                EXPECT_EQ(highlighted, 0) << "one highlight only";
                highlighted = item->day;
            }
            // The reference's distance from the first element is its index, so the item at index 0
            // must be day 1.
            EXPECT_EQ(&ref - &w->items[0] + 1, item->day) << "the days come in order";
        }
        EXPECT_EQ(seen, c.signedDays) << "lxSignInDays " << c.lxSignInDays;
        EXPECT_EQ(highlighted, c.highlighted) << "lxSignInDays " << c.lxSignInDays;
        EXPECT_EQ(w->signInButton.Get()->interactable, c.buttonLive) << "lxSignInDays " << c.lxSignInDays;
        UIManager::instance()->CloseAll();
        // Gives the closing window time to go before the next case opens it with another record.
        app_->StepSeconds(0.5f);
    }
}

// Trailing zeros are kept, so a whole amount still reads 2.00Y.
TEST_F(SignInWindow, EachDayShowsItsAmountFromTheTableWithTwoDecimals) {
    SignInUI* w = Open();
    ASSERT_NE(w, nullptr);
    const std::vector<std::string> expected = {"0.30Y", "0.30Y", "0.50Y", "0.50Y", "0.80Y", "1.00Y", "2.00Y"};
    for (size_t i = 0; i < w->items.size(); ++i) {
        EXPECT_EQ(w->items[i]->amout.Get()->text, expected[i]) << "day " << i + 1;
    }
}

TEST_F(SignInWindow, ASignInInTheMiddleOfThePulseLeavesTheButtonAtItsOwnSize) {
    SignInUI* w = Open();
    ASSERT_NE(w, nullptr);
    app_->StepSeconds(0.75f);  // The pop-in is over; the pulse swells.
    // Guards the test's own premise: without a swollen button at this moment, the size check at
    // the end would prove nothing.
    ASSERT_GT(w->signInButton->GetTransform()->LocalScale().x, 1.01f) << "the live button pulses";
    PlayerData::serverData()->hasSignInToday = true;
    PlayerData::serverData()->lxSignInDays = 1;
    // Stopping the pulse must also restore the scale; a pulse merely cut off would leave the
    // button frozen at the size it had reached.
    w->Refresh();
    app_->StepSeconds(0.3f);
    EXPECT_FALSE(w->signInButton->interactable);
    EXPECT_FLOAT_EQ(w->signInButton->GetTransform()->LocalScale().x, 1);
}

TEST_F(SignInWindow, OpenedInABattleItPausesItAndClosingLeavesItPaused) {
    // Set before opening, because the window pauses the battle as it opens.
    GlobalData::InBattle = true;
    SignInUI* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(GlobalData::isPaused);
    w->closeButton.Get()->Click();
    app_->StepSeconds(0.5f);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::SingInUI), nullptr);
    EXPECT_TRUE(GlobalData::isPaused) << "the window it came from resumes the battle";
}

}  // namespace
}  // namespace game
