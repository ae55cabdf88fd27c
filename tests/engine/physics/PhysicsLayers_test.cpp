// Tests for layers: the shipped settings (names and collision matrix), bad settings, and layer
// changes at run time that take effect at once, also on a sleeping toy.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/engine/physics/support/PhysicsScene.h"

namespace eng::physics_test {
namespace {

// The tests read layer names and the collision matrix from settings that are in place when a test
// body starts, feed broken settings to PhysicsWorld, and change layers while a toy rests on the
// table. Tables of cases, and an enum for the run-time changes, drive the parameterised suites,
// and each suite builds its test names from the case. The physical tests let boxes settle first,
// then judge by their height whether two layers touch.
struct PairCase {
    const char* a;
    const char* b;
    bool collide;
};
// clang-format off
const PairCase kPairCases[] = {
    {"SceneObj", "SceneObj", true},   {"SceneObj", "Ground", true},    {"SceneObj", "Default", true},
    {"DragObj", "Ground", true},      {"DragObj", "SceneObj", false},  {"DragObj", "DragObj", false},
    {"ThrowObj", "Ground", true},     {"ThrowObj", "SceneObj", false}, {"ThrowObj", "ThrowObj", false},
    {"DeleteObj", "Ground", false},   {"DeleteObj", "SceneObj", false}, {"DeleteObj", "Default", false},
    {"UI", "UI", true},               {"UI", "Default", false},        {"UI", "SceneObj", false},
};
// clang-format on

class PhysicsShippedLayerMatrix : public PhysicsScene, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PhysicsShippedLayerMatrix, SaysWhichLayersTouch) {
    const PairCase& c = GetParam();
    EXPECT_EQ(PhysicsWorld::Get().LayersCollide(Layer(c.a), Layer(c.b)), c.collide);
    // The table lists a pair in one order only, so the swapped call checks the other half of the
    // matrix.
    EXPECT_EQ(PhysicsWorld::Get().LayersCollide(Layer(c.b), Layer(c.a)), c.collide) << "symmetric";
}
// Gives names such as DragObjWithGround, which have to be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Pairs, PhysicsShippedLayerMatrix, ::testing::ValuesIn(kPairCases),
                         [](const auto& info) { return std::string(info.param.a) + "With" + info.param.b; });

TEST_F(PhysicsScene, ShippedLayerSettingsNameTheBattleLayers) {
    EXPECT_EQ(Layers::NameToLayer("Default"), 0);
    EXPECT_EQ(Layers::NameToLayer("UI"), 5);
    for (const char* name : {"SceneObj", "Ground", "DragObj", "ThrowObj", "DeleteObj"}) {
        // NameToLayer gives -1 for an unknown name, so this also proves that the layer exists. The
        // exact index is left open, unlike those of Default and UI above.
        EXPECT_GE(Layers::NameToLayer(name), 8) << name;
    }
}

// The error is a part of the expected message: the member at fault, with its index in a list, so
// "ignore[0]" is the first pair.
struct BadSettingsCase {
    const char* name;
    const char* json;
    const char* error;
};
// clang-format off
const BadSettingsCase kBadSettings[] = {
    {"IndexOutOfRange",  R"({"layers":{"Far":40}})",                   "layers.Far"},
    {"UnknownLayer",     R"({"ignore":[["Nope","Ground"]]})",          "unknown layer 'Nope'"},
    {"PairOfThree",      R"({"ignore":[["UI","UI","UI"]]})",           "ignore[0]"},
    {"NotAList",         R"({"collide":"UI"})",                        "collide"},
    {"UnknownMember",    R"({"layers":{},"matrix":[]})",               "matrix"},
};
// clang-format on

class PhysicsBadLayerSettings : public PhysicsScene, public ::testing::WithParamInterface<BadSettingsCase> {};

TEST_P(PhysicsBadLayerSettings, FailNamingTheMemberAndChangeNothing) {
    // Each text is valid JSON, so the failure comes from the check of the settings and not from
    // the parser.
    Result<void> applied = PhysicsWorld::Get().ApplyLayerSettings(nlohmann::json::parse(GetParam().json));
    ASSERT_FALSE(applied);
    EXPECT_THAT(applied.error().message, ::testing::HasSubstr(GetParam().error));
    // This pair does not collide in the shipped matrix. It would read true if the matrix had been
    // reset to all-colliding before the fault was found.
    EXPECT_FALSE(PhysicsWorld::Get().LayersCollide(Layer("DragObj"), Layer("SceneObj")));
    EXPECT_EQ(Layers::NameToLayer("Far"), -1);
}
INSTANTIATE_TEST_SUITE_P(Settings, PhysicsBadLayerSettings, ::testing::ValuesIn(kBadSettings),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsScene, MissingLayerSettingsFailWithThePath) {
    Result<void> loaded = PhysicsWorld::Get().LoadLayerSettings("data/no-such-layers");
    ASSERT_FALSE(loaded);
    EXPECT_THAT(loaded.error().message, ::testing::HasSubstr("data/no-such-layers"));
}

// Two ways for a toy to lose the table: it moves to a layer that does not touch Ground, or its own
// layer stops touching Ground.
enum class Change { SetLayer, IgnoreLayerCollision };

class PhysicsLayerChangeAtRunTime : public PhysicsScene, public ::testing::WithParamInterface<Change> {};

TEST_P(PhysicsLayerChangeAtRunTime, DropsASleepingToyThroughTheTable) {
    MakeTable();
    Rigidbody* toy = MakeBox("toy", {0, 0.5f, 0});
    app.StepSeconds(1.5f);
    // These are fatal checks because a toy that is still falling would pass the later ones for the
    // wrong reason. A height of 0.5 is the centre of a unit box on a table top at 0.
    ASSERT_TRUE(toy->IsSleeping());
    ASSERT_NEAR(toy->GetTransform()->Position().y, 0.5f, 0.02f);
    if (GetParam() == Change::SetLayer) {
        toy->GetGameObject()->SetLayer(Layer("DeleteObj"));
    } else {
        Physics::IgnoreLayerCollision(Layer("SceneObj"), Layer("Ground"));
    }
    // Checked before any step: a body left asleep would not be moved by the simulation and would
    // hang in the air without support.
    EXPECT_FALSE(toy->IsSleeping()) << "woken at once";
    app.StepSeconds(0.5f);
    // Half a second of free fall at normal gravity is about 1.2 m, which takes the toy from 0.5 to
    // about -0.7.
    EXPECT_LT(toy->GetTransform()->Position().y, -0.5f);
}
INSTANTIATE_TEST_SUITE_P(Changes, PhysicsLayerChangeAtRunTime,
                         ::testing::Values(Change::SetLayer, Change::IgnoreLayerCollision),
                         [](const auto& info) {
                             return info.param == Change::SetLayer ? std::string("SetLayer")
                                                                   : std::string("IgnoreLayerCollision");
                         });

TEST_F(PhysicsScene, AHeldToyPassesThroughThePileButNotTheTable) {
    MakeTable();
    Rigidbody* pileToy = MakeBox("pile", {0, 0.5f, 0});
    // It starts right above the pile toy, on a layer that touches Ground but not SceneObj. Both
    // boxes end at 0.5, in the same place; had they touched, the held one would rest on top at
    // about 1.5.
    Rigidbody* held = MakeBox("held", {0, 3, 0}, Vec3::One(), "DragObj");
    app.StepSeconds(1.5f);
    EXPECT_NEAR(held->GetTransform()->Position().y, 0.5f, 0.02f) << "through the toy, onto the table";
    EXPECT_NEAR(pileToy->GetTransform()->Position().y, 0.5f, 0.02f);
    EXPECT_NEAR(pileToy->GetTransform()->Position().x, 0.0f, 0.02f) << "not pushed aside";
}

}  // namespace
}  // namespace eng::physics_test
