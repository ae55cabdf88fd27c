// Screenshots of the sign-in week and the lucky wheel through the GL renderer: the week with three
// days signed and the fourth highlighted (sign_in.png), the wheel at rest (lucky_wheel.png) and in
// the middle of a spin (lucky_wheel_spin.png), in <build>/artifacts for a person to look at. The
// checks make sure the day cards, the packets, the wheel's sectors and their amounts are drawn.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/features/LuckyWheelUI.h"
#include "game/features/SignInUI.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/UIManager.h"
#include "tests/render/support/Pixels.h"
#include "tests/render/support/ShellWindow.h"

namespace game {
namespace {

using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;
using eng::test::RegionOf;

class SignInWheelScreenshot : public test::ShellWindow {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShellWindow::SetUp());
        AddMainCamera("#4A9BF0");
    }
};

TEST_F(SignInWheelScreenshot, TheWeekWithThreeDaysSignedAndTheFourthNext) {
    PlayerData::serverData()->lxSignInDays = 3;
    PlayerData::serverData()->hasSignInToday = false;
    auto* week = UIManager::instance()->Show<SignInUI>(eUIType::SingInUI);
    ASSERT_NE(week, nullptr);
    app_.StepSeconds(0.6f);
    eng::CapturedImage img = screen_.Shoot("sign_in.png");
    for (int d = 0; d < 7; ++d) {
        SignInItem* day = week->items[static_cast<size_t>(d)].Get();
        EXPECT_GT(CountNear(img, Hex("#E53A30"), 50, RegionOf(day)), 600) << "day " << d + 1 << "'s packet";
        EXPECT_GT(CountNear(img, Hex("#E53A30"), 50, RegionOf(day->amout.Get())), 100)
            << "day " << d + 1 << "'s amount";
    }
    EXPECT_GT(CountNear(img, Hex("#5FC441"), 60, RegionOf(week->items[0].Get())), 200) << "day 1's tick";
    EXPECT_LT(CountNear(img, Hex("#5FC441"), 60, RegionOf(week->items[4].Get())), 20) << "day 5 has none";
    EXPECT_GT(CountNear(img, Hex("#FF9A2E"), 50, RegionOf(week->items[3]->bg_selected.Get())), 800)
        << "day 4's highlight";
    EXPECT_GT(CountNear(img, Hex("#5FC441"), 60, RegionOf(week->signInButton.Get())), 6000)
        << "the green button";
}

TEST_F(SignInWheelScreenshot, TheWheelAtRestAndInTheMiddleOfASpin) {
    PlayerData::serverData()->freeWheelTime = 3;
    auto* wheel = UIManager::instance()->Show<LuckyWheelUI>(eUIType::LuckyWheelUI);
    ASSERT_NE(wheel, nullptr);
    app_.StepSeconds(0.6f);
    eng::CapturedImage img = screen_.Shoot("lucky_wheel.png");
    const Region disc = RegionOf(wheel->RollPanel.Get());
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 40, disc), 2000) << "the sectors' red amounts and packets";
    EXPECT_GT(CountNear(img, Hex("#FFF1C9"), 20, disc), 20000) << "the pale sector tiles";
    EXPECT_GT(CountNear(img, Hex("#E53A30"), 50, RegionOf(wheel->leftTimes.Get())), 50) << "the spins left";

    PlayerData::serverData()->extra = R"({"wheelSeed": 6})";
    wheel->StartSpin();
    app_.StepSeconds(1.0f);
    ASSERT_EQ(wheel->curState, LuckyWheelUI::RollState::SpeedUp);
    img = screen_.Shoot("lucky_wheel_spin.png");
    EXPECT_GT(CountNear(img, Hex("#FFF1C9"), 20, disc), 20000) << "the turned tiles still drawn";
}

}  // namespace
}  // namespace game
