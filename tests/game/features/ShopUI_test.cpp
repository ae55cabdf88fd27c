// The shop headless: the rows of the item tab, the free gold row's amount at the stage the player
// really plays, the video rows' allowance and countdown, buying with gold and the owned counter's
// pulse, and the new day's reset.
#include "game/features/ShopUI.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/features/ShopItem.h"
#include "game/features/ShopOwnedItem.h"
#include "game/gamedata/ItemsManager.h"
#include "tests/game/features/support/SideWindowFixture.h"

namespace game::features_test {
namespace {

// Opens the shop in a side window fixture, finds its rows by id and checks their texts, buttons
// and effects. Row 1 is the gold paid for by a video and row 2 an item bought with gold. The state
// behind row 1 lives outside the window, as a count of videos left in the player data and an end
// time in itemDataDic, so tests can set it directly, before or after opening. Time moves in two
// ways: the fake wall clock jumps over long waits, and stepped frames let the rows redraw.
class ShopWindow : public SideWindowFixture {
protected:
    ShopUI* OpenShop() { return Open<ShopUI>(eUIType::ShopUI); }
    static std::vector<ShopItem*> Rows(ShopUI* ui) {
        return ui->itemContent->GetGameObject()->GetComponentsInChildren<ShopItem>(true);
    }
    // Returns null when no row carries the id, so callers assert on the result before they use it.
    static ShopItem* Row(ShopUI* ui, int id) {
        for (ShopItem* r : Rows(ui)) {
            if (r->data.id == id) {
                return r;
            }
        }
        return nullptr;
    }
    // A null component counts as not shown, so a false result alone does not prove that the
    // component exists.
    static bool Shown(const eng::Component* c) { return c != nullptr && c->GetGameObject()->ActiveSelf(); }
};

TEST_F(ShopWindow, ListsTheItemTabAndOffersGoldOfTheStageThePlayerReallyPlays) {
    struct Case {
        const char* what;
        int stage;
        const char* cost;
    };
    // Stage 1 gives 100 x 150 / 100 = 150, which the floor lifts to 2000. Stage 3 gives 3000 x 150
    // / 100 = 4500; dividing 150 by 100 first in whole numbers would give 1 and lose the bonus.
    // Stage 15 shows that a stage past the table still finds a row.
    const Case cases[] = {
        {"150 % of 100 is below the floor", 1, "2000"},
        {"150 % of 3000, multiplied before dividing", 3, "4500"},
        {"past the table's end, a row of its last ten", 15, "4500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set before the shop opens, because the row's amount is checked straight after opening.
        PlayerData::serverData()->stage = c.stage;
        ShopUI* ui = OpenShop();
        ASSERT_NE(ui, nullptr);
        ASSERT_EQ(Rows(ui).size(), 2u) << "only the rows of tab 1";
        ShopItem* gold = Row(ui, 1);
        ASSERT_NE(gold, nullptr);
        EXPECT_EQ(TextOf(gold->cost), c.cost);
        EXPECT_TRUE(Shown(gold->adsButton.Get()));
        EXPECT_FALSE(Shown(gold->buyButton.Get()));
        EXPECT_EQ(TextOf(Row(ui, 2)->cost), "300") << "an item row shows its price";
        // The shop is closed and given time to go, so that the next case opens it afresh with its
        // own stage.
        UIManager::instance()->CloseAll();
        app_.StepSeconds(0.3f);
    }
}

TEST_F(ShopWindow, AVideoPaysItsGoldThenTheRowCountsDownItsWait) {
    // Starting from zero makes the balance after the tap equal to the payment, 2000.
    PlayerData::SetCoin(0);
    ShopUI* ui = OpenShop();
    ShopItem* row = Row(ui, 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(TextOf(row->adsRemaindTime), "免费（5）");
    EXPECT_TRUE(row->adsButton->interactable);
    Tap(row->adsButton.Get());
    app_.StepFrames(1);
    EXPECT_EQ(PlayerData::Coin(), 2000);
    // The allowance is kept under itemKey with the row's id and falls from 5 to 4 with the video.
    EXPECT_EQ(PlayerData::GetInt(ShopItem::itemKey(1)), 4);
    EXPECT_EQ(TextOf(row->adsTime), "05:00");
    EXPECT_TRUE(Shown(row->adsTime.Get()));
    EXPECT_FALSE(Shown(row->adsRoot.Get()));
    EXPECT_FALSE(row->adsButton->interactable);

    // Of the 300 seconds about 59 are left after the jump of 240 and a little over one second of
    // frames, hence a match on 00:5 and not on an exact second.
    eng::WallClock::AdvanceFake(240);
    app_.StepSeconds(1.1f);
    EXPECT_THAT(TextOf(row->adsTime), ::testing::StartsWith("00:5"));
    // Together the jumps now make up the full 300 seconds, so the wait is over and the row offers
    // its four remaining videos.
    eng::WallClock::AdvanceFake(60);
    app_.StepSeconds(1.1f);
    EXPECT_TRUE(row->adsButton->interactable) << "usable again at 00:00";
    EXPECT_FALSE(Shown(row->adsTime.Get()));
    EXPECT_EQ(TextOf(row->adsRemaindTime), "免费（4）");
}

// The allowance is looked at before the wait: with 0 videos left the countdown stays hidden even
// while 120 seconds remain. The time text has minutes and seconds only, so 3900 seconds, which is
// 65 minutes, reads 05:00.
TEST_F(ShopWindow, TheRowsTimeDependentPartReadsTheAllowanceAndTheWait) {
    struct Case {
        const char* what;
        int left;
        int waitSec;
        const char* free;
        bool counting;
        const char* time;
        bool usable;
    };
    const Case cases[] = {
        {"no videos left", 0, 0, "免费（0）", false, "", false},
        {"no videos left while waiting", 0, 120, "免费（0）", false, "", false},
        {"an hour and five minutes reads 05:00", 3, 3900, "免费（3）", true, "05:00", false},
        {"ready", 3, 0, "免费（3）", false, "", true},
    };
    ShopUI* ui = OpenShop();
    ShopItem* row = Row(ui, 1);
    ASSERT_NE(row, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerData::SetInt(ShopItem::itemKey(1), c.left);
        // The dictionary holds the moment at which the wait ends, not its length, so the case's
        // seconds are added to the present local time. With 0 seconds the end is now, which counts
        // as over.
        ShopItem::itemDataDic()[1] = Utils::ConverDT2Secs(
            Utils::LocalDateTime(Utils::LocalSeconds(eng::WallClock::NowLocal()) + c.waitSec));
        // The test changes the data behind the row's back, so the redraw is asked for by hand.
        row->esayDirtyContent();
        EXPECT_EQ(TextOf(row->adsRemaindTime), c.free);
        EXPECT_EQ(Shown(row->adsTime.Get()), c.counting);
        EXPECT_EQ(Shown(row->adsRoot.Get()), !c.counting);
        if (c.counting) {
            EXPECT_EQ(TextOf(row->adsTime), c.time);
        }
        EXPECT_EQ(row->adsButton->interactable, c.usable);
    }
}

TEST_F(ShopWindow, BuyingWithGoldAddsTheItemAndItsCounterPulsesWithTheNewCount) {
    // Exactly the price of row 2, so the first purchase empties the purse and the second one must
    // fail.
    PlayerData::SetCoin(300);
    ShopUI* ui = OpenShop();
    ShopItem* row = Row(ui, 2);
    ASSERT_NE(row, nullptr);
    ShopOwnedItem* counter = nullptr;
    for (ShopOwnedItem* o : ui->GetGameObject()->GetComponentsInChildren<ShopOwnedItem>(true)) {
        // The counter is found by the item's id 3001, which differs from the shop row's id 2.
        counter = o->itemId == 3001 ? o : counter;
    }
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(TextOf(counter->num), "X0");
    Tap(row->buyButton.Get());
    app_.StepSeconds(0.2f);
    EXPECT_EQ(PlayerData::Coin(), 0);
    EXPECT_EQ(ItemsManager::GetItemNum(3001), 1);
    EXPECT_EQ(TextOf(counter->num), "X1");
    EXPECT_NE(counter->GetTransform()->LocalScale().x, 1.0f) << "the counter pulses";
    app_.StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(counter->GetTransform()->LocalScale().x, 1.0f);

    // With 0 gold left the tap changes nothing but the messages. The list must hold just this one,
    // so the successful purchase said nothing.
    Tap(row->buyButton.Get());
    app_.StepFrames(2);
    EXPECT_EQ(ItemsManager::GetItemNum(3001), 1);
    EXPECT_THAT(said_, ::testing::ElementsAre("金币不足"));
}

// Row 1 starts with no videos left and 300 seconds to wait, so both parts of the reset show. The
// reset is static and runs before any shop is open.
TEST_F(ShopWindow, ANewDayEndsTheWaitsAndGivesTheAllowanceBack) {
    PlayerData::SetInt(ShopItem::itemKey(1), 0);
    ShopItem::itemDataDic()[1] =
        Utils::ConverDT2Secs(Utils::LocalDateTime(Utils::LocalSeconds(eng::WallClock::NowLocal()) + 300));
    ShopUI::ClearDataForNewDay();
    EXPECT_TRUE(ShopItem::itemDataDic().empty());
    EXPECT_EQ(PlayerData::GetInt(ShopItem::itemKey(1)), 5);
    EXPECT_FALSE(eng::PlayerPrefs::HasKey(ShopItem::itemKey(2)))
        << "rows without a daily limit are left alone";
    ShopUI* ui = OpenShop();
    EXPECT_TRUE(Row(ui, 1)->adsButton->interactable);
}

}  // namespace
}  // namespace game::features_test
