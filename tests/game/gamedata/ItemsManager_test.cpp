// Tests for ItemsManager: taking items away (SubItem's refusals), adding (gold, zero counts, the
// GainItem event, list order), setting, the stored JSON, item icons through the sprite mapping,
// and a stored inventory that does not parse.
#include "game/gamedata/ItemsManager.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/storage/PlayerPrefs.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"
#include "game/shell/SpriteMapping.h"
#include "tests/game/gamedata/PlayerDataFixture.h"

namespace game {
namespace {

using eng::PlayerPrefs;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Pair;
using testing_support::PlayerDataTest;

using ItemsManagerTest = PlayerDataTest;

// Flattens the live list into (id, num) pairs so matchers can check contents and order at once.
// The last test relies on items() loading the stored text by itself, since nothing else reads it
// first.
std::vector<std::pair<int, int>> Inventory() {
    std::vector<std::pair<int, int>> items;
    for (const Item& item : ItemsManager::items().items) {
        items.emplace_back(item.id, item.num);
    }
    return items;
}

struct SubCase {
    const char* name;
    int id, num;
    // Serves twice: as the result expected from SubItem, and as whether the stored text must have
    // changed.
    bool taken;
    int left;  // Count of 3002 afterwards; 2 were in stock.
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// SubCase; without it a failure would print the struct as raw bytes.
void PrintTo(const SubCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const SubCase kSubCases[] = {
    {"MoreThanInStockIsRefused", 3002, 3, false, 2},
    {"AllInStockIsTaken", 3002, 2, true, 0},
    {"FewerThanInStockAreTaken", 3002, 1, true, 1},
    {"ZeroIsRefused", 3002, 0, false, 2},
    {"ANegativeCountIsRefused", 3002, -1, false, 2},
    {"AnItemNotInTheListIsRefused", 3005, 1, false, 2},
};
// clang-format on

class ItemsManagerSubItem : public ItemsManagerTest, public ::testing::WithParamInterface<SubCase> {};

TEST_P(ItemsManagerSubItem, TakesOnlyWhatIsThere) {
    ItemsManager::SetItem(3002, 2);
    const std::string before = PlayerPrefs::GetString("_items");
    EXPECT_EQ(ItemsManager::SubItem(GetParam().id, GetParam().num), GetParam().taken);
    EXPECT_EQ(ItemsManager::GetItemNum(3002), GetParam().left);
    // The size also holds for the row that takes 2 of 2: the entry stays listed with count 0
    // instead of being erased.
    EXPECT_EQ(Inventory().size(), 1u);  // A refused id is not added.
    EXPECT_EQ(PlayerPrefs::GetString("_items") != before, GetParam().taken);
}
INSTANTIATE_TEST_SUITE_P(Counts, ItemsManagerSubItem, ::testing::ValuesIn(kSubCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ItemsManagerTest, AddingGoldPaysCoinsAndLeavesTheInventoryAlone) {
    PlayerData::SetCoin(7);
    std::vector<std::pair<int, int>> gold;
    // Declared after `gold`, so it is destroyed first and the listener cannot outlive the vector
    // it captures by reference.
    eng::Connection goldListener =
        EventCenter::AddGold.Subscribe([&gold](int from, int to) { gold.emplace_back(from, to); });
    Record(EventCenter::GainItem, "GainItem");
    ItemsManager::AddItem(ItemsManager::kGoldId, 50);
    EXPECT_THAT(gold, ElementsAre(Pair(7, 57)));
    EXPECT_THAT(Inventory(), IsEmpty());
    // The gold path writes no inventory key at all, not even an empty list.
    EXPECT_FALSE(PlayerPrefs::HasKey("_items"));
    EXPECT_THAT(calls_, IsEmpty());
}

TEST_F(ItemsManagerTest, AddingItemsKeepsFirstAppearanceOrderAndRaisesGainItemForPositiveCounts) {
    std::vector<std::pair<int, int>> gained;
    eng::Connection listening =
        EventCenter::GainItem.Subscribe([&gained](int id, int num) { gained.emplace_back(id, num); });
    ItemsManager::AddItem(3002, 1);
    ItemsManager::AddItem(3001, 0);  // Listed with 0, no event.
    ItemsManager::AddItem(3001, 2);
    ItemsManager::AddItem(3002, 3);
    ItemsManager::SetItem(3004, 5);  // Set quietly.
    EXPECT_THAT(gained, ElementsAre(Pair(3002, 1), Pair(3001, 2), Pair(3002, 3)));
    // Adding 0 of 3001 already reserved its second place, so the later 2 land there; 3002 keeps
    // the first place and grows from 1 to 4.
    EXPECT_THAT(Inventory(), ElementsAre(Pair(3002, 4), Pair(3001, 2), Pair(3004, 5)));
    EXPECT_EQ(PlayerPrefs::GetString("_items"),
              R"({"items":[{"id":3002,"num":4},{"id":3001,"num":2},{"id":3004,"num":5}]})");
}

TEST_F(ItemsManagerTest, SettingGoldAsAnItemIsRefused) {
    ItemsManager::SetItem(ItemsManager::kGoldId, 9);
    EXPECT_THAT(Inventory(), IsEmpty());
    EXPECT_TRUE(log_.Contains("gold is kept as coins"));
}

TEST_F(ItemsManagerTest, ItemIconsComeFromTheSpriteMappingByIdAndSize) {
    // Without this check the comparisons below would also pass if both lookups returned null.
    ASSERT_NE(ItemsManager::GetItemSprite(3001, false), nullptr);
    EXPECT_EQ(ItemsManager::GetItemSprite(3001, false), SpriteMapping::GetSprite("3001"));
    EXPECT_EQ(ItemsManager::GetItemSprite(3001, true), SpriteMapping::GetSprite("3001_big"));
    // Rules out that the icon matched only because both lookups fell back to the "default" sprite.
    EXPECT_NE(ItemsManager::GetItemSprite(3001, false), SpriteMapping::GetSprite("default"));
}

TEST_F(ItemsManagerTest, AnInventoryThatDoesNotParseReadsEmptyUntilTheNextChangeReplacesIt) {
    // The closing "]}" is missing, so the one entry looks complete but the text as a whole is not
    // JSON.
    PlayerPrefs::SetString("_items", "{\"items\":[{\"id\":3001,\"num\":2}");
    EXPECT_EQ(ItemsManager::GetItemNum(3001), 0);
    EXPECT_EQ(log_.Count("【解析错误】ItemsManager"), 1);
    // The failed read leaves the broken text in the store; it is the AddItem below that replaces
    // it. That add starts from the empty list, so 3001 is gone afterwards and 3003 stands alone.
    EXPECT_EQ(PlayerPrefs::GetString("_items"), "{\"items\":[{\"id\":3001,\"num\":2}");
    ItemsManager::AddItem(3003, 1);
    EXPECT_EQ(PlayerPrefs::GetString("_items"), R"({"items":[{"id":3003,"num":1}]})");
    EXPECT_EQ(log_.Count("【解析错误】ItemsManager"), 1);  // Read once per process.
}

TEST_F(ItemsManagerTest, AStoredInventoryWithMissingCountsReadsThemAsZero) {
    PlayerPrefs::SetString("_items", R"({"items":[{"id":3001},{"id":3002,"num":4}]})");
    EXPECT_THAT(Inventory(), ElementsAre(Pair(3001, 0), Pair(3002, 4)));
}

}  // namespace
}  // namespace game
