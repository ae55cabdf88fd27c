// The battle screen drawn by the GL renderer off-screen while a level is played: the dealt pile on
// the table, the top bar with clock, merge count and gold, the item buttons, a merge burst at the
// middle slot with coins flying to the gold counter, the combo badge over toys in the slots, a
// freeze with its frost and the skill banner, and the fireworks of a win. PNGs go to
// <build>/artifacts/ for a person to look at; the checks make sure the screen is drawn, not blank.
#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/render/MeshRenderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "game/battle/ComposeSkill.h"
#include "game/shell/startup/SceneMapping.h"
#include "tests/render/support/BattleWindow.h"

namespace game::battle_test {
namespace {

// Distinct colours in a region of the image, coarsely binned; a blank area has one or two.
int Colours(const eng::CapturedImage& img, int x0, int y0, int x1, int y1) {
    std::set<int> seen;
    for (int y = y0; y < y1 && y < img.height; y += 3) {
        const int row = img.height - 1 - y;
        for (int x = x0; x < x1 && x < img.width; x += 3) {
            const uint8_t* p = &img.rgba[(size_t(row) * img.width + x) * 4];
            seen.insert((p[0] / 32) * 64 + (p[1] / 32) * 8 + p[2] / 32);
        }
    }
    return static_cast<int>(seen.size());
}

class TheBattleScreen : public BattleWindow {
protected:
    void SetUp() override { OpenInWindow(5); }
};

TEST_F(TheBattleScreen, ShowsThePileTheCountersAndAMergeWithFlyingCoins) {
    const eng::CapturedImage pile = screen_.Shoot("battle-pile.png");
    EXPECT_GT(Colours(pile, 100, 400, 650, 1000), 12) << "toys of many colours on the table";
    EXPECT_GT(Colours(pile, 0, 1134, 750, 1334), 5) << "the top bar with its counters";
    EXPECT_GT(Colours(pile, 0, 0, 750, 180), 5) << "the item buttons";
    const auto kinds = Kinds();
    PickKind(kinds[0], 3);
    PickKind(kinds[1], 1);
    app_.StepUntil([&] { return B().combo.composeCount == 1; }, 300);
    app_.StepFrames(12);
    const eng::CapturedImage merge = screen_.Shoot("battle-merge.png");
    EXPECT_GT(Colours(merge, 0, 180, 750, 420), 6) << "the slots, the burst and the coins";
}

// Mean colour of a region (RGB, 0..255).
std::array<int, 3> Mean(const eng::CapturedImage& img, int x0, int y0, int x1, int y1) {
    long sum[3] = {0, 0, 0};
    long n = 0;
    for (int y = y0; y < y1 && y < img.height; y += 2) {
        const int row = img.height - 1 - y;
        for (int x = x0; x < x1 && x < img.width; x += 2) {
            const uint8_t* p = &img.rgba[(size_t(row) * img.width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                sum[c] += p[c];
            }
            ++n;
        }
    }
    return {int(sum[0] / std::max(1L, n)), int(sum[1] / std::max(1L, n)), int(sum[2] / std::max(1L, n))};
}

TEST_F(TheBattleScreen, ShowsTheStartWithNoComboBadgeAndNoFrost) {
    ASSERT_NE(ui_->comboGroup.Get(), nullptr);
    const eng::CapturedImage start = screen_.Shoot("battle-start.png");
    EXPECT_FLOAT_EQ(ui_->comboGroup->alpha, 0) << "no combo before the first merge";
    EXPECT_FLOAT_EQ(ui_->freezeImg->color.a, 0);
    EXPECT_GT(Colours(start, 100, 400, 650, 1000), 12);
}

TEST_F(TheBattleScreen, ShowsTheComboBadgeOverToysInTheSlotsMidLevel) {
    const auto kinds = Kinds();
    PickKind(kinds[0], 3);
    app_.StepUntil([&] { return B().combo.composeCount == 1; }, 300);
    PickKind(kinds[1], 3);
    app_.StepUntil([&] { return B().combo.composeCount == 2; }, 300);
    PickKind(kinds[2], 2);
    PickKind(kinds[3], 1);
    app_.StepFrames(40);
    ASSERT_GE(B().combo.comboCount, 2) << "two merges in a row";
    EXPECT_GT(ui_->comboGroup->alpha, 0.5f) << "the badge shows while the combo runs";
    EXPECT_EQ(ui_->combText->text, fmt::format("x{}", B().combo.comboCount));
    const eng::CapturedImage mid = screen_.Shoot("battle-combo.png");
    EXPECT_GT(Colours(mid, 0, 180, 750, 420), 6) << "toys in the slots";
    const std::array<int, 3> badge = Mean(mid, 320, 1165, 430, 1205);
    EXPECT_GT(badge[0] + badge[2], 2 * badge[1] + 60) << "the pink-violet badge under the clock";
}

TEST_F(TheBattleScreen, ShowsTheFrostAndTheSkillBannerDuringAFreeze) {
    const eng::CapturedImage before = screen_.Shoot("battle-before-freeze.png");
    // The ice cube toy's skill, as when three of them merge: its flight to the clock, its banner.
    ASSERT_TRUE(B().UseSkill(2002, static_cast<int>(ComposeSkill::freeze), 1, 8, {375, 700}, false));
    EXPECT_FLOAT_EQ(ui_->skillImg->color.a, 4);
    app_.StepUntil([&] { return B().clock.freezeTime > 0; }, 240);
    app_.StepFrames(10);
    ASSERT_GT(B().clock.freezeTime, 2) << "the clock is frozen";
    EXPECT_FLOAT_EQ(ui_->freezeImg->color.a, 1) << "full frost from 2 s of freeze left";
    EXPECT_GT(ui_->skillImg->color.a, 1) << "the banner is still opaque";
    const eng::CapturedImage frozen = screen_.Shoot("battle-freeze.png");
    const std::array<int, 3> edge0 = Mean(before, 0, 300, 40, 1000);
    const std::array<int, 3> edge1 = Mean(frozen, 0, 300, 40, 1000);
    EXPECT_GT(edge1[2] + edge1[1], edge0[2] + edge0[1] + 40) << "frost on the screen's edge";
    const std::array<int, 3> centre0 = Mean(before, 250, 500, 500, 800);
    const std::array<int, 3> centre1 = Mean(frozen, 250, 500, 500, 800);
    EXPECT_LT(std::abs(centre1[0] - centre0[0]), 40) << "the pile stays in sight";
    // The banner fades during its fourth second and is gone after it.
    app_.StepSeconds(4.2f);
    EXPECT_FLOAT_EQ(ui_->skillImg->color.a, 0);
}

TEST_F(TheBattleScreen, DressesTheTableInTheChosenTheme) {
    eng::MeshRenderer* ground =
        ui_->battleRoot->Find("ground")->GetGameObject()->GetComponent<eng::MeshRenderer>();
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->SharedMaterial(), SceneMapping::instance().GetSceneMat(1).mat);
    ui_->ShowScene(3);
    EXPECT_EQ(ground->SharedMaterial(), SceneMapping::instance().GetSceneMat(3).mat);
    const eng::CapturedImage themed = screen_.Shoot("battle-theme3.png");
    const std::array<int, 3> table = Mean(themed, 80, 250, 200, 350);
    EXPECT_GT(table[0], table[1]) << "the pink table of theme 3";
}

TEST_F(TheBattleScreen, ShowsFireworksAtTheWin) {
    for (const std::string& kind : Kinds()) {
        PickKind(kind, 3);
        app_.StepFrames(20);
    }
    app_.StepSeconds(1.0f);
    const eng::CapturedImage win = screen_.Shoot("battle-win.png");
    EXPECT_GT(Colours(win, 100, 400, 650, 1100), 6);
}

}  // namespace
}  // namespace game::battle_test
