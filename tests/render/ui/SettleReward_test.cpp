// Screenshots of the gold multiplier window over a won level through the GL renderer at phone
// size: the slot machine's reels spinning (settle_reward_spin.png) and, once they stopped, the
// x10 reward with its coins falling into the coin view (settle_reward_coins.png), in
// <build>/artifacts for a person to look at. The checks make sure the reels' symbols, the badge
// and the coins filmed into the texture are really drawn.
#include <string>

#include <gtest/gtest.h>

#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/features/SettleRewardUI.h"
#include "game/features/TigerMachine.h"
#include "tests/render/support/BattleWindow.h"
#include "tests/render/support/Pixels.h"

namespace game::battle_test {
namespace {

using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;
using eng::test::RegionOf;

using SettleRewardScreenshot = BattleWindow;

TEST_F(SettleRewardScreenshot, TheReelsSpinningThenTheX10CoinRain) {
    ASSERT_NO_FATAL_FAILURE(Open(3));  // Stage 3 always pays x10.
    B().earned.gold = 120;
    GlobalData::InBattle = false;
    auto* w = UIManager::instance()->Show<SettleRewardUI>(eUIType::SettleRewardUI);
    ASSERT_NE(w, nullptr);
    app_.StepSeconds(1.0f);
    eng::CapturedImage img = Shoot("settle_reward_spin.png");
    const Region reels = RegionOf(w->tigerMachine.Get());
    EXPECT_GT(CountNear(img, Hex("#FFC629"), 60, reels), 1500) << "coin and star symbols on the reels";
    EXPECT_GT(CountNear(img, Hex("#FFFFFF"), 30, reels), 5000) << "the reels' white windows";

    ASSERT_TRUE(app_.StepUntil([w] { return w->Revealed(); }, 60 * 7));
    app_.StepSeconds(3.0f);  // A second to the rain, then the coins fall and pile up.
    img = Shoot("settle_reward_coins.png");
    const Region view = RegionOf(w->dstRt.Get());
    EXPECT_GT(CountNear(img, Hex("#E0A100"), 60, view), 4000) << "the coins filmed into the view";
    EXPECT_GT(CountNear(img, Hex("#C05CF0"), 80, RegionOf(w->multiplys[5].Get())), 1500) << "the x10 badge";
    EXPECT_GT(CountNear(img, Hex("#FFC629"), 50, RegionOf(w->goldAddText2.Get())), 300) << "+1200";
    // Under the tray (past the badge's shadow) only the white panel: the pay table the reward grew
    // over reaches lower than the tray, and must not peek out.
    const Region below{view.x0, view.y0 - 28, view.x1, view.y0 - 10};
    EXPECT_GT(CountNear(img, Hex("#FFFFFF"), 6, below), eng::test::Area(below) * 98 / 100)
        << "nothing under the coin tray";
}

}  // namespace
}  // namespace game::battle_test
