// The tutorial level headless, on the shipped battle scene and tables: the battle screen chooses it
// for a player at stage 1; the toys lie on the "stage1" marks (by name, ties by z; half a unit up,
// unrotated); the guide walks through the six toys of the first two kinds, the first three under
// the mask, by taps at the point the guide shows; and a guided toy that the bomb takes away is
// skipped in the frame it goes (so is one the compose item takes), so the guide never points at nothing.
#include "game/battle/GuideBattleStage1.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/math/Quat.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "game/battle/ComposeSkill.h"
#include "game/battlefront/GuideUI.h"
#include "tests/game/battle/support/BattleFixture.h"

namespace game::battle_test {
namespace {

using eng::GameObject;
using eng::Transform;
using eng::Vec3;

class TheTutorialLevel : public BattleFixture {
protected:
    GuideBattleStage1& G() { return dynamic_cast<GuideBattleStage1&>(B()); }
    GuideUI* Guide() {
        return dynamic_cast<GuideUI*>(UIManager::instance()->GetShowInstance(eUIType::GuideUI));
    }
    GameObject* Target() {
        GuideUI* guide = Guide();
        return guide != nullptr && guide->guideObj ? guide->guideObj->GetGameObject() : nullptr;
    }
    // A finger on the point the guide shows: the centre of the hole (the finger points at it).
    void TapWhatTheGuideShows() {
        GuideUI* guide = Guide();
        ASSERT_NE(guide, nullptr);
        const eng::Vec4 p = guide->mat->GetVector("_Point");
        app_.Tap({p.x, p.y});
    }
    bool Masked() {
        GuideUI* guide = Guide();
        return guide != nullptr && guide->maskBg->ActiveInHierarchy();
    }
    bool ExplanationShown() {
        GuideUI* guide = Guide();
        return guide != nullptr && guide->mesRoot->GetGameObject()->ActiveInHierarchy();
    }
    bool InSlots(const GameObject* toy) {
        return std::any_of(B().slots.restoreObjs.begin(), B().slots.restoreObjs.end(),
                           [toy](const auto& r) { return r.Get() == toy; });
    }
    // The guide moved on from `was` (to another toy, or closed).
    bool MovedOn(const GameObject* was) { return Target() != was; }
};

TEST(TutorialLayoutMarks, AreEveryNodeBelowStage1ByNameThenZ) {
    eng::Headless app;
    GameObject* stage1 = GameObject::Create("stage1");
    auto mark = [](const char* name, float z, Transform* parent) {
        GameObject* g = GameObject::Create(name, parent);
        g->GetTransform()->SetPosition({0, 0, z});
        return g->GetTransform();
    };
    mark("02", 0, stage1->GetTransform());
    mark("01", 5, stage1->GetTransform());
    Transform* group = mark("00", 0, stage1->GetTransform());
    mark("01", -3, group);
    std::vector<std::string> order;
    for (const auto& t : GuideBattleStage1::LayoutMarks(stage1->GetTransform())) {
        order.push_back(t->GetGameObject()->Name() + "@" + std::to_string(static_cast<int>(t->Position().z)));
    }
    EXPECT_EQ(order, (std::vector<std::string>{"00@0", "01@-3", "01@5", "02@0"}));
}

TEST_F(TheTutorialLevel, IsWhatTheBattleScreenPlaysAtStage1) {
    Open(1);
    EXPECT_NE(dynamic_cast<GuideBattleStage1*>(&B()), nullptr);
    app_.StepFrames(1);  // Play starts, then one frame passes before the guide opens.
    EXPECT_NE(Guide(), nullptr);
}

TEST_F(TheTutorialLevel, IsWhatANewPlayerWhoseRecordSaysStage0Plays) {
    Open(0);  // The server's record of a player who has never won a level.
    EXPECT_NE(dynamic_cast<GuideBattleStage1*>(&B()), nullptr);
    EXPECT_EQ(PlayerData::Stage(), 1);
}

TEST_F(TheTutorialLevel, IsNotPlayedFromStage2On) {
    Open(2);
    EXPECT_EQ(dynamic_cast<GuideBattleStage1*>(&B()), nullptr);
    EXPECT_EQ(Guide(), nullptr);
}

TEST_F(TheTutorialLevel, LaysCopyIOfKindKOnMark3kPlusIHalfAUnitUpUnrotated) {
    Open(1);
    const auto& marks = G().birthpos;
    ASSERT_EQ(static_cast<int>(marks.size()), 12) << "the scene's stage1 has the twelve marks of four kinds";
    ASSERT_EQ(dealt_.size(), 12u);
    for (size_t j = 0; j < dealt_.size(); ++j) {
        SCOPED_TRACE(j);
        const GameObject* toy = dealt_[j].Get();
        ASSERT_NE(toy, nullptr);
        EXPECT_EQ(toy->Name(), dealt_[j - j % 3]->Name()) << "three of a kind in a row";
        const Vec3 at = marks[j]->Position();
        const Vec3 p = toy->GetTransform()->Position();
        EXPECT_NEAR(p.x, at.x, 0.05f);
        EXPECT_NEAR(p.z, at.z, 0.05f);
        EXPECT_LE(p.y, at.y + 0.5f + 0.01f) << "dropped from half a unit up";
        EXPECT_NEAR(toy->GetTransform()->Rotation().w, 1, 0.01f) << "not turned";
    }
    EXPECT_FALSE(log_.Contains("stage1")) << "no layout warning";
}

TEST_F(TheTutorialLevel, GuidesTheSixToysOfTwoKindsTheFirstThreeUnderTheMask) {
    Open(1);
    app_.StepSeconds(1);
    for (int step = 0; step < 6; ++step) {
        SCOPED_TRACE(step);
        GameObject* target = Target();
        ASSERT_EQ(target, dealt_[static_cast<size_t>(step)].Get()) << "the guided toys in spawn order";
        EXPECT_EQ(Masked(), step < 3);
        EXPECT_EQ(ExplanationShown(), step < 3) << "the finger text, then no panel";
        TapWhatTheGuideShows();
        EXPECT_TRUE(InSlots(target) || target == nullptr || !B().pile.allObjs ||
                    std::none_of(B().pile.allObjs->begin(), B().pile.allObjs->end(),
                                 [target](const auto& r) { return r.Get() == target; }))
            << "the tap collected the toy it showed";
        EXPECT_TRUE(MovedOn(target));
        if (step == 2) {
            Settle();
            EXPECT_EQ(B().combo.composeCount, 1) << "the first kind merged";
        }
    }
    EXPECT_EQ(Guide(), nullptr) << "the guide closes after the sixth toy";
    EXPECT_FALSE(G().guideUI);
    Settle();
    EXPECT_EQ(B().combo.composeCount, 2);
    EXPECT_EQ(AuditToys(), "");
}

TEST_F(TheTutorialLevel, ATapOnTheMaskAwayFromTheToyTakesNothing) {
    Open(1);
    app_.StepSeconds(0.5f);
    GameObject* target = Target();
    ASSERT_NE(target, nullptr);
    // Another toy of the pile, tapped where it lies: the mask keeps the tap from the table.
    GameObject* other = dealt_[11].Get();
    const Vec3 s = eng::Camera::Main()->WorldToScreenPoint(other->GetTransform()->Position());
    app_.Tap({s.x, s.y});
    app_.StepFrames(2);
    EXPECT_TRUE(B().slots.restoreObjs.empty());
    EXPECT_EQ(Target(), target);
}

struct ItemCase {
    const char* name;
    ComposeSkill item;
    int collectedFirst;  // Guided toys collected before the item is used.
    int nextTarget;      // The dealt toy the guide shows after it (-1: the guide has closed).
};
// clang-format off
const ItemCase kItemCases[] = {
    // One of the first kind in the slots: the bomb from its button takes every toy of that kind,
    // the two guided ones on the table with it; the guide goes on to the second kind, unmasked.
    {"BombUnderTheMaskTheGuideGoesOnToTheNextKind", ComposeSkill::bomb, 1, 3},
    // The same in the three unmasked steps, where the player can reach the item buttons: every
    // guided toy left goes, and so does the guide.
    {"BombInTheUnmaskedStepsTheGuideCloses", ComposeSkill::bomb, 4, -1},
    // The compose item completes the group in the slots from the table: the two guided toys left.
    {"ComposeInTheUnmaskedStepsTheGuideCloses", ComposeSkill::compose, 4, -1},
    {"ComposeOfTheLastGuidedToyClosesTheGuide", ComposeSkill::compose, 5, -1},
};
// clang-format on

class AnItemInTheTutorial : public TheTutorialLevel, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(AnItemInTheTutorial, TakesTheTargetAndTheGuideMovesOnInTheFrameItGoes) {
    Open(1);
    app_.StepSeconds(0.5f);
    for (int i = 0; i < GetParam().collectedFirst; ++i) {
        TapWhatTheGuideShows();
        if (i == 2) {
            Settle();
        }
    }
    GameObject* target = Target();
    ASSERT_NE(target, nullptr);
    const auto buttonPoint = eng::Camera::Main()->WorldToScreenPoint({0, 0.5f, -2});
    ASSERT_TRUE(B().UseSkill(0, static_cast<int>(GetParam().item), 1, 0,
                             eng::Vec2{buttonPoint.x, buttonPoint.y}, true));
    const eng::ObjRef<GameObject> watched(target);
    auto inPile = [&] {
        return watched && B().pile.allObjs &&
               std::any_of(B().pile.allObjs->begin(), B().pile.allObjs->end(),
                           [&](const auto& r) { return r == watched; });
    };
    // The frame of the tap on the item's button (the test used it between frames), then the frames
    // until the item takes the target; the guide has moved on by the end of that same frame.
    app_.StepFrames(1);
    ASSERT_TRUE(app_.StepUntil([&] { return !inPile(); }, 300)) << "the item takes the target";
    const int next = GetParam().nextTarget;
    if (next < 0) {
        EXPECT_EQ(Guide(), nullptr);
        EXPECT_FALSE(G().guideUI);
    } else {
        EXPECT_EQ(Target(), dealt_[static_cast<size_t>(next)].Get());
        EXPECT_FALSE(Masked());
    }
    app_.StepSeconds(3);
    EXPECT_EQ(AuditToys(), "");
}
INSTANTIATE_TEST_SUITE_P(Steps, AnItemInTheTutorial, ::testing::ValuesIn(kItemCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace game::battle_test
