// The first scene after login: the tutorial for a player below stage 2, with the tutorial's item
// counts set from the global table every time; the main menu for everyone else.
#include "game/shell/startup/FirstScene.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/resources/Resources.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"

namespace game {
namespace {

// Supplies ChooseFirstScene with its inputs: a small global table and a server record with a
// chosen stage. The item counts are the outcome to check.
class FirstSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Clears what earlier tests in the process left in the managers before the table and the
        // preferences are set up.
        eng::ProcessReset::All();
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        // Rows 13 to 17 hold the tutorial's counts for items 3001 to 3005, in that order: 3, 2, 1,
        // 4 and 6.
        eng::Resources::RegisterText("Configs/base",
                                     "########\nglobal\nid-variable\n1&5\n13&3\n14&2\n15&1\n16&4\n17&6\n");
        Configs::Update();
    }
    void TearDown() override {
        eng::ProcessReset::All();
        eng::Resources::UnregisterText("Configs/base");
        // Configs keeps what it last read, so it has to read again after the text is removed.
        Configs::Update();
        eng::PlayerPrefs::Close();
    }
    static void GiveStage(int stage) {
        // Starts from a new record, so nothing but the stage differs between cases.
        PlayerData::serverData() = protocol::RedPacketServerData{};
        PlayerData::serverData()->stage = stage;
    }
    static std::vector<int> Counts() {
        std::vector<int> counts;
        for (int id = 3001; id <= 3005; ++id) {
            counts.push_back(ItemsManager::GetItemNum(id));
        }
        return counts;
    }
    eng::LogCapture log_;
};

TEST_F(FirstSceneTest, BelowStageTwoTheTutorialStartsWithTheTablesItemCounts) {
    const std::vector<int> table = {3, 2, 1, 4, 6};
    for (int stage : {0, 1}) {
        GiveStage(stage);
        ItemsManager::SetItem(3001, 40);  // Counts are set, not added to.
        ItemsManager::SetItem(3004, 0);
        EXPECT_EQ(ChooseFirstScene(), "battle") << stage;
        EXPECT_EQ(Counts(), table) << stage;
    }
    // Before any server record the stage reads 1: the tutorial too.
    PlayerData::ResetProcessState();
    EXPECT_EQ(ChooseFirstScene(), "battle");
}

TEST_F(FirstSceneTest, FromStageTwoTheMainMenuAndTheItemsAreLeftAlone) {
    for (int stage : {2, 3, 57}) {
        GiveStage(stage);
        ItemsManager::SetItem(3001, 9);
        EXPECT_EQ(ChooseFirstScene(), "main") << stage;
        // Just item 3001 was given a count. The zeros show that the table's values were not
        // written.
        EXPECT_EQ(Counts(), (std::vector<int>{9, 0, 0, 0, 0})) << stage;
    }
}

TEST_F(FirstSceneTest, AMissingTableRowKeepsThatItemsCountAndSaysSo) {
    eng::Resources::RegisterText("Configs/base", "########\nglobal\nid-variable\n13&3\n14&2\n15&1\n16&4\n");
    Configs::Update();
    GiveStage(1);
    ItemsManager::SetItem(3005, 7);
    EXPECT_EQ(ChooseFirstScene(), "battle");
    // Row 17 is missing, so item 3005 keeps its 7 while the other four are still set.
    EXPECT_EQ(Counts(), (std::vector<int>{3, 2, 1, 4, 7}));
    EXPECT_TRUE(log_.Contains("第 17 行"));
}

}  // namespace
}  // namespace game
