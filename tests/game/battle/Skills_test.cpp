// Tests for skills and items on a level played headless with real physics: the clock flights and
// their count, the shuffle that stirs once, the bomb thrown from a button at the slots, the gold
// and star rewards outside endless mode, the whirlwind of stage 3, the effect objects that pull
// whole kinds out, the compose skill and the item buttons' rules for spending.
#include <algorithm>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"
#include "game/battle/ComposeSkill.h"
#include "game/battlefront/BattleUI.h"
#include "game/gamedata/ItemsManager.h"
#include "tests/game/battle/support/BattleFixture.h"

namespace game::battle_test {
namespace {

// UseSkill takes the skill as a plain number, so the cast is done once here and the cases below
// can keep the enumerators.
constexpr int SkillNo(ComposeSkill s) {
    return static_cast<int>(s);
}

// A screen point: the bomb test passes it through ScreenToWorldPos before adding a world offset.
const eng::Vec2 kMiddle{360, 640};

// Counts what is in the scene by walking the game objects, so the tests can check a skill's effect
// without relying only on the battle's own counters.
class SkillFixture : public BattleFixture {
protected:
    // The toys alive per kind, pile and slots together.
    std::map<std::string, int> AliveByKind() {
        // A kind with no toy left gets no entry. Callers read the result with operator[], which
        // then yields 0, so "gone" and "never dealt" look the same.
        std::map<std::string, int> alive;
        for (const auto& ref : dealt_) {
            // A destroyed toy resolves to null, while one marked for destruction still resolves;
            // both must be skipped for the count to drop as soon as a toy is consumed.
            if (eng::GameObject* g = ref.Get(); g != nullptr && !g->IsDestroying()) {
                if (Toy* t = g->GetComponent<Toy>()) {
                    // The key is the id as decimal text, the form that Kinds() returns and
                    // Pile(kind) takes.
                    ++alive[std::to_string(t->id)];
                }
            }
        }
        return alive;
    }
    // Skill objects under the scene's skillRoot named `name`.
    int SkillObjects(const std::string& name) {
        // Looked up afresh on each call. Without the battle object or its skillRoot the loop
        // condition fails at once and the count is 0.
        eng::GameObject* battle = eng::GameObject::Find("battle");
        eng::Transform* root = battle != nullptr ? battle->GetTransform()->Find("skillRoot") : nullptr;
        int n = 0;
        for (int i = 0; root != nullptr && i < root->ChildCount(); ++i) {
            eng::GameObject* g = root->GetChild(i)->GetGameObject();
            // The conditional covers the whole name-and-alive test, so an object already being
            // destroyed adds 0.
            n += g->Name() == name && !g->IsDestroying() ? 1 : 0;
        }
        return n;
    }
    // Returns the first kind of the level whose configured effect is 0, or an empty string when
    // each kind has one; a caller has to check for that before picking with it.
    std::string PlainKind() {
        for (const std::string& kind : Kinds()) {
            if (Configs::toies().at(std::stoi(kind)).effect == 0) {
                return kind;
            }
        }
        return "";
    }
};

// ---- the clock ----------------------------------------------------------------------------------

struct ClockCase {
    const char* name;
    ComposeSkill skill;
    // How many instances to start; each one that arrives adds `value`, so 3 instances of 10 freeze
    // for 30 seconds.
    int num;
    int value;
    // Totals over all the flights, not amounts per flight.
    float freezeAdded;
    float timeAdded;
};
class ClockSkills : public SkillFixture, public ::testing::WithParamInterface<ClockCase> {};

TEST_P(ClockSkills, FlyToTheClockOncePerInstance) {
    Open(5);
    const ClockCase& c = GetParam();
    GlobalData::isPaused = true;  // The clock stands still; the flights still fly.
    const float time = B().clock.time;
    // The call reports success even in the case with 0 instances; only the clock shows that
    // nothing flew.
    EXPECT_TRUE(B().UseSkill(0, SkillNo(c.skill), c.num, c.value, kMiddle, true));
    EXPECT_EQ(B().clock.freezeTime, 0.0f) << "nothing changes before a flight arrives";
    // Long enough for the last of several flights to arrive; a shorter wait would miss part of the
    // sum.
    app_.StepSeconds(3.5f);
    // Compared as an absolute value because the check above found it at 0; the remaining time is
    // compared with the reading taken before the call.
    EXPECT_FLOAT_EQ(B().clock.freezeTime, c.freezeAdded);
    EXPECT_FLOAT_EQ(B().clock.time, time + c.timeAdded);
}
INSTANTIATE_TEST_SUITE_P(Cases, ClockSkills,
                         ::testing::Values(ClockCase{"FreezeOnce", ComposeSkill::freeze, 1, 10, 10, 0},
                                           ClockCase{"FreezeThreeTimes", ComposeSkill::freeze, 3, 10, 30, 0},
                                           ClockCase{"AddTimeTwice", ComposeSkill::addtime, 2, 15, 0, 30},
                                           ClockCase{"NoInstanceDoesNothing", ComposeSkill::freeze, 0, 10, 0,
                                                     0}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- shuffle and horn ---------------------------------------------------------------------------

class StirSkills : public SkillFixture, public ::testing::WithParamInterface<ComposeSkill> {};

TEST_P(StirSkills, StirThePileOnceWhateverTheCount) {
    Open(5);
    GlobalData::isPaused = true;  // The per-frame shrink of grown toys would blur the growth.
    eng::GameObject* toy = Pile().front();
    const float before = toy->GetTransform()->LocalScale().x;
    EXPECT_TRUE(B().UseSkill(0, SkillNo(GetParam()), 3, 0, kMiddle, true));
    // Twice the frames that the swirl test below allows for the ten steps of one stir, so the
    // start of a second stir would show in the scale.
    app_.StepFrames(30);
    // One stir grows every pile toy by 0.1 / 30 in each of its ten steps.
    EXPECT_NEAR(toy->GetTransform()->LocalScale().x - before, 10 * 0.1f / 30, 1e-4f);
}
INSTANTIATE_TEST_SUITE_P(Kinds, StirSkills, ::testing::Values(ComposeSkill::shuffle, ComposeSkill::horn),
                         [](const auto& info) {
                             return info.param == ComposeSkill::horn ? "horn" : "shuffle";
                         });

// The swirl turns the toy-to-centre vector about the vertical axis only: its vertical part stays,
// so a toy straight below the spawn point is drawn up towards it, not lifted by the lerp alone.
TEST_F(SkillFixture, TheStirsSwirlKeepsTheVerticalPullTowardsTheSpawnPoint) {
    Open(5);
    GlobalData::isPaused = true;
    eng::GameObject* toy = Pile().front();
    auto* body = toy->GetComponent<eng::Rigidbody>();
    ASSERT_NE(body, nullptr);
    body->SetUseGravity(false);  // Only the stir moves it.
    // With gravity off, contacts with neighbouring toys could still push the body; freezing all
    // axes shuts that out, so the measured displacement belongs to the stir.
    body->SetConstraints(eng::RigidbodyConstraints::FreezeAll);
    const eng::Vec3 birth = B().pile.birthObj->GetTransform()->Position();
    constexpr float kBelow = 3;
    // Exactly below the spawn point the vector to the centre has no sideways part, so turning it
    // about the vertical axis must leave x and z alone.
    toy->GetTransform()->SetPosition(birth - eng::Vec3{0, kBelow, 0});
    // The start is read after one frame, so whatever that step does to the moved toy is not
    // counted as the stir's work.
    app_.StepFrames(1);
    const eng::Vec3 start = toy->GetTransform()->Position();

    constexpr float kLerpScale = 1;
    // Shuffle is a coroutine and does its steps only once it is started on a component; the 15
    // frames that follow cover its ten steps with some to spare.
    ui_->StartRoutine(B().Shuffle(false, true, kLerpScale));
    app_.StepFrames(15);
    const eng::Vec3 end = toy->GetTransform()->Position();
    // The rise that the lerp towards one unit above would give by itself: at 60 frames a second,
    // 10 x 1/60 = 0.17. It uses the latest frame's time, so it relies on steady frames.
    const float lift = 10 * std::min(1.0f, kLerpScale * eng::Time::DeltaTime());  // Towards pos + up.
    EXPECT_NEAR(end.x, start.x, 1e-3f) << "nothing to turn sideways: the toy is right below";
    EXPECT_NEAR(end.z, start.z, 1e-3f);
    // Ten steps each close about dt * lerpScale of the 3 units up to the spawn point.
    EXPECT_GT(end.y - start.y, lift + 0.3f);
    // The pull approaches the spawn point and must not carry the toy past it.
    EXPECT_LT(end.y, birth.y);
}

// ---- the bomb -----------------------------------------------------------------------------------

class ABombLevel : public SkillFixture {};

TEST_F(ABombLevel, FromAButtonClearsEveryKindInTheSlotsAndCountsTheirMerges) {
    Open(2);  // Stage 2 always deals the snow doll 2308, a freeze toy.
    const std::string a = "2308";
    const std::string b = PlainKind();
    ASSERT_FALSE(b.empty());
    ASSERT_EQ(Pile(a).size(), 3u);
    // Two of A and one of B stay below three of a kind, so neither group merges by itself and both
    // kinds have toys in the slots and in the pile when the bomb goes off.
    PickKind(a, 2);
    PickKind(b);
    app_.StepSeconds(1);
    // Read once the picks have come to rest, so that only the bomb's merges and freeze show in the
    // differences below.
    const int merges = B().combo.composeCount;
    const float freeze = B().clock.freezeTime;
    // UseSkill wants a screen point, so the button's place is chosen in the world and projected
    // through the main camera.
    const auto buttonPoint = eng::Camera::Main()->WorldToScreenPoint({0, 0.5f, -2});
    ASSERT_TRUE(B().UseSkill(0, SkillNo(ComposeSkill::bomb), 1, 0, {buttonPoint.x, buttonPoint.y}, true));
    // Steps until the last A is gone or the limit of 300 is reached; the expectations after it
    // then tell the two outcomes apart.
    app_.StepUntil([&] { return AliveByKind()[a] == 0; }, 300);
    EXPECT_EQ(AliveByKind()[a], 0) << "the slot toys and the pile toys of A are gone";
    EXPECT_EQ(AliveByKind()[b], 0) << "and every B";
    EXPECT_TRUE(B().slots.restoreObjs.empty());
    app_.StepFrames(3);
    // Three A and three B make two merges, although the toys came partly from the slots and partly
    // from the pile.
    EXPECT_EQ(B().combo.composeCount, merges + 2) << "each complete three counts as a merge";
    EXPECT_EQ(B().skills.skillnums[a], 0);
    EXPECT_EQ(B().skills.skillnums[b], 0);
    // A's freeze has to fly to the clock first. The game is not paused here, so the bound of 10
    // leaves room below the full 15 seconds for freeze time spent while stepping.
    app_.StepSeconds(1.5f);
    EXPECT_GT(B().clock.freezeTime, freeze + 10) << "A's own skill fired: 2308 freezes for 15 s";
    EXPECT_EQ(AuditToys(), "");
}

TEST_F(ABombLevel, WhoseSlotsEmptiedBeforeLaunchGoesIntoThePile) {
    Open(5);
    PickKind(Kinds()[0]);
    // Created directly, not through UseSkill, to set the wait before launch to 0.2 seconds; the
    // slots are emptied within that wait.
    B().CreateBomb(BattleHelper::ScreenToWorldPos(kMiddle) + eng::Vec3{0, 0, 1}, false, 0.2f);
    B().SetObjectStat(B().slots.restoreObjs.front().Get(), false);  // Thrown back during the wait.
    ASSERT_TRUE(B().slots.restoreObjs.empty());
    // Just past the 0.2 second wait: the bomb must be in flight but not yet gone.
    app_.StepSeconds(0.3f);
    EXPECT_EQ(SkillObjects("bomb"), 1) << "launched all the same, at the pile";
    app_.StepUntil([&] { return SkillObjects("bomb") == 0; }, 300);
    EXPECT_EQ(SkillObjects("bomb"), 0) << "it landed on the table and went off";
    EXPECT_EQ(AuditToys(), "");
}

// ---- gold and stars -----------------------------------------------------------------------------

struct RewardCase {
    const char* name;
    ComposeSkill skill;
    bool endless;
    // The gold skill pays `value` percent of the stage's gold: 10 percent of 120 is 12.
    int extraGold;  // At stage 5's gold.
    int extraStars;
};
class RewardSkills : public SkillFixture, public ::testing::WithParamInterface<RewardCase> {};

TEST_P(RewardSkills, PayOnlyOutsideEndlessMode) {
    Open(5);
    const RewardCase& c = GetParam();
    // Set after the level is opened, so both modes play the same normal level and differ only in
    // how the reward is paid.
    PlayerData::battleType = c.endless ? BattleType::endless : BattleType::normal;
    // Fixed here so that the expected 12 does not depend on the stage table.
    B().stageCfg.gold = 120;
    EXPECT_TRUE(B().UseSkill(2005, SkillNo(c.skill), 1, 10, kMiddle, false));
    app_.StepSeconds(3.5f);
    EXPECT_EQ(B().earned.extrGold, c.extraGold);
    EXPECT_EQ(B().earned.extrComposeCount, c.extraStars);
    // The mode is process-wide state. The checks above are EXPECTs, which do not leave the
    // function, so this line is reached even when one fails.
    PlayerData::battleType = BattleType::normal;
}
INSTANTIATE_TEST_SUITE_P(
    Cases, RewardSkills,
    ::testing::Values(RewardCase{"GoldPaysTenPercent", ComposeSkill::gold, false, 12, 0},
                      RewardCase{"Gold1PaysAsGold", ComposeSkill::gold1, false, 12, 0},
                      RewardCase{"GoldInEndlessPaysNothing", ComposeSkill::gold, true, 0, 0},
                      RewardCase{"StarAddsStars", ComposeSkill::star, false, 0, 10},
                      RewardCase{"StarInEndlessAddsNothing", ComposeSkill::star, true, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the whirlwind at stage 3 ---------------------------------------------------------------------

struct WindCase {
    const char* name;
    int itemid;
    ComposeSkill skill;
    bool isbtn;
    // The name of the object expected under skillRoot. A button passes item id 0, which has no art
    // of its own, so the wind toy's 2011 is expected there.
    const char* art;
};
class WindAtStage3 : public SkillFixture, public ::testing::WithParamInterface<WindCase> {};

TEST_P(WindAtStage3, IsAlwaysAWhirlwind) {
    Open(3);
    const WindCase& c = GetParam();
    // Four calls of three instances make 12 objects. No frame is stepped before the count, so none
    // has had time to finish; repeating the call makes a chance replacement likely to show.
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(B().UseSkill(c.itemid, SkillNo(c.skill), 3, 0, kMiddle, c.isbtn));
    }
    EXPECT_EQ(SkillObjects(c.art), 12) << "every instance of every call is a whirlwind";
    ASSERT_TRUE(B().skills.lastSkillObj);
    EXPECT_EQ(B().skills.lastSkillObj->Name(), c.art);
}
INSTANTIATE_TEST_SUITE_P(Cases, WindAtStage3,
                         ::testing::Values(WindCase{"WindToy", 2011, ComposeSkill::wind, false, "2011"},
                                           WindCase{"RandomToy", 2015, ComposeSkill::random, false, "2015"},
                                           WindCase{"RandomFromAButtonWearsTheWindArt", 0,
                                                    ComposeSkill::random, true, "2011"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkillFixture, ElsewhereAWhirlwindSometimesTurnsIntoAnotherSkill) {
    Open(4, 7);
    int calls = 0;
    // Stops early if a replacement skill ends the battle; `calls` still holds the number of calls
    // made, which is what the comparison needs.
    for (; calls < 20 && GlobalData::InBattle; ++calls) {
        B().UseSkill(2011, SkillNo(ComposeSkill::wind), 1, 1, kMiddle, false);
    }
    const int winds = SkillObjects("2011");
    // Each call asks for one instance, so any shortfall against `calls` is a whirlwind that became
    // something else.
    EXPECT_GT(winds, 0);
    EXPECT_LT(winds, calls) << "some became the skill of a random skill toy";
}

// ---- banner and red packet ------------------------------------------------------------------------

TEST_F(SkillFixture, AToysSkillShowsItsBannerAndAButtonsDoesNot) {
    Open(5);
    BattleUI* ui = BattleHelper::battleUI.Get();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(ui->skillImg.Get(), nullptr);
    B().UseSkill(2008, SkillNo(ComposeSkill::magnet), 1, 1, kMiddle, false);
    EXPECT_NE(ui->skillImg->sprite, nullptr);
    EXPECT_FLOAT_EQ(ui->skillImg->color.a, 4) << "opaque for three seconds, fading in the fourth";
    // Cleared by hand so that a banner raised by the button's skill would show as a change from 0.
    ui->skillImg->color.a = 0;
    B().UseSkill(0, SkillNo(ComposeSkill::freeze), 1, 1, kMiddle, true);
    EXPECT_FLOAT_EQ(ui->skillImg->color.a, 0) << "a button's skill shows no banner";
}

class RedPacketSkill : public SkillFixture, public ::testing::WithParamInterface<bool> {};

// The skill counts as used in both cases; the server flag decides only whether the window opens.
TEST_P(RedPacketSkill, OpensTheBattleRedPacketOnlyWhenTheServerAllowsIt) {
    Open(5);
    PlayerData::serverData()->redOpen = GetParam();
    EXPECT_TRUE(B().UseSkill(2016, SkillNo(ComposeSkill::redpacket), 1, 0, kMiddle, false));
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::BattleRedPacketUI) != nullptr, GetParam());
}
INSTANTIATE_TEST_SUITE_P(RedOpen, RedPacketSkill, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "open" : "closed"; });

// ---- pulling whole kinds ------------------------------------------------------------------------

struct PullCase {
    const char* name;
    int itemid;
    ComposeSkill skill;
    // Passed as the skill's value: the most kinds it may take, not an exact number.
    int kinds;
    // The whirlwind case overrides this with 3, because at other stages a whirlwind may turn into
    // another skill.
    int stage = 8;
};
class PullSkills : public SkillFixture, public ::testing::WithParamInterface<PullCase> {};

TEST_P(PullSkills, TakeOutWholeKindsAndCountThemAsMerges) {
    const PullCase& c = GetParam();
    Open(c.stage, 7);
    app_.StepSeconds(1);
    const auto before = AliveByKind();
    ASSERT_TRUE(B().UseSkill(c.itemid, SkillNo(c.skill), 1, c.kinds, kMiddle, false));
    ASSERT_TRUE(B().skills.lastSkillObj) << "the effect object is there";
    bool auditedClean = true;
    // Runs at least 6 seconds of frames even if the effect ends sooner, and up to 8 while it is
    // still there, so toys in mid-pull get time to finish and a stuck effect cannot hang the test.
    for (int f = 0; f < 60 * 8 && (B().skills.lastSkillObj || f < 60 * 6); ++f) {
        app_.StepFrames(1);
        if (f % 20 == 0) {
            // Audited while toys are on the move, not only at the end. After the first failure the
            // short circuit skips further audits, so the message printed later describes the final
            // state.
            auditedClean = auditedClean && AuditToys().empty();
        }
    }
    app_.StepSeconds(1);
    EXPECT_FALSE(B().skills.lastSkillObj) << "the effect object is gone after its clip";
    EXPECT_TRUE(auditedClean) << AuditToys();
    int gone = 0;
    for (const auto& [kind, n] : before) {
        const int now = AliveByKind()[kind];
        // A kind is taken whole or left alone; a count in between would leave toys that can no
        // longer form a three.
        EXPECT_TRUE(now == 0 || now == n) << kind << ": " << now << " of " << n << " left";
        gone += now == 0 ? 1 : 0;
    }
    EXPECT_GE(gone, 1);
    EXPECT_LE(gone, c.kinds);
    // Each kind taken accounts for three toys, so two kinds gone must read 6 in the ledger.
    EXPECT_EQ(B().pile.ledger.pulled, 3 * gone);
    // Only a lower bound, since other merges may raise the same counter.
    EXPECT_GE(B().combo.composeCount, gone) << "every three pulled count as a merge";
}
INSTANTIATE_TEST_SUITE_P(Cases, PullSkills,
                         ::testing::Values(PullCase{"Magnet", 2008, ComposeSkill::magnet, 2},
                                           PullCase{"Rocket", 2009, ComposeSkill::rocket, 2},
                                           PullCase{"Train", 2010, ComposeSkill::train, 3},
                                           PullCase{"WhirlwindAtStage3", 2011, ComposeSkill::wind, 2, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- compose, ret and the item buttons ----------------------------------------------------------

class ItemButtons : public SkillFixture {
protected:
    void SetUp() override {
        Open(5);
        ItemsManager::Unload();
        // The three lists run in parallel: UseItem takes the button's index, not the item id, so
        // UseItem(0) spends 3002 and UseItem(1) spends 3001.
        B().items.UseItemsID = {3002, 3001};  // Compose, throw back.
        B().items.UseItemMax = {3, 3};
        B().items.UseItemCount = {0, 0};
    }
    int AdRequests() const {
        // Each request for a video leaves one ad_click among the captured reports, so counting
        // them shows whether a video was offered.
        return static_cast<int>(std::count_if(reports_.begin(), reports_.end(),
                                              [](const auto& r) { return r.name == EventName::ad_click; }));
    }
};

TEST_F(ItemButtons, ComposeFillsTheFirstIncompleteGroupAndSpendsTheItem) {
    ItemsManager::SetItem(3002, 2);
    const auto kinds = Kinds();
    // The kind picked first has one toy in the slots and the second kind has two. Compose must go
    // by slot order, not by which group is nearest to complete.
    PickKind(kinds[1]);
    PickKind(kinds[0], 2);
    B().UseItem(0);
    // Two toys come out of the pile to join the one in the slots, 3 - 1 - 2 = 0; the other kind
    // keeps its 3 - 2 = 1.
    EXPECT_EQ(Pile(kinds[1]).size(), 0u) << "the group of the first slot is completed";
    EXPECT_EQ(Pile(kinds[0]).size(), 1u);
    EXPECT_EQ(ItemsManager::GetItemNum(3002), 1);
    EXPECT_EQ(B().items.UseItemCount[0], 1);
    Settle();
    EXPECT_GE(B().combo.composeCount, 1);
}

TEST_F(ItemButtons, ComposeWithoutRoomAnswersAndSpendsNothing) {
    ItemsManager::SetItem(3002, 1);
    const auto kinds = Kinds();
    PickKind(kinds[0]);
    PickKind(kinds[1]);
    PickKind(kinds[2]);
    PickKind(kinds[3]);  // A B C D: B, C and D and a whole A group would need six of five slots.
    // Emptied so that the message found below can only come from this use.
    log_.Clear();
    B().UseItem(0);
    EXPECT_TRUE(log_.Contains("无法合成"));
    EXPECT_EQ(ItemsManager::GetItemNum(3002), 1);
    EXPECT_EQ(B().items.UseItemCount[0], 0);
    EXPECT_EQ(B().slots.restoreObjs.size(), 4u);
}

TEST_F(ItemButtons, WithNoneOwnedAVideoPaysForTheUse) {
    PickKind(Kinds()[0]);
    B().UseItem(1);  // None owned: the desktop adapter grants the video at once.
    EXPECT_EQ(AdRequests(), 1);
    app_.StepSeconds(1.2f);
    EXPECT_TRUE(B().slots.restoreObjs.empty()) << "the slot toy was thrown back";
    // A use paid for by video counts towards the button's limit just like one paid with an owned
    // item.
    EXPECT_EQ(B().items.UseItemCount[1], 1);
    EXPECT_EQ(PlayerData::GetInt(fmt::format("{}_4", PlayerData::KeyName(ePlayerKey::taskId))), 1);
}

TEST_F(ItemButtons, ThrowBackWithNothingToThrowOffersNoVideo) {
    // The slots are empty at this point: the refusal has to come before the video is requested, or
    // the player would watch it for nothing.
    B().UseItem(1);
    app_.StepSeconds(1.2f);
    EXPECT_EQ(AdRequests(), 0);
    EXPECT_EQ(B().items.UseItemCount[1], 0);
}

TEST_F(ItemButtons, AreRefusedAtTheirLimitAndOutsidePlay) {
    ItemsManager::SetItem(3001, 5);
    // Equal to the maximum of 3, so the next use is the first one refused.
    B().items.UseItemCount[1] = 3;
    B().UseItem(1);
    EXPECT_EQ(ItemsManager::GetItemNum(3001), 5);
    // Back below the limit with items still owned, so the second refusal can only come from the
    // battle not running.
    B().items.UseItemCount[1] = 0;
    GlobalData::InBattle = false;
    B().UseItem(1);
    EXPECT_EQ(ItemsManager::GetItemNum(3001), 5);
    EXPECT_FALSE(B().UseSkill(0, SkillNo(ComposeSkill::freeze), 1, 10, kMiddle, true));
}

}  // namespace
}  // namespace game::battle_test

namespace game::battle_test {
namespace {

// ---- miracle upgrades ---------------------------------------------------------------------------

struct MiracleCase {
    const char* name;
    // Pairs of upgrade id and level; the last case shows how they form a table id, 101 and 42
    // giving 101042.
    MiracleLevels levels;
    bool endless;
    float timeAdded;
    const char* warning;  // "" when none.
    int stage = 5;        // The player's level.
};
class MiracleUpgrades : public SkillFixture, public ::testing::WithParamInterface<MiracleCase> {};

TEST_P(MiracleUpgrades, FireTheirToysSkillsButLeaveGoldAndStarsToTheSettlement) {
    Open(5);
    const MiracleCase& c = GetParam();
    PlayerData::SetMiracleData(c.levels);
    // Sets the player's level apart from the opened level, which stays 5; it decides whether the
    // free first level applies.
    PlayerData::serverData()->stage = c.stage;
    PlayerData::battleType = c.endless ? BattleType::endless : BattleType::normal;
    GlobalData::isPaused = true;
    const float time = B().clock.time;
    // Drops what opening the level logged, so both the expected warning and its absence concern
    // MiracleSkill alone.
    log_.Clear();
    B().MiracleSkill();
    app_.StepSeconds(3);
    // Restored before the checks, as the mode is shared by the whole process.
    PlayerData::battleType = BattleType::normal;
    // Endless mode halves in whole seconds: 10 becomes 5, and 5 becomes 2.
    EXPECT_FLOAT_EQ(B().clock.time, time + c.timeAdded);
    // Holds even for the first case, which owns levels of 102 and 103 as well as the time upgrade.
    EXPECT_EQ(B().earned.extrGold, 0);
    EXPECT_EQ(B().earned.extrComposeCount, 0);
    // An empty string means the case expects no warning, so the log is then checked for the
    // absence of the unknown-id message.
    if (*c.warning != '\0') {
        EXPECT_TRUE(log_.Contains(c.warning));
    } else {
        EXPECT_FALSE(log_.Contains("该id在奇迹表里不存在"));
    }
}
INSTANTIATE_TEST_SUITE_P(
    Cases, MiracleUpgrades,
    ::testing::Values(
        MiracleCase{"TimeLevel2AddsTenSeconds", {{101, 2}, {102, 3}, {103, 1}}, false, 10, ""},
        MiracleCase{"TimeInEndlessIsHalved", {{101, 2}}, true, 5, ""},
        MiracleCase{"LevelZeroIsSilentBelowTheFirstLevelsStage", {{101, 0}, {104, 0}}, false, 0, ""},
        // The time upgrade's first level opens at level 10 for free: 5 seconds without a purchase.
        MiracleCase{"TheFreeFirstLevelAddsFiveSecondsFromLevel10", {{101, 0}}, false, 5, "", 10},
        MiracleCase{"TheFreeFirstLevelIsHalvedInEndlessToo", {{101, 0}}, true, 2, "", 10},
        MiracleCase{"AnUnknownLevelIsWarnedAbout", {{101, 42}}, false, 0, "该id在奇迹表里不存在:101042"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::battle_test
