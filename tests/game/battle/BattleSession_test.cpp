// Tests for a level played headless on the real battle scene with real physics: winning by
// collecting every toy (stage up, the server told, the report), losing by time-out and by full
// slots, the slot order, merges side by side, the clock while frozen and in a merge frame, gold
// per merge and per combo run, the gold stage's deal, a toy falling off the table, a continue,
// and the stage scale of the deal.
#include <cmath>
#include <regex>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/resources/Resources.h"
#include "engine/resources/Template.h"
#include "game/battle/GoldBattle.h"
#include "game/battle/NormalBattle.h"
#include "game/server/HttpAdapter.h"
#include "tests/game/battle/support/BattleFixture.h"

namespace game::battle_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each test opens a stage through the shared fixture, queues input by picking toys of a kind, and
// steps frames so that flights, merges and coins can play out. It then reads the battle's own
// state: clock, slots, combo, pile and earnings. A pick takes its slot at once, while the merge
// and its gold come frames later, so the tests either wait for the merge count or step past the
// coins. Some tests overwrite stage values after opening, and those changes must come before the
// picks they are meant to affect. The last fixture patches the stage table instead, which has to
// happen before the battle opens.
class ANormalLevel : public BattleFixture {
protected:
    // Stage 5 deals five kinds of three toys. The sums further down rest on that: 15 toys, and 120
    // gold / 5 kinds = 24 per merge.
    void SetUp() override { Open(5); }
};

TEST_F(ANormalLevel, IsWonByCollectingEveryToyAndRaisesTheStage) {
    ASSERT_EQ(B().pile.birthObjNums, 5);
    EXPECT_EQ(static_cast<int>(B().pile.allObjs->size()), 15);
    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_.front().name, EventName::level_start);
    EXPECT_EQ(Param(reports_.front().params, "level_id"), "5");
    app_.StepSeconds(2);  // Some clock runs before the first pick.
    for (const std::string& kind : Kinds()) {
        PickKind(kind, 3);
        // The short gap lets time pass between groups without waiting for each merge to finish;
        // the merge count is checked only after the fireworks.
        app_.StepFrames(20);
    }
    EXPECT_FALSE(GlobalData::InBattle) << "the win is declared when the last group is complete";
    EXPECT_EQ(PlayerData::Stage(), 6);
    EXPECT_EQ(HttpAdapter::PendingStage(), 6) << "StageUpdate was called with the new stage";
    const auto complete = std::find_if(reports_.begin(), reports_.end(),
                                       [](const auto& r) { return r.name == EventName::level_complete; });
    ASSERT_NE(complete, reports_.end());
    // The exact count catches an added parameter and also guards the index into the list on the
    // next line.
    ASSERT_EQ(complete->params.size(), 4u);
    EXPECT_EQ(complete->params[0].first, "level_id");
    EXPECT_EQ(Param(complete->params, "level_id"), "5");
    // The report holds the nearest whole second, not the truncated one: 2.6 s played gives "3".
    EXPECT_EQ(Param(complete->params, "time_used"), std::to_string(std::lround(B().clock.oneBattleTime)));
    EXPECT_GE(B().clock.oneBattleTime, 2.0f);
    EXPECT_EQ(Param(complete->params, "result"), "1");
    EXPECT_EQ(Param(complete->params, "restart"), "0");
    app_.StepSeconds(3);
    EXPECT_TRUE(Shown(eUIType::UnlockToy)) << "level 6 brings new toys, shown after the fireworks";
    TapPastTheToyUnlock();
    EXPECT_TRUE(Shown(eUIType::SettleNormalUI)) << "the level summary opens once the new toys are seen";
    EXPECT_EQ(B().combo.composeCount, 5);
    // The time left has been brought down to zero by now, so a zero clock after the battle does
    // not by itself mean a loss.
    EXPECT_EQ(B().clock.time, 0.0f);
    // The ledger counts toys where composeCount counts groups: 5 merges x 3 = 15.
    EXPECT_EQ(B().pile.ledger.merged, 15);
}

TEST_F(ANormalLevel, IsLostWhenTheClockRunsOut) {
    B().clock.time = 0.05f;
    app_.StepFrames(5);
    EXPECT_FALSE(GlobalData::InBattle);
    // An exact comparison, because the clock must stop at zero and not keep a small negative rest
    // from the last frame.
    EXPECT_EQ(B().clock.time, 0.0f);
    EXPECT_EQ(B().GetTimeStr(), "00:00");
    app_.StepSeconds(1.2f);  // The clock panel's animation, then the fail window.
    EXPECT_TRUE(Shown(eUIType::SettleFailUI));
}

TEST_F(ANormalLevel, WithFiveSlotsHoldingAABCLosesOnANewKind) {
    const auto kinds = Kinds();
    ASSERT_GE(kinds.size(), 4u);
    // Two A, one B and one C take four of the five slots, so the battle still runs; the next new
    // kind makes 2 + 1 + 1 + 1 = 5 with no group of three.
    PickKind(kinds[0], 2);
    PickKind(kinds[1]);
    PickKind(kinds[2]);
    EXPECT_TRUE(GlobalData::InBattle);
    PickKind(kinds[3]);
    EXPECT_FALSE(GlobalData::InBattle) << "five toys of incomplete groups fill five slots";
    app_.StepSeconds(1.2f);
    EXPECT_TRUE(Shown(eUIType::SettleFailUI));
}

TEST_F(ANormalLevel, WithFiveSlotsHoldingAABCTheThirdADoesNotLose) {
    const auto kinds = Kinds();
    PickKind(kinds[0], 2);
    PickKind(kinds[1]);
    PickKind(kinds[2]);
    // This also brings the slots to five toys, but as 3 + 1 + 1. No frame is stepped before the
    // checks, so the complete group is still lying there to be seen.
    PickKind(kinds[0]);
    EXPECT_TRUE(GlobalData::InBattle) << "a complete group never counts as full";
    EXPECT_THAT(SlotNames(), ElementsAre(kinds[0], kinds[0], kinds[0], kinds[1], kinds[2]));
}

TEST_F(ANormalLevel, PutsAPickBehindTheRunOfItsKindAndMergesAtTheMiddleSlot) {
    const auto kinds = Kinds();
    const std::string a = kinds[0], b = kinds[1];
    PickKind(a, 2);
    PickKind(b);
    app_.StepSeconds(1);
    EXPECT_THAT(SlotNames(), ElementsAre(a, a, b));
    PickKind(a);
    EXPECT_THAT(SlotNames(), ElementsAre(a, a, a, b)) << "the third A goes to slot 2, B moves to slot 3";
    // Slot i lies at the start position plus i offsets, so the factor 1 gives the middle of slots
    // 0, 1 and 2, where the three A toys lie.
    const eng::Vec3 middle = B().slots.restoreStartPos + B().slots.restoreOffPos * 1.0f;
    bool pulledToTheMiddle = false;
    // The frame limit turns a merge that never comes into a failed expectation instead of an
    // endless loop.
    for (int f = 0; f < 300 && B().combo.composeCount == 0; ++f) {
        app_.StepFrames(1);
        if (!B().slots.composeIngIDs.empty()) {
            const eng::Vec3 mid = B().slots.restoreObjs[1]->GetTransform()->Position();
            // One frame close to the middle is enough. The flag keeps its value, since the toys
            // are gone once the merge completes.
            pulledToTheMiddle = pulledToTheMiddle || eng::Vec3::Distance(mid, middle) < 0.2f;
        }
    }
    EXPECT_EQ(B().combo.composeCount, 1);
    EXPECT_TRUE(pulledToTheMiddle);
    EXPECT_THAT(SlotNames(), ElementsAre(b));
}

TEST_F(ANormalLevel, RunsTwoMergesOfDifferentKindsAtOnce) {
    const auto kinds = Kinds();
    PickKind(kinds[0], 3);
    PickKind(kinds[1], 3);
    bool both = false;
    std::set<std::string> names;
    for (int f = 0; f < 300 && !both; ++f) {
        app_.StepFrames(1);
        both = B().slots.composeIngIDs.size() == 2;
        if (both) {
            names = B().slots.composeIngIDs;
        }
    }
    ASSERT_TRUE(both) << "both groups merge at the same time";
    std::vector<std::string> v(names.begin(), names.end());
    // A group's name is its kind's name plus one character, so a kind named "1001" gives a name of
    // five.
    EXPECT_EQ(v[0].size(), kinds[0].size() + 1);
    EXPECT_NE(v[0].back(), v[1].back()) << "their group names differ in the last digit";
    app_.StepSeconds(2);
    EXPECT_EQ(B().combo.composeCount, 2);
    EXPECT_TRUE(B().slots.restoreObjs.empty());
}

TEST_F(ANormalLevel, StopsTheClockWhileFrozenButKeepsMerging) {
    B().clock.freezeTime = 3;
    // Plain kinds: a skill toy's merge would change the clock by itself (add time, freeze).
    std::vector<std::string> kinds;
    for (const std::string& kind : Kinds()) {
        if (Configs::toies().at(std::stoi(kind)).effect == 0) {
            kinds.push_back(kind);
        }
    }
    ASSERT_GE(kinds.size(), 2u);
    PickKind(kinds[0], 3);
    PickKind(kinds[1], 1);
    // Taken after the picks, and compared exactly later on: a frozen clock must not move at all,
    // not even by a rounding error.
    const float before = B().clock.time;
    app_.StepSeconds(2);
    EXPECT_EQ(B().clock.time, before);
    EXPECT_EQ(B().combo.comboProgress, 1.0f) << "the combo bar stands still too";
    EXPECT_EQ(B().combo.composeCount, 1) << "toys still fly to their slots and merge";
    // 3 s of freeze less the 2 s just stepped leaves about 1 s. The next 1.5 s uses that up and
    // lets the clock run for the remaining half second.
    EXPECT_NEAR(B().clock.freezeTime, 1.0f, 0.05f);
    app_.StepSeconds(1.5f);
    EXPECT_EQ(B().clock.freezeTime, 0.0f);
    EXPECT_LT(B().clock.time, before);
}

TEST_F(ANormalLevel, DoesNotAdvanceTheClockInTheFrameOfAMerge) {
    PickKind(Kinds()[0], 3);
    float lastTime = B().clock.time;
    bool sawMergeFrame = false;
    for (int f = 0; f < 300 && !sawMergeFrame; ++f) {
        // Count and clock are read before every single frame, so the frame that raises the count
        // can be compared with the time just before it.
        const int merges = B().combo.composeCount;
        lastTime = B().clock.time;
        app_.StepFrames(1);
        if (B().combo.composeCount != merges) {
            sawMergeFrame = true;
            EXPECT_EQ(B().clock.time, lastTime);
        }
    }
    ASSERT_TRUE(sawMergeFrame);
    // Only the merge frame itself is skipped; the very next one must take time off again.
    app_.StepFrames(1);
    EXPECT_LT(B().clock.time, lastTime);
}

struct GoldCase {
    const char* name;
    int stageGold;
    int kinds;
    // Total gold expected from one merge, after rounding down: 100 / 8 = 12.5 pays 12, and 60 / 8
    // = 7.5 pays 7.
    float perMerge;
};
class GoldPerMerge : public BattleFixture, public ::testing::WithParamInterface<GoldCase> {};

TEST_P(GoldPerMerge, PaysTheStageGoldDividedByTheKinds) {
    Open(5);
    // The stage is already dealt, so these two lines change only the figures behind the payment,
    // not the toys on the table.
    B().stageCfg.gold = GetParam().stageGold;
    B().pile.birthObjNums = GetParam().kinds;
    B().combo.comboProgress = 0;
    PickKind(Kinds()[0], 3);
    app_.StepUntil([&] { return B().combo.composeCount == 1; }, 300);
    app_.StepSeconds(3);  // The last coin starts 0.9 s late and flies at most 3 s.
    EXPECT_NEAR(B().earned.gold, GetParam().perMerge, 1e-3f);
}
// The case names become test names, where gtest allows only letters, digits and underscores; hence
// 1_2 for 1.2.
INSTANTIATE_TEST_SUITE_P(Stages, GoldPerMerge,
                         ::testing::Values(GoldCase{"Gold100With8KindsPaysTenCoinsOf1_2", 100, 8, 12},
                                           GoldCase{"Gold60With8KindsPaysSevenCoinsOf1", 60, 8, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ANormalLevel, PaysARunningComboWhenTheBarRunsOut) {
    const auto kinds = Kinds();
    PickKind(kinds[0], 3);
    app_.StepUntil([&] { return B().combo.composeCount == 1; }, 300);
    PickKind(kinds[1], 3);
    // The second merge must come before the bar left by the first one empties, or the run would
    // start again at 1.
    app_.StepUntil([&] { return B().combo.composeCount == 2; }, 300);
    EXPECT_EQ(B().combo.comboCount, 2);
    app_.StepSeconds(3);
    const float merges = B().earned.gold;  // 2 x 120 / 5 = 48.
    EXPECT_NEAR(merges, 48, 1e-3f);
    // The combo amount is in hundredths of gold: 5 % of 12000 is 600, which is 6 gold. The wait
    // alone is longer than a full bar, so the run has ended whatever was left of it.
    app_.StepSeconds(8.5f);  // A full bar lasts 8 s at a run of 2; then 5 % of 120 x 100 pays 6.
    EXPECT_EQ(B().combo.comboCount, 0);
    app_.StepSeconds(3);
    EXPECT_NEAR(B().earned.gold, merges + 6, 1e-3f);
}

TEST_F(ANormalLevel, PaysTheRunningComboAtTheWin) {
    for (const std::string& kind : Kinds()) {
        PickKind(kind, 3);
        app_.StepFrames(20);
    }
    EXPECT_FALSE(GlobalData::InBattle);
    app_.StepSeconds(6);
    EXPECT_EQ(B().combo.comboCount, 0) << "ComboClear ran at the win";
    EXPECT_EQ(B().combo.maxComposeCount, 5);
    EXPECT_EQ(B().StarNum(), 25);
    // Merges: 5 x 24. The run of 5 pays 20 % of 120 x 100 = 2400, in 10 coins of 2.
    EXPECT_NEAR(B().earned.gold, 120 + 20, 1e-3f);
    // The ten combo coins carry a whole 2 each, not 2.4, so the run adds 20 rather than 24 to the
    // 120 from the merges.
    EXPECT_EQ(B().Gold(), 140);
}

TEST_F(ANormalLevel, BringsBackAToyThatFellOffTheTable) {
    eng::GameObject* toy = Pile().front();
    toy->GetTransform()->SetPosition({0, -25, 0});
    // A single frame is enough for the rescue, so the toy is checked at the birth point before it
    // has had time to fall far.
    app_.StepFrames(1);
    const eng::Vec3 birth = B().pile.birthObj->GetTransform()->Position();
    EXPECT_LT(eng::Vec3::Distance(toy->GetTransform()->Position(), birth), 0.5f);
    app_.StepSeconds(3);
    EXPECT_GT(toy->GetTransform()->Position().y, -1.0f) << "it lands on the table again";
    EXPECT_EQ(AuditToys(), "");
}

TEST_F(ANormalLevel, ContinuesAfterALossWithTheSlotToysThrownBack) {
    const auto kinds = Kinds();
    PickKind(kinds[0], 2);
    PickKind(kinds[1]);
    PickKind(kinds[2]);
    PickKind(kinds[3]);
    ASSERT_FALSE(GlobalData::InBattle);
    app_.StepSeconds(1.5f);
    ASSERT_TRUE(Shown(eUIType::SettleFailUI));
    const float before = B().clock.time;
    // What the revival offer does after its video (its own tests cover the window).
    UIManager::instance()->GetShowInstance(eUIType::SettleFailUI)->DestroySelf();
    B().ReContinue(300);
    EXPECT_TRUE(GlobalData::InBattle);
    EXPECT_EQ(B().reStartGameCount, 1);
    // The extra seconds are added to what was left at the loss; they do not replace it.
    EXPECT_NEAR(B().clock.time, before + 300, 1e-3f);
    EXPECT_TRUE(B().slots.restoreObjs.empty());
    // All 15 toys are back: the ten that stayed on the table and the five from the slots.
    EXPECT_EQ(Pile().size(), 15u);
    EXPECT_EQ(AuditToys(), "");
    app_.StepSeconds(3);
    for (eng::GameObject* toy : Pile()) {
        EXPECT_GT(toy->GetTransform()->Position().y, -1.0f) << "thrown back onto the table";
        EXPECT_LT(toy->GetTransform()->Position().z, 5.2f);
    }
    EXPECT_LT(B().clock.time, before + 300) << "the clock runs again";
    // A second loss in the same battle shows the final fail window.
    PickKind(kinds[0], 2);
    PickKind(kinds[1]);
    PickKind(kinds[2]);
    PickKind(kinds[3]);
    app_.StepSeconds(1.5f);
    // The continue has already been used, so the same five-slot loss now leads to a different
    // window from the first time.
    EXPECT_TRUE(Shown(eUIType::SettleFailEndUI));
}

TEST_F(ANormalLevel, ContinuingWithAMergePendingKeepsEveryToyWinnable) {
    const auto kinds = Kinds();
    PickKind(kinds[0], 3);   // Complete: it waits to merge.
    B().clock.time = 0.02f;  // ...and the clock runs out before it can.
    app_.StepFrames(2);
    ASSERT_FALSE(GlobalData::InBattle);
    // Without the pause the waiting group could merge during the next 1.5 s, and the continue
    // would no longer meet a pending merge. The check of composeCount below confirms that it did
    // not.
    GlobalData::isPaused = true;  // The fail window stops the battle while it is open.
    app_.StepSeconds(1.5f);
    // The flag is global, so it has to be cleared by hand before the battle can go on.
    GlobalData::isPaused = false;
    ASSERT_EQ(B().combo.composeCount, 0);
    B().ReContinue(300);
    EXPECT_EQ(Pile(kinds[0]).size(), 3u) << "the complete group's toys are back in the pile's list";
    // A group name left here would still stand for a merge of toys that are back in the pile.
    EXPECT_TRUE(B().slots.composeIDs.empty());
    EXPECT_EQ(AuditToys(), "");
    // Winning from here takes all five groups, including the one that was pending, so a toy lost
    // by the continue would make the last check fail.
    for (const std::string& kind : Kinds()) {
        PickKind(kind, 3);
        app_.StepFrames(20);
    }
    EXPECT_TRUE(B().Win());
}

TEST_F(ANormalLevel, ShowsTheClockAsMinutesAndSeconds) {
    struct Row {
        float time;
        const char* text;
    };
    // Seconds are cut, not rounded, so 59.6 shows 59. Minutes are not carried into hours and may
    // take three digits: 6000 s is 100:00.
    for (Row row : {Row{90, "01:30"}, Row{59.6f, "00:59"}, Row{0, "00:00"}, Row{6000, "100:00"}}) {
        // No frame is stepped between setting the time and reading the text, so a time of 0 does
        // not end the battle here.
        B().clock.time = row.time;
        EXPECT_EQ(B().GetTimeStr(), row.text) << row.time;
    }
}

class AGoldStage : public BattleFixture {
protected:
    void SetUp() override { Open(6); }
};

TEST_F(AGoldStage, DealsThreeTimesConditionsGoldToysAndTheOtherKindsOnce) {
    const int conditions = B().stageCfg.conditions;
    // With zero conditions the count of gold toys would match trivially and prove nothing.
    ASSERT_GT(conditions, 0);
    std::map<std::string, int> counts;
    for (const auto& r : *B().pile.allObjs) {
        ++counts[r->Name()];
    }
    // Indexing the map adds a zero entry if the name is absent, so taking 1 off the map's size
    // below is right in either case.
    EXPECT_EQ(counts["2005"], 3 * conditions);
    // birthObjNums counts groups of three, gold ones included. With 6 groups and 2 conditions
    // there would be 6 gold toys and 4 other kinds, 18 toys in all.
    EXPECT_EQ(static_cast<int>(counts.size()) - 1, B().pile.birthObjNums - conditions);
    for (const auto& [name, n] : counts) {
        if (name != "2005") {
            EXPECT_EQ(n, 3) << name;
        }
    }
    EXPECT_EQ(static_cast<int>(B().pile.allObjs->size()), 3 * B().pile.birthObjNums);
}

TEST_F(AGoldStage, TakesTheOrdinaryKindsFromTheTemplatesOtherThanTheGoldOne) {
    // The gold template at the head of the list: the first birthObjNums - conditions templates
    // taken as they stand would hold it once more.
    GoldBattle battle(6);
    // Six groups are asked for while the list below holds seven templates, so the call has to
    // choose among them.
    battle.pile.birthObjNums = 6;
    std::vector<std::shared_ptr<const eng::Template>> list;
    for (int id : {2005, 1001, 1002, 1003, 1004, 1005, 1006}) {
        auto t = eng::LoadTemplate("items/" + std::to_string(id));
        ASSERT_TRUE(t);
        list.push_back(*t);
    }
    // The call rewrites the list it is given as well as returning a toy: seven templates go in,
    // six come out, and the checks below read the changed list.
    eng::GameObject* toy = battle.GetBirthObj(list, 0, 1);
    ASSERT_NE(toy, nullptr);
    std::map<std::string, int> names;
    for (const auto& t : list) {
        ++names[t->Name()];
    }
    EXPECT_EQ(list.size(), 6u);
    EXPECT_EQ(names["2005"], battle.stageCfg.conditions);
    // Every entry other than the gold one must be a different kind; a repeated kind would make the
    // map smaller.
    EXPECT_EQ(static_cast<int>(names.size()) - 1, 6 - battle.stageCfg.conditions);
    // This toy belongs to no opened battle, so the test has to remove it itself.
    eng::Object::Destroy(toy);
}

// A stage scale of 80 deals toys at 0.8 of their size: a real-number division.
class AStageWithScale80 : public BattleFixture {
protected:
    void SetUp() override {
        auto text = eng::Resources::LoadText("Configs/base");
        ASSERT_TRUE(text);
        std::string s = *text;
        // The leading line break keeps the key 3 from matching the end of a key such as 13, and
        // the group cannot run past its own row.
        const std::regex row3("\n3&([^\n]*)&100\n");
        // If the row did not match, the replacement would return the text unchanged and the stage
        // would open at its ordinary scale.
        ASSERT_TRUE(std::regex_search(s, row3));
        s = std::regex_replace(s, row3, "\n3&$1&80\n", std::regex_constants::format_first_only);
        // The patched text must be registered before Open, which is when the stage has to see it.
        eng::Resources::RegisterText("Configs/base", s);
        Open(3);
    }
    void TearDown() override {
        // The battle is closed while the patched table is still in place. Then the override is
        // dropped and the tables are read again, in that order, so that later tests get the
        // shipped values.
        BattleFixture::TearDown();
        eng::Resources::UnregisterText("Configs/base");
        Configs::Update();
    }
};

TEST_F(AStageWithScale80, DealsToysAtFourFifthsOfTheirSize) {
    ASSERT_EQ(B().stageCfg.scale, 80);
    eng::GameObject* toy = Pile().front();
    const auto& row = Configs::toies().at(std::stoi(toy->Name()));
    auto tmpl = eng::LoadTemplate("items/" + toy->Name());
    ASSERT_TRUE(tmpl);
    // A fresh copy of the template gives the size before any scaling, as the base for the expected
    // value.
    auto ref = eng::Instantiate(**tmpl);
    ASSERT_TRUE(ref);
    const float k = BattleBase::IsSpecialObj(toy) ? 1.15f : 1.0f;
    // The toy's own scale is a percentage, hence the division by 100, and 0.8 is the stage's 80 /
    // 100. A base size of 1 with a row scale of 100 gives 0.8 for a plain toy and 0.92 for a
    // special one. Whole-number division of 80 by 100 would give 0.
    const float expected = (*ref)->GetTransform()->GetChild(0)->LocalScale().x * row.scale * 0.8f * k / 100;
    EXPECT_NEAR(toy->GetTransform()->GetChild(0)->LocalScale().x, expected, 1e-4f);
    eng::Object::Destroy(*ref);
}

}  // namespace
}  // namespace game::battle_test
