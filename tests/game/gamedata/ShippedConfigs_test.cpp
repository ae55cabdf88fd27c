// Tests that the shipped resources/Configs/base.txt loads cleanly and holds together: every id a
// table uses resolves, every stage can be dealt, and the curve of docs/difficulty.md holds.
#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/gamedata/Configs.h"

namespace game {
namespace {

// Checks the shipped tables against one another, so that a wrong id or count in the data fails
// here and not during play. The fixture reloads the static Configs tables and captures the log
// around each test. The tests then walk a table by rising key and use ToysOf, IsSpecial and
// IsReward to follow its ids into other tables. Failure messages in those walks carry the row's
// id, which points straight at the line of data to mend.
constexpr int kGoldItem = 4001;
constexpr int kGoldToy = 2005;
constexpr int kFirstSpecialToy = 2308;
constexpr int kWindToy = 2011;
// No stage may list this group: NewToyGroupsArriveOverTheStages leaves it out of the ordinary
// groups and then demands that the two sets be equal.
constexpr int kSpecialGroup = 99;

// Skill kinds that are drawn larger and dealt first (all but none and the gold and star kinds).
bool IsSpecial(const Configs::toiesItem& toy) {
    // Effects 1 to 10 and those from 14 up pass; 0, 11, 12 and 13 do not. The wind toy, whose
    // effect is 14, therefore counts as special.
    return toy.effect != 0 && (toy.effect <= 10 || toy.effect > 13);
}

// Walks the toys and not the groups, so a toy is returned once even if its group is listed twice,
// and a group without toys adds nothing. The pointers lead into the loaded table and must not be
// kept across a reload.
std::vector<const Configs::toiesItem*> ToysOf(const std::vector<int>& groups) {
    std::vector<const Configs::toiesItem*> toys;
    for (const auto& [id, toy] : Configs::toies()) {
        if (std::find(groups.begin(), groups.end(), toy.group) != groups.end()) {
            toys.push_back(&toy);
        }
    }
    return toys;
}

// Gold needs its own clause because the item table holds only 3001 to 3005, as the keyed-table
// test demands; 4001 would not be found there.
bool IsReward(int id) {
    return id == kGoldItem || Configs::item().count(id) == 1;
}

// Keys come out ascending and unique because a Table is a std::map with int keys. That is also why
// MiracleTypesHaveEveryLevelUpToAFreeLastOne can pass its own std::map here.
template <typename Record>
std::vector<int> KeysOf(const Configs::Table<Record>& table) {
    std::vector<int> keys;
    for (const auto& [key, row] : table) {
        keys.push_back(key);
    }
    return keys;
}

// Both ends are included, so Range(3001, 3005) gives five keys; a start above the end gives an
// empty list.
std::vector<int> Range(int from, int to) {
    std::vector<int> keys;
    for (int key = from; key <= to; ++key) {
        keys.push_back(key);
    }
    return keys;
}

class ShippedConfigs : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test reads half-loaded
    // tables. TearDown still runs after such a failure.
    void SetUp() override {
        Configs::Update();
        eng::Result<void> loaded = Configs::LoadAll();
        ASSERT_TRUE(loaded.has_value()) << loaded.error().message;
    }
    void TearDown() override { Configs::Update(); }
    // As a member it is constructed before SetUp runs, so it is already listening when LoadAll
    // logs.
    eng::LogCapture log_;
};

// SetUp has already asserted that the load succeeded. This test is stricter: a load that succeeds
// but logs a line still fails.
TEST_F(ShippedConfigs, LoadAllEighteenTablesWithoutAWarning) {
    EXPECT_FALSE(Configs::ecpm().empty());
    EXPECT_FALSE(Configs::starBox().empty());
    EXPECT_THAT(log_.Lines(), ::testing::IsEmpty());  // Also no repeated keys.
}

struct KeyedTable {
    const char* name;
    // A function and not a ready list, because kKeyedTables is built before any fixture has loaded
    // the tables. The keys are read only when the test body calls it.
    std::function<std::vector<int>()> keys;
    std::vector<int> expected;
};
// GoogleTest finds this by argument type and prints the table's name in place of the struct's raw
// bytes.
void PrintTo(const KeyedTable& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const KeyedTable kKeyedTables[] = {
    {"combo", [] { return KeysOf(Configs::combo()); }, Range(1, 100)},
    {"rankReward", [] { return KeysOf(Configs::rankReward()); }, Range(1, 101)},
    {"global", [] { return KeysOf(Configs::global()); }, Range(1, 17)},
    {"redPacketGlobal", [] { return KeysOf(Configs::redPacketGlobal()); }, Range(1, 8)},
    {"signIn", [] { return KeysOf(Configs::signIn()); }, Range(1, 7)},
    {"turntable", [] { return KeysOf(Configs::turntable()); }, Range(1, 8)},
    {"endless", [] { return KeysOf(Configs::endless()); }, {1}},
    {"item", [] { return KeysOf(Configs::item()); }, Range(3001, 3005)},
};
// clang-format on

class ShippedKeyedTable : public ShippedConfigs, public ::testing::WithParamInterface<KeyedTable> {};

// Compares whole key lists, so a surplus row fails just as a missing one does: a row 102 in
// rankReward would break the match with 1 to 101.
TEST_P(ShippedKeyedTable, HoldsExactlyTheRowsTheGameLooksUp) {
    EXPECT_EQ(GetParam().keys(), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Tables, ShippedKeyedTable, ::testing::ValuesIn(kKeyedTables),
                         [](const auto& info) { return std::string(info.param.name); });

// Readers draw 1..largest key (names) or walk up from the first level (ladder, stages).
TEST_F(ShippedConfigs, ContiguousTablesRunFromOneWithoutGaps) {
    // Since keys are unique and ascending, comparing them with 1 to the row count finds any gap.
    // Keys 1, 2, 4 have size 3 and are compared with 1, 2, 3, which fails.
    const std::vector<int> stages = KeysOf(Configs::stage());
    ASSERT_GE(stages.size(), 100u);
    EXPECT_EQ(stages, Range(1, static_cast<int>(stages.size())));
    const std::vector<int> names = KeysOf(Configs::name());
    EXPECT_EQ(names, Range(1, static_cast<int>(names.size())));
    const std::vector<int> ladder = KeysOf(Configs::redPacket());
    EXPECT_EQ(ladder, Range(1, static_cast<int>(ladder.size())));
    EXPECT_FALSE(Configs::dailyReward().empty());
}

TEST_F(ShippedConfigs, EveryStagesGroupsHoldItsKinds) {
    for (const auto& [id, stage] : Configs::stage()) {
        // toyNumber counts different kinds, so groups holding four toys cannot serve a stage that
        // asks for five.
        EXPECT_GE(static_cast<int>(ToysOf(stage.toyGroup).size()), stage.toyNumber) << "stage " << id;
        EXPECT_GT(stage.times, 0) << "stage " << id;
        EXPECT_GT(stage.gold, 0) << "stage " << id;
        EXPECT_GT(stage.scale, 0) << "stage " << id;
    }
}

TEST_F(ShippedConfigs, EveryGoldStageDealsTheGoldToyBesideEnoughOtherKinds) {
    int goldStages = 0;
    for (const auto& [id, stage] : Configs::stage()) {
        if (stage.stageType != 1) {
            continue;
        }
        ++goldStages;
        const std::vector<const Configs::toiesItem*> toys = ToysOf(stage.toyGroup);
        // Toy ids are looked for among the stage's own groups, so 0 here means that the stage does
        // not list the gold toy's group.
        const auto gold =
            std::count_if(toys.begin(), toys.end(), [](auto* toy) { return toy->id == kGoldToy; });
        EXPECT_EQ(gold, 1) << "stage " << id;
        EXPECT_GE(stage.conditions, 1) << "stage " << id;
        EXPECT_LT(stage.conditions, stage.toyNumber) << "stage " << id;
        // The gold toy is taken off the kinds on hand, and conditions off the kinds wanted. With
        // toyNumber 6 and conditions 2, four other kinds are needed, so the groups must hold at
        // least five toys.
        EXPECT_GE(static_cast<int>(toys.size()) - 1, stage.toyNumber - stage.conditions) << "stage " << id;
    }
    // Without this the test would pass on data with no gold stage at all, as the loop would check
    // nothing.
    EXPECT_GT(goldStages, 0);
}

// Every ten stages in a row hold a gold stage, the ten that repeat after the last row included.
TEST_F(ShippedConfigs, GoldStagesComeNowAndThen) {
    const std::vector<int> stages = KeysOf(Configs::stage());
    int sinceGold = 0;
    for (int id : stages) {
        // Counts the stages since the last gold one, which itself resets the count to 0. With gold
        // at stage 10, stage 19 brings it to 9 and still passes; stage 20 must then be gold, or
        // the count reaches 10. The check starts at stage 11, so the first gold stage must come by
        // then.
        sinceGold = Configs::stage().at(id).stageType == 1 ? 0 : sinceGold + 1;
        if (id > 10) {
            EXPECT_LT(sinceGold, 10) << "ten stages without gold up to stage " << id;
        }
    }
    bool loopHasGold = false;
    // Walks the last ten rows backwards. The table must hold at least ten rows, since std::next
    // may not step past rend().
    for (auto it = Configs::stage().rbegin(); it != std::next(Configs::stage().rbegin(), 10); ++it) {
        loopHasGold = loopHasGold || it->second.stageType == 1;
    }
    EXPECT_TRUE(loopHasGold);
}

TEST_F(ShippedConfigs, SpecialToysAreDealtFromStageThree) {
    for (const auto& [id, stage] : Configs::stage()) {
        // Fatal, because the next two lines index both entries.
        ASSERT_EQ(stage.especialNumber.size(), 2u) << "stage " << id;
        const int least = stage.especialNumber[0];
        // The pair is a half-open range: {1, 3} means one or two special toys. The groups must
        // then hold at least two special kinds, hence the minus one in the last check.
        const int mostExclusive = stage.especialNumber[1];
        EXPECT_GE(least, id >= 3 ? 1 : 0) << "stage " << id;
        EXPECT_LT(least, mostExclusive) << "stage " << id;
        const std::vector<const Configs::toiesItem*> toys = ToysOf(stage.toyGroup);
        const auto specials =
            std::count_if(toys.begin(), toys.end(), [](auto* toy) { return IsSpecial(*toy); });
        EXPECT_GE(specials, mostExclusive - 1) << "stage " << id;
    }
}

// Stage 2 always deals toy 2308 at the head of the pile; the rest must be plain kinds.
TEST_F(ShippedConfigs, StageTwoDealsToy2308BesidePlainKinds) {
    // Asserted first because at() throws on a missing key, which would hide the plain message.
    ASSERT_EQ(Configs::toies().count(kFirstSpecialToy), 1u);
    const Configs::toiesItem& first = Configs::toies().at(kFirstSpecialToy);
    EXPECT_EQ(first.group, kSpecialGroup);
    EXPECT_TRUE(IsSpecial(first));
    const Configs::stageItem& two = Configs::stage().at(2);
    const std::vector<const Configs::toiesItem*> toys = ToysOf(two.toyGroup);
    const auto plain = std::count_if(toys.begin(), toys.end(), [](auto* toy) { return !IsSpecial(*toy); });
    // Toy 2308 takes one of the stage's kinds and is not plain itself, so a toyNumber of 4 needs
    // three plain kinds.
    EXPECT_GE(plain, two.toyNumber - 1);
}

TEST_F(ShippedConfigs, EverySkillKindHasAToyAndEveryEffectIsAKind) {
    std::set<int> kinds;
    for (const auto& [id, toy] : Configs::toies()) {
        EXPECT_GE(toy.effect, 0) << "toy " << id;
        EXPECT_LE(toy.effect, 16) << "toy " << id;
        EXPECT_GT(toy.scale, 0) << "toy " << id;
        kinds.insert(toy.effect);
    }
    // Effect 0 is allowed on a toy but not required, so the walk starts at 1. A new skill kind
    // means raising the limit 16 here and in the toy and item checks together.
    for (int kind = 1; kind <= 16; ++kind) {
        EXPECT_EQ(kinds.count(kind), 1u) << "no toy of skill kind " << kind;
    }
    ASSERT_EQ(Configs::toies().count(kWindToy), 1u);
    EXPECT_EQ(Configs::toies().at(kWindToy).effect, 14);
    ASSERT_EQ(Configs::toies().count(kGoldToy), 1u);
    for (const auto& [id, item] : Configs::item()) {
        EXPECT_GE(item.effect, 1) << "item " << id;
        EXPECT_LE(item.effect, 16) << "item " << id;
        EXPECT_GT(item.buyGold, 0) << "item " << id;
    }
}

TEST_F(ShippedConfigs, EveryItemAndRewardReferenceResolves) {
    // The two lists run in parallel, one use count per item, so their lengths must agree before
    // the entries mean anything.
    auto checkItems = [](const std::vector<int>& items, const std::vector<int>& uses,
                         const std::string& where) {
        EXPECT_EQ(items.size(), uses.size()) << where;
        for (int item : items) {
            EXPECT_EQ(Configs::item().count(item), 1u) << where << " offers item " << item;
        }
        for (int use : uses) {
            EXPECT_GT(use, 0) << where;
        }
    };
    for (const auto& [id, stage] : Configs::stage()) {
        checkItems(stage.items, stage.useNumber, "stage " + std::to_string(id));
    }
    // Row 1 is the only endless row; the keyed-table test holds the table to that.
    const Configs::endlessItem& endless = Configs::endless().at(1);
    checkItems(endless.items, endless.useNumber, "endless");
    // IsReward accepts both gold and items, and the last check ties each to its row type. Type 1
    // with item 3001 and type 2 with 4001 pass; swapping the two ids fails both rows.
    for (const auto& [id, row] : Configs::shop()) {
        EXPECT_TRUE(IsReward(row.relativeId)) << "shop " << id;
        EXPECT_TRUE(row.type == 1 || row.type == 2) << "shop " << id;
        // A gold row needs an item price; a video row pays gold, the only thing it can pay.
        EXPECT_EQ(row.type == 1, row.relativeId != kGoldItem) << "shop " << id;
    }
    for (const auto& [id, task] : Configs::task()) {
        EXPECT_TRUE(IsReward(task.reward)) << "task " << id;
        EXPECT_GT(task.number, 0) << "task " << id;
    }
    for (const auto& [id, prize] : Configs::starBox()) {
        EXPECT_TRUE(IsReward(prize.item)) << "starBox " << id;
    }
}

TEST_F(ShippedConfigs, EveryToyReferenceResolves) {
    for (const auto& [id, miracle] : Configs::miracle()) {
        EXPECT_EQ(Configs::toies().count(miracle.toies), 1u) << "miracle " << id;
    }
    for (int toy : Configs::endless().at(1).ignoreToies) {
        EXPECT_EQ(Configs::toies().count(toy), 1u) << "endless ignores toy " << toy;
    }
}

TEST_F(ShippedConfigs, MainLineTasksFormAChainAndEveryDailyKindHasATask) {
    std::vector<const Configs::taskItem*> mainLine;
    std::set<int> conditions;
    // Collects parm from every task and not just the main line, so a task of another kind that
    // shares a main-line parm also breaks the uniqueness check below.
    std::multiset<int> parms;
    for (const auto& [id, task] : Configs::task()) {
        conditions.insert(task.conditions);
        parms.insert(task.parm);
        if (task.conditions == 1) {
            mainLine.push_back(&task);
        }
    }
    EXPECT_EQ(conditions, (std::set<int>{1, 2, 3, 4}));
    ASSERT_FALSE(mainLine.empty());
    for (size_t i = 0; i < mainLine.size(); ++i) {
        // The next main-line task is found as the row with the last collected row's id + 1.
        EXPECT_EQ(mainLine[i]->id, mainLine[0]->id + static_cast<int>(i));
        // Values must rise strictly along the chain, and the first must already be above 1000.
        EXPECT_GT(mainLine[i]->parm, i == 0 ? 1000 : mainLine[i - 1]->parm) << "task " << mainLine[i]->id;
        // ... and the last collected row by its parm, which must therefore be unique.
        EXPECT_EQ(parms.count(mainLine[i]->parm), 1u) << "task " << mainLine[i]->id;
    }
}

TEST_F(ShippedConfigs, MiracleTypesHaveEveryLevelUpToAFreeLastOne) {
    std::map<int, std::vector<const Configs::miracleItem*>> byType;
    for (const auto& [id, row] : Configs::miracle()) {
        // An id is its type times 1000 plus its level: 101003 is type 101, level 3. Rows arrive in
        // id order, so index i should hold level i + 1, and a missing level 2 shows up as level 3
        // at index 1.
        byType[id / 1000].push_back(&row);
    }
    ASSERT_EQ(KeysOf(byType), (std::vector<int>{101, 102, 103, 104}));
    for (const auto& [type, rows] : byType) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const Configs::miracleItem& row = *rows[i];
            EXPECT_EQ(row.level, static_cast<int>(i) + 1) << "miracle " << row.id;
            EXPECT_EQ(row.id % 1000, row.level) << "miracle " << row.id;
            // Compares two truths, so it fails both when the last level has a price and when an
            // earlier one is free.
            EXPECT_EQ(row.gold == 0, i + 1 == rows.size()) << "miracle " << row.id;
            // The stage may repeat from one level to the next, but variable on the line below must
            // grow each time.
            EXPECT_GE(row.stage, i == 0 ? 1 : rows[i - 1]->stage) << "miracle " << row.id;
            EXPECT_GT(row.variable, i == 0 ? 0 : rows[i - 1]->variable) << "miracle " << row.id;
        }
    }
}

// The toy-unlock window shows the groups a stage adds to the one before it.
TEST_F(ShippedConfigs, NewToyGroupsArriveOverTheStages) {
    std::set<int> seen;
    int stagesThatAdd = 0;
    const Configs::stageItem* previous = nullptr;
    for (const auto& [id, stage] : Configs::stage()) {
        bool adds = false;
        for (int group : stage.toyGroup) {
            // Stage 1 has no predecessor and never counts as adding. Several new groups in one
            // stage count once, and only the stage directly before is compared, so a group that
            // was dropped and comes back counts again.
            adds = adds ||
                   (previous != nullptr && std::find(previous->toyGroup.begin(), previous->toyGroup.end(),
                                                     group) == previous->toyGroup.end());
            seen.insert(group);
        }
        stagesThatAdd += adds ? 1 : 0;
        previous = &stage;
    }
    EXPECT_GE(stagesThatAdd, 5);
    std::set<int> groupsOfToys;
    for (const auto& [id, toy] : Configs::toies()) {
        if (toy.group != kSpecialGroup) {
            groupsOfToys.insert(toy.group);
        }
    }
    EXPECT_EQ(seen, groupsOfToys);  // Every ordinary group is met, and no stage names an empty one.
}

// Blocks of ten: each stage is at least as many kinds, and as long, as the same stage of the block
// before (the tutorial, stage 1, stands apart).
TEST_F(ShippedConfigs, DifficultyRisesBlockOverBlock) {
    const Configs::Table<Configs::stageItem>& stages = Configs::stage();
    for (const auto& [id, stage] : stages) {
        // Stages of the last ten have no partner and are skipped. Stage 12 is held against stage 2
        // and stage 13 against stage 3, so the curve may still dip inside a block.
        if (id < 2 || stages.count(id + 10) == 0) {
            continue;
        }
        EXPECT_GE(stages.at(id + 10).toyNumber, stage.toyNumber) << "stage " << id + 10;
        EXPECT_GE(stages.at(id + 10).times, stage.times) << "stage " << id + 10;
    }
    // Block steps may all be level, so this demands real growth overall: with 3 kinds in stage 2,
    // the last stage needs at least 13.
    EXPECT_GT(stages.rbegin()->second.toyNumber, stages.at(2).toyNumber * 4);
}

}  // namespace
}  // namespace game
