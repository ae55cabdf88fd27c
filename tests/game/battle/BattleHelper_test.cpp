// Tests for BattleHelper on the battle screen: flying rewards reach their counter (or give up after
// 3 s) and pulse it, pinned effects follow their node and go back to the pool, the level report
// only exists with a battle, and the layer and child helpers stay shallow.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "engine/render/Camera.h"
#include "tests/game/battle/support/BattleFixture.h"

namespace game::battle_test {
namespace {

class TheBattleHelper : public BattleFixture {
protected:
    void SetUp() override { Open(5); }
};

struct FlightCase {
    const char* name;
    const char* effect;
    eng::Vec3 dir;    // Start direction.
    bool pulsesGold;  // Which counter pulses on arrival.
    bool pulsesStar;
};
// Does not derive from TheBattleHelper, so the test body has to call Open itself.
class AFlyingReward : public BattleFixture, public ::testing::WithParamInterface<FlightCase> {};

TEST_P(AFlyingReward, ArrivesWithinThreeSecondsAndPulsesItsCounter) {
    Open(5);
    BattleUI* ui = ui_.Get();
    ASSERT_NE(ui, nullptr);
    // All three cases fly to the gold counter's position, even the star. Which counter pulses
    // therefore follows from the effect's name and not from the target.
    const eng::Vec3 goldAt = BattleHelper::goldPos;
    // From the middle of the screen; "exactly behind" when the start direction points away.
    bool arrived = false;
    BattleHelper::EffectCreate(GetParam().effect, {375, 667}, goldAt, GetParam().dir, 1, 0,
                               [&] { arrived = true; });
    int frames = 0;
    // The bound of 200 frames is above the 182 allowed below, so a late flight fails on its frame
    // count and one that never arrives cannot hang the test.
    while (!arrived && frames < 200) {
        app_.StepFrames(1);
        ++frames;
    }
    EXPECT_TRUE(arrived);
    // 3 s at 60 frames a second is 180 frames, with 2 to spare for the start and the callback.
    EXPECT_LE(frames, 3 * 60 + 2) << "a flight never lasts more than 3 s";
    // Read in the frame of arrival, while the pulse still shows. Comparing with the expected flag
    // also proves that the other counter stays at rest.
    EXPECT_EQ(ui->goldRoot->LocalScale().x > 1.01f, GetParam().pulsesGold);
    EXPECT_EQ(ui->starRoot->LocalScale().x > 1.01f, GetParam().pulsesStar);
    EXPECT_FALSE(BattleHelper::pools()[GetParam().effect].empty()) << "the effect object is pooled for reuse";
}
// The name of each case becomes part of the test's name, where GoogleTest does not accept spaces
// or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Flights, AFlyingReward,
    ::testing::Values(FlightCase{"GoldCoinStraightDown", "gold", {0, -1, 0}, true, false},
                      FlightCase{"GoldbigStartingAway", "goldbig", {-1, -1, 0}, true, false},
                      FlightCase{"StarbigFromRest", "starbig", {0, 0, 0}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TheBattleHelper, PinsAnEffectToItsNodeAndPoolsItAfterwards) {
    // The offset is added to the node's position, and 0.5 is the effect's life in seconds: the 0.6
    // s step below outlasts it.
    eng::GameObject* fx = BattleHelper::EffectCreate("compose", B().pile.birthObj, {0, 0, -2}, 0.5f);
    ASSERT_NE(fx, nullptr);
    const eng::Vec3 birth = B().pile.birthObj->GetTransform()->Position();
    app_.StepFrames(2);
    EXPECT_LT(eng::Vec3::Distance(fx->GetTransform()->Position(), birth + eng::Vec3{0, 0, -2}), 1e-4f);
    app_.StepSeconds(0.6f);
    EXPECT_FALSE(fx->ActiveSelf());
    // Exactly one pooled object, so the TakeEffect below can only hand back this one.
    ASSERT_EQ(BattleHelper::pools()["compose"].size(), 1u);
    EXPECT_EQ(BattleHelper::TakeEffect("compose"), fx) << "the next effect of that name reuses it";
}

TEST_F(TheBattleHelper, ReportsNothingWithoutABattle) {
    GlobalData::battleInfo.reset();
    // Drops whatever opening the battle reported, so anything found afterwards comes from
    // ReportBattleEnd.
    reports_.clear();
    BattleHelper::ReportBattleEnd(false);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(TheBattleHelper, ChangesTheLayerOfAnObjectAndItsDirectChildrenOnly) {
    eng::GameObject* root = eng::GameObject::Create("root");
    eng::GameObject* child = eng::GameObject::Create("child", root->GetTransform());
    eng::GameObject* grandchild = eng::GameObject::Create("grandchild", child->GetTransform());
    const int drag = eng::Layers::NameToLayer("DragObj");
    BattleHelper::ChangeLayer(root, drag);
    EXPECT_EQ(root->Layer(), drag);
    EXPECT_EQ(child->Layer(), drag);
    // Still on layer 0, where it was created: the change goes one level down and no further.
    EXPECT_EQ(grandchild->Layer(), 0);
    // The search includes the object it starts from, then its direct children; a deeper name gives
    // null.
    EXPECT_EQ(BattleHelper::FindChild(root, "root"), root);
    EXPECT_EQ(BattleHelper::FindChild(root, "child"), child);
    EXPECT_EQ(BattleHelper::FindChild(root, "grandchild"), nullptr);
}

TEST_F(TheBattleHelper, ProjectsAScreenPointJustInFrontOfTheTable) {
    eng::Camera* camera = eng::Camera::Main();
    ASSERT_NE(camera, nullptr);
    // The screen point is computed from a known table point, so the test holds for any screen
    // size: (1, 0, 1) goes out and must come back with the same x and z.
    const eng::Vec3 screen = camera->WorldToScreenPoint({1, 0, 1});
    const eng::Vec3 p = BattleHelper::ScreenToWorldPos({screen.x, screen.y});
    EXPECT_NEAR(p.x, 1, 0.01f);
    EXPECT_NEAR(p.z, 1, 0.01f);
    EXPECT_NEAR(p.y, 1.5f, 0.01f) << "1.5 units above the table top, towards the camera";
    // A point that misses the table gives the zero vector, not an error.
    EXPECT_EQ(BattleHelper::ScreenToWorldPos({-5000, -5000}), eng::Vec3{}) << "off the table";
}

}  // namespace
}  // namespace game::battle_test
