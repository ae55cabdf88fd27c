// The task window headless: the main line follows the levels through the table and past its end,
// a daily task is collected once at its target, and every counter the game raises is the one the
// window reads.
#include "game/features/DailyTaskUI.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/Graphic.h"
#include "game/features/MainLineTaskItem.h"
#include "game/gamedata/ItemsManager.h"
#include "game/shell/startup/LoginManager.h"
#include "tests/game/features/support/SideWindowFixture.h"

namespace game::features_test {
namespace {

// Adds to the shared side-window fixture, which supplies Open, Tap, TextOf, the engine instance
// and the list of messages said.
class TaskWindow : public SideWindowFixture {
protected:
    DailyTaskUI* OpenTasks() { return Open<DailyTaskUI>(eUIType::TaskUI); }
    // The reference is tested before it is followed, so an unset image reads as not shown.
    static bool Shown(const eng::ObjRef<eng::Image>& i) { return i && i->GetGameObject()->ActiveSelf(); }
};

// Progress and the collected mark are stored under separate keys, so the daily reset has to clear
// both.
TEST_F(TaskWindow, TheKeyBuildersNameTheStoredCounters) {
    EXPECT_EQ(TaskItem::GetStorageKey(3), "taskId_3");
    EXPECT_EQ(TaskItem::TaskFetchedKey(2), "taskFetched_2");
}

TEST_F(TaskWindow, TheMainLineRowFollowsTheLevelsAndAsksTenMorePastTheTable) {
    struct Case {
        const char* what;
        int stage;
        int counter;  // The last main-line task collected; 1000: none.
        const char* title;
        const char* progress;
        bool collectable;
    };
    // A main-line id is 1000 plus its level target: after 1005 comes the task for 10 levels, and
    // past the last row, 1020, each further task asks for ten more, 20 + 10 = 30. The current
    // stage itself is the progress here, so stage 5 already fulfils a target of 5.
    const Case cases[] = {
        {"nothing collected, on stage 5", 5, 1000, "完成5关", "5/5", true},
        {"on stage 4, one level short", 4, 1000, "完成5关", "4/5", false},
        {"1005 collected: the next task", 7, 1005, "完成10关", "7/10", false},
        {"1020 collected: ten levels more", 30, 1020, "完成30关", "30/30", true},
        {"1030 collected past the table", 35, 1030, "完成40关", "35/40", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerData::serverData()->stage = c.stage;
        PlayerData::SetInt(TaskItem::GetStorageKey(TaskItem::kMainLine), c.counter);
        DailyTaskUI* ui = OpenTasks();
        ASSERT_NE(ui, nullptr);
        ASSERT_EQ(ui->items.size(), 4u);
        TaskItem* row = ui->items[0].Get();
        ASSERT_NE(dynamic_cast<MainLineTaskItem*>(row), nullptr) << "the first row is the main line";
        EXPECT_EQ(TextOf(row->title), c.title);
        EXPECT_EQ(TextOf(row->progress), c.progress);
        EXPECT_EQ(Shown(row->lightImgae), c.collectable);
        // No daily counter is raised in this test, so the main line alone decides whether a reward
        // is waiting.
        EXPECT_EQ(DailyTaskUI::HasReward(), c.collectable);
        UIManager::instance()->CloseAll();
        // Lets the closed window finish before the next row opens it again.
        app_.StepSeconds(0.3f);
    }
}

TEST_F(TaskWindow, CollectingTheMainLinePaysItsGoldAndShowsTheNextTask) {
    PlayerData::serverData()->stage = 5;
    PlayerData::SetCoin(0);
    DailyTaskUI* ui = OpenTasks();
    ASSERT_NE(ui, nullptr);
    TaskItem* row = ui->items[0].Get();
    Tap(row->ItemButton.Get());
    app_.StepFrames(2);
    EXPECT_EQ(PlayerData::Coin(), 100);
    // Collecting stores the id of the paid task, and the row derives its next task from it: 10
    // levels, with stage 5 still short.
    EXPECT_EQ(TaskItem::Counter(TaskItem::kMainLine), 1005);
    EXPECT_EQ(TextOf(row->title), "完成10关");
    EXPECT_FALSE(Shown(row->lightImgae));
    // The same button now stands for the next task, so a second tap is refused and the gold stays
    // at 100.
    Tap(row->ItemButton.Get());
    app_.StepFrames(2);
    EXPECT_EQ(PlayerData::Coin(), 100);
    EXPECT_THAT(said_, ::testing::ElementsAre("未达成"));
}

TEST_F(TaskWindow, ADailyTaskAtItsTargetIsCollectedOnceAndShowsItsMark) {
    PlayerData::SetCoin(0);
    // The counters are raised through the same call the game uses, before the window opens and
    // reads them. Three starts meet the target of 3; a single video stays at 1 of 3.
    for (int i = 0; i < 3; ++i) {
        TaskItem::Raise(TaskItem::kLevelsStarted);
    }
    TaskItem::Raise(TaskItem::kVideosWatched);
    DailyTaskUI* ui = OpenTasks();
    ASSERT_NE(ui, nullptr);
    TaskItem* levels = ui->items[1].Get();
    TaskItem* videos = ui->items[2].Get();
    EXPECT_EQ(TextOf(levels->title), "开始游戏3次") << "num is the target";
    EXPECT_EQ(TextOf(levels->progress), "3/3");
    EXPECT_EQ(TextOf(levels->amout), "+50");
    EXPECT_TRUE(Shown(levels->lightImgae));
    EXPECT_EQ(TextOf(videos->progress), "1/3");
    EXPECT_FALSE(Shown(videos->lightImgae));

    Tap(levels->ItemButton.Get());
    app_.StepFrames(2);
    EXPECT_EQ(PlayerData::Coin(), 50);
    EXPECT_TRUE(Shown(levels->fetched));
    EXPECT_FALSE(levels->progress->GetGameObject()->ActiveSelf()) << "the progress hides once collected";
    EXPECT_FALSE(Shown(levels->lightImgae));
    // One task is already collected and the other is unmet. Neither pays, and each gives its own
    // message, in the order of the taps.
    Tap(levels->ItemButton.Get());
    Tap(videos->ItemButton.Get());
    app_.StepFrames(2);
    EXPECT_EQ(PlayerData::Coin(), 50);
    EXPECT_THAT(said_, ::testing::ElementsAre("已领取", "未达成"));
}

TEST_F(TaskWindow, ADailyItemRewardGoesToTheInventory) {
    for (int i = 0; i < 3; ++i) {
        TaskItem::Raise(TaskItem::kItemsUsed);
    }
    DailyTaskUI* ui = OpenTasks();
    ASSERT_NE(ui, nullptr);
    Tap(ui->items[3]->ItemButton.Get());
    app_.StepFrames(2);
    // The reward here is an item, two of id 3001, so it shows up in the item count instead of the
    // gold.
    EXPECT_EQ(ItemsManager::GetItemNum(3001), 2);
}

TEST_F(TaskWindow, TheDailyResetClearsTheDailyTasksAndKeepsTheMainLine) {
    // The loop relies on the daily conditions being consecutive numbers from kLevelsStarted to
    // kItemsUsed.
    for (int cond = TaskItem::kLevelsStarted; cond <= TaskItem::kItemsUsed; ++cond) {
        PlayerData::SetInt(TaskItem::GetStorageKey(cond), 3);
        PlayerData::SetInt(TaskItem::TaskFetchedKey(cond), 1);
    }
    // 1010 is progress through the whole game, not of a day. Losing it in the reset would let the
    // player collect the same main-line rewards again.
    PlayerData::SetInt(TaskItem::GetStorageKey(TaskItem::kMainLine), 1010);
    LoginManager::ClearDailyData();
    for (int cond = TaskItem::kLevelsStarted; cond <= TaskItem::kItemsUsed; ++cond) {
        EXPECT_EQ(TaskItem::Counter(cond), 0) << cond;
        EXPECT_FALSE(TaskItem::hasFetched(cond)) << cond;
    }
    EXPECT_EQ(TaskItem::Counter(TaskItem::kMainLine), 1010);
}

}  // namespace
}  // namespace game::features_test
