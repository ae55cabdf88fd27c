// Tests for Rigidbody: force modes, freezing, kinematic bodies, bodies added and removed at run
// time (a toy going to the slots and back), scale, the time scale, and the template fields.
#include <cmath>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Time.h"
#include "engine/resources/ComponentRegistry.h"
#include "tests/engine/physics/support/PhysicsScene.h"

namespace eng::physics_test {
namespace {

using RigidbodyInFreeSpace = PhysicsScene;

// The expected speeds follow from which of mass and step time the mode applies: Force gives 10 /
// 10 kg * 1/60 s, Acceleration drops the mass (10 * 1/60), Impulse drops the time (10 / 10), and
// VelocityChange drops both (10).
struct ForceCase {
    const char* name;
    ForceMode mode;
    float expectedSpeed;  // After one step of 1/60 s, for a push of 10 along x on a 10 kg body.
};
// clang-format off
const ForceCase kForceCases[] = {
    {"ForceIsSpreadOverTheStep",          ForceMode::Force,          1.0f / 60},
    {"AccelerationIgnoresTheMass",        ForceMode::Acceleration,   10.0f / 60},
    {"ImpulseActsAtOnce",                 ForceMode::Impulse,        1.0f},
    {"VelocityChangeIgnoresTheMass",      ForceMode::VelocityChange, 10.0f},
};
// clang-format on

class RigidbodyForceModes : public PhysicsScene, public ::testing::WithParamInterface<ForceCase> {};

// Calls the world's Step directly instead of stepping the app, so exactly one step of 1/60 s lies
// between the push and the check. Gravity is off so that the push is the only thing that moves the
// box.
TEST_P(RigidbodyForceModes, GiveTheExpectedSpeed) {
    Physics::SetGravity({0, 0, 0});
    Rigidbody* body = MakeBox("box", {0, 5, 0});
    body->SetMass(10);
    body->AddForce({10, 0, 0}, GetParam().mode);
    PhysicsWorld::Get().Step(1.0f / 60);
    EXPECT_NEAR(body->Velocity().x, GetParam().expectedSpeed, 1e-4f);
    EXPECT_GT(body->GetTransform()->Position().x, 0.0f) << "the pose is written back";
}
INSTANTIATE_TEST_SUITE_P(Modes, RigidbodyForceModes, ::testing::ValuesIn(kForceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The push acts 1 unit to the +x side of the centre, so the torque is (1, 0, 0) x (0, 0, 1) = (0,
// -1, 0). No step runs before the checks: an impulse has to show in both velocities at once.
TEST_F(RigidbodyInFreeSpace, ImpulseOffTheCentreSpinsItTheRightWay) {
    Physics::SetGravity({0, 0, 0});
    Rigidbody* body = MakeBox("box", {0, 5, 0});
    body->AddForceAtPosition({0, 0, 1}, {1, 5, 0}, ForceMode::Impulse);  // +z at the +x side.
    EXPECT_GT(body->Velocity().z, 0.0f);
    EXPECT_LT(body->AngularVelocity().y, -0.1f);  // x cross z = -y.
}

struct FreezeCase {
    const char* name;
    RigidbodyConstraints constraints;
    bool falls;
    bool turns;
};
// clang-format off
const FreezeCase kFreezeCases[] = {
    {"NothingFrozenFallsAndTurns",     RigidbodyConstraints::None,           true,  true},
    {"FrozenPositionHangsButTurns",    RigidbodyConstraints::FreezePosition, false, true},
    {"FrozenRotationFallsWithoutTurn", RigidbodyConstraints::FreezeRotation, true,  false},
    {"FreezeAllHoldsEverything",       RigidbodyConstraints::FreezeAll,      false, false},
};
// clang-format on

class RigidbodyFrozenUnderGravity : public PhysicsScene, public ::testing::WithParamInterface<FreezeCase> {};

// Each case gets the same spin and velocity, set after the constraints so that the setters meet an
// already frozen body. Unfrozen, the box is near 5 + 0.5 - 1.23 = 4.27 after half a second, under
// the 4.5 limit, and has turned about 1.5 rad, or 86 degrees.
TEST_P(RigidbodyFrozenUnderGravity, MovesOnlyOnItsFreeAxes) {
    Rigidbody* body = MakeBox("held", {0, 5, 0});
    body->SetConstraints(GetParam().constraints);
    body->SetAngularVelocity({0, 3, 0});
    body->SetVelocity({1, 1, 1});
    app.StepSeconds(0.5f);
    const Vec3 p = body->GetTransform()->Position();
    const float turned = body->GetTransform()->EulerAngles().y;
    EXPECT_EQ(p.y < 4.5f, GetParam().falls) << "y = " << p.y;
    // The window leaves out both ends because an angle a hair below zero may read as nearly 360,
    // which is still no turn.
    EXPECT_EQ(turned > 1.0f && turned < 359.0f, GetParam().turns) << "turned " << turned;
    if (!GetParam().falls) {
        EXPECT_NEAR(p.x, 0.0f, 1e-4f);  // Frozen axes ignore a velocity set on them, too.
        EXPECT_NEAR(p.y, 5.0f, 1e-4f);
    }
}
INSTANTIATE_TEST_SUITE_P(Constraints, RigidbodyFrozenUnderGravity, ::testing::ValuesIn(kFreezeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Lifting the constraints and setting a velocity must get a resting body moving again; one left
// asleep would stay at y = 5. Awake, it reaches about y = 5 + 0.25 - 1.23 = 4.02 and z = 1 in the
// half second, clear of both limits.
TEST_F(RigidbodyInFreeSpace, ReleasedFromFreezingFallsAgain) {
    Rigidbody* body = MakeBox("held", {0, 5, 0});
    body->SetConstraints(RigidbodyConstraints::FreezePosition);
    app.StepSeconds(1.0f);  // Long enough to fall asleep while held.
    body->SetConstraints(RigidbodyConstraints::None);
    body->SetVelocity({0, 0.5f, 2});  // The throw-back.
    app.StepSeconds(0.5f);
    EXPECT_LT(body->GetTransform()->Position().y, 4.5f);
    EXPECT_GT(body->GetTransform()->Position().z, 0.5f);
}

// The same thirty frames are run twice, so only the time scale differs. At full scale half a
// second of free fall covers about 1.23, which brings the box to roughly 3.77, below the limit of
// 4.
TEST_F(RigidbodyInFreeSpace, StandsStillWhileTheTimeScaleIsZero) {
    Rigidbody* body = MakeBox("box", {0, 5, 0});
    Time::SetTimeScale(0);
    app.StepFrames(30);
    EXPECT_FLOAT_EQ(body->GetTransform()->Position().y, 5.0f);
    Time::SetTimeScale(1);
    app.StepFrames(30);
    EXPECT_LT(body->GetTransform()->Position().y, 4.0f);
}

using RigidbodyOnTheTable = PhysicsScene;

// The pusher's centre goes from x = -3 to 1 in 60 equal moves. Both boxes are 1 wide, so they
// touch when it reaches x = -1, halfway through, and at the end its front face is at 1.5. The
// toy's centre should then be near 2, and the limit of 1.5 leaves room for overlap.
TEST_F(RigidbodyOnTheTable, KinematicFollowsItsTransformAndPushesAToy) {
    MakeTable();
    Rigidbody* toy = MakeBox("toy", {0, 0.5f, 0});
    Rigidbody* pusher = MakeBox("pusher", {-3, 0.5f, 0}, {1, 1, 2}, "Default");
    pusher->SetIsKinematic(true);
    app.StepSeconds(0.5f);
    for (int frame = 0; frame < 60; ++frame) {
        pusher->GetTransform()->SetPosition({-3 + 4 * (frame + 1) / 60.0f, 0.5f, 0});
        app.StepFrames(1);
        // The step must leave a kinematic body's transform exactly where the caller put it, so
        // this is checked on each frame and not only at the end.
        EXPECT_FLOAT_EQ(pusher->GetTransform()->Position().x, -3 + 4 * (frame + 1) / 60.0f)
            << "frame " << frame;
    }
    EXPECT_GT(toy->GetTransform()->Position().x, 1.5f)
        << "the pusher reached x = 1 and moves the toy ahead of it";
    RaycastHit hit;
    // The pusher is on "Default" and the toy on "SceneObj", so this mask can't pick the toy by
    // mistake. The hit at x = 1 shows that the collider travelled along with the transform.
    ASSERT_TRUE(Physics::Raycast({1, 5, 0}, {0, -1, 0}, 10, Layers::Mask("Default"), hit));
    EXPECT_EQ(hit.rigidbody.Get(), pusher);
}

// Index 0 gives a toy with a single part centred on the root, so the root rests at half the part's
// height. With a collider 0.8 high, the doubled part is 1.6 high and the root rests at 0.8;
// halving the root's scale makes it 0.8 high, resting at 0.4.
TEST_F(RigidbodyOnTheTable, RestsAtTheHeightOfItsScaledParts) {
    MakeTable();
    GameObject* toy = SpawnToy({0, 3, 0}, 0);  // One part, about 0.6..1 high.
    // Clears the random rotation from SpawnToy; on a tilted toy the collider's y size would not be
    // its height above the table.
    toy->GetTransform()->SetEulerAngles({});
    Transform* part = toy->GetTransform()->GetChild(0);
    part->SetLocalScale({2, 2, 2});
    const float height = 2 * part->GetGameObject()->GetComponent<BoxCollider>()->Size().y;
    app.StepSeconds(2.0f);
    EXPECT_NEAR(toy->GetTransform()->Position().y, height / 2, 0.02f);
    // Shrinking about the centre lifts the toy's underside off the table, so the body has to
    // notice the new scale and drop the rest of the way, even if it has come to rest.
    toy->GetTransform()->SetLocalScale({0.5f, 0.5f, 0.5f});  // The whole toy shrinks, as a held toy does.
    app.StepSeconds(2.0f);
    EXPECT_NEAR(toy->GetTransform()->Position().y, height / 4, 0.02f);
}

// Follows one toy through three states: falling with a body, standing where it is put without one,
// and falling again with a new one. The frame stepped after Destroy comes before the null check,
// so the removal has a frame in which to take effect.
TEST_F(RigidbodyOnTheTable, ToyWithoutABodyStaysWhereItIsPutAndFallsOnceItHasOneAgain) {
    MakeTable();
    GameObject* toy = SpawnToy({0, 3, 0}, 0);
    app.StepSeconds(1.0f);
    Object::Destroy(toy->GetComponent<Rigidbody>());  // Into a slot: no body, parts stay pickable.
    app.StepFrames(1);
    EXPECT_EQ(toy->GetComponent<Rigidbody>(), nullptr);
    toy->GetTransform()->SetPosition({2, 3, 2});
    app.StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(toy->GetTransform()->Position().y, 3.0f);
    RaycastHit hit;
    // The ray goes down at the toy's new place, so it also checks that colliders left without a
    // body follow a move by hand.
    ASSERT_TRUE(Physics::Raycast({2, 10, 2}, {0, -1, 0}, 20, Layers::Mask("SceneObj"), hit));
    EXPECT_FALSE(hit.rigidbody) << "a collider without a body is static";

    Rigidbody* body = toy->AddComponent<Rigidbody>();  // Thrown back to the pile.
    body->SetVelocity({0, 2, 5});
    app.StepSeconds(1.5f);
    EXPECT_LT(toy->GetTransform()->Position().y, 1.0f);
    EXPECT_GT(toy->GetTransform()->Position().z, 2.5f);
}

// The ways in which the lower box can stop supporting the upper one; each is one case of the test
// below.
enum class Picked { Destroyed, MovedByHand, LayerChanged };

class RigidbodyOnASleepingStack : public PhysicsScene, public ::testing::WithParamInterface<Picked> {};

// The upper box is asleep when its support goes, and nothing touches it directly, so the world has
// to wake it. Falling from 1.5 to 0.5 takes about 0.45 s, within the 0.75 s allowed; a box left
// asleep would still be at 1.5.
TEST_P(RigidbodyOnASleepingStack, TheTopToyFallsWhenTheOneBelowIsPicked) {
    MakeTable();
    Rigidbody* bottom = MakeBox("bottom", {0, 0.5f, 0});
    Rigidbody* top = MakeBox("top", {0, 1.5f, 0});
    app.StepSeconds(1.5f);
    // Without this the case would prove nothing, since a box that is still awake falls anyway.
    ASSERT_TRUE(top->IsSleeping());
    ASSERT_NEAR(top->GetTransform()->Position().y, 1.5f, 0.03f);
    switch (GetParam()) {
        case Picked::Destroyed:
            Object::Destroy(bottom->GetGameObject());
            break;
        case Picked::MovedByHand:
            bottom->GetTransform()->SetPosition({3, 0.5f, 0});
            break;
        case Picked::LayerChanged:
            // The lower box stays in place here. The upper one is still expected at 0.5, in the
            // same spot, so this case relies on the layer settings keeping "DeleteObj" and
            // "SceneObj" from colliding.
            bottom->GetGameObject()->SetLayer(Layer("DeleteObj"));
            break;
    }
    app.StepSeconds(0.75f);
    EXPECT_NEAR(top->GetTransform()->Position().y, 0.5f, 0.03f) << "on the table, not hanging in the air";
}
INSTANTIATE_TEST_SUITE_P(Ways, RigidbodyOnASleepingStack,
                         ::testing::Values(Picked::Destroyed, Picked::MovedByHand, Picked::LayerChanged),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Picked::Destroyed:
                                     return std::string("Destroyed");
                                 case Picked::MovedByHand:
                                     return std::string("MovedByHand");
                                 case Picked::LayerChanged:
                                     return std::string("LayerChanged");
                             }
                             return std::string();
                         });

// The parent stands off the origin at x = 1, so a reparenting that kept the local position instead
// of the world one would shift the toy by 1 and fail the distance check.
TEST_F(RigidbodyOnTheTable, ReparentedToyKeepsItsPlaceAndStillFalls) {
    MakeTable();
    GameObject* root = GameObject::Create("birthroot");
    root->GetTransform()->SetPosition({1, 0, 0});
    GameObject* toy = SpawnToy({0, 3, 0}, 0);
    app.StepFrames(5);
    const Vec3 before = toy->GetTransform()->Position();
    toy->GetTransform()->SetParent(root->GetTransform());
    EXPECT_NEAR(Vec3::Distance(toy->GetTransform()->Position(), before), 0.0f, 1e-4f);
    app.StepSeconds(2.0f);
    EXPECT_LT(toy->GetTransform()->Position().y, 1.0f);
    root->GetTransform()->SetPosition({1, 0, 2});  // Moving the parent by hand carries the toy along.
    app.StepFrames(1);
    EXPECT_GT(toy->GetComponent<Rigidbody>()->WorldCenterOfMass().z, before.z + 1.5f);
}

// Each round keeps its toy and destroys its box, so 20 bodies must remain; the table has colliders
// but no body and does not count. The ray runs from y = 10 to 0.5 through the boxes' spot, with a
// mask that leaves out the toys and the table.
TEST_F(RigidbodyOnTheTable, AddedAndDestroyedEveryFrameLeavesNoStaleBody) {
    MakeTable();
    for (int frame = 0; frame < 20; ++frame) {
        SpawnToy({0, 3, 0}, frame);
        Rigidbody* shortLived = MakeBox("short", {2, 2, 0}, Vec3::One(), "Default");
        app.StepFrames(1);
        Object::Destroy(shortLived->GetGameObject());
    }
    // The last box is destroyed after the loop's last step, so one more frame is needed before
    // counting.
    app.StepFrames(1);
    EXPECT_EQ(PhysicsWorld::Get().Stats().bodies, 20);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({2, 10, 0}, {0, -1, 0}, 9.5f, Layers::Mask("Default"), hit))
        << "hit " << (hit.gameObject ? hit.gameObject->Name() : "?");
}

// A case with an error passes when the message contains that text, so the table pins the name of
// the bad field or value and not the whole wording.
struct LoadCase {
    const char* name;
    const char* fields;
    const char* error;  // Empty: loads.
};
// clang-format off
const LoadCase kLoadCases[] = {
    {"MassAndDrag",            R"({"mass":10,"drag":1})",                      ""},
    {"FlagsAndConstraintName", R"({"useGravity":false,"isKinematic":true,"constraints":"FreezeAll"})", ""},
    {"ConstraintList",         R"({"constraints":["FreezePositionY","FreezeRotation"]})", ""},
    {"ConstraintNumber",       R"({"constraints":14})",                        ""},
    {"ZeroMass",               R"({"mass":0})",                                "Rigidbody.mass"},
    {"TextDrag",               R"({"drag":"1"})",                              "Rigidbody.drag"},
    {"UnknownConstraint",      R"({"constraints":"FreezeTime"})",              "FreezeTime"},
    {"UnknownField",           R"({"interpolate":true})",                      "interpolate"},
};
// clang-format on

class RigidbodyTemplateFields : public PhysicsScene, public ::testing::WithParamInterface<LoadCase> {};

// The component is loaded straight from the registry without being attached to an object, so Load
// must work with no body in the simulation. Registration has to come first, or Create would not
// know the name.
TEST_P(RigidbodyTemplateFields, LoadOrNameTheBadField) {
    RegisterPhysicsComponents();
    std::unique_ptr<Component> created = ComponentRegistry::Create("Rigidbody");
    ASSERT_NE(created, nullptr);
    Result<void> loaded = created->Load(nlohmann::json::parse(GetParam().fields));
    if (std::string(GetParam().error).empty()) {
        EXPECT_TRUE(loaded) << loaded.error().message;
    } else {
        ASSERT_FALSE(loaded);
        EXPECT_THAT(loaded.error().message, ::testing::HasSubstr(GetParam().error));
    }
}
INSTANTIATE_TEST_SUITE_P(Fields, RigidbodyTemplateFields, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Both components are attached before they are loaded, so Load has to update a body that may
// already exist. The impulse of 10 on 10 kg gives a speed of 1, and drag 1 leaves exp(-1), about
// 0.37, after a second; were the default mass kept, the speed would differ.
TEST_F(RigidbodyInFreeSpace, TemplateFieldsReachTheSimulation) {
    RegisterPhysicsComponents();
    GameObject* obj = GameObject::Create("toy");
    Component* box = obj->AttachComponent(ComponentRegistry::Create("BoxCollider"));
    ASSERT_TRUE(box->Load(nlohmann::json::parse(R"({"center":[0,0.5,0],"size":[2,1,2],"isTrigger":false})")));
    auto* body = static_cast<Rigidbody*>(obj->AttachComponent(ComponentRegistry::Create("Rigidbody")));
    ASSERT_TRUE(body->Load(nlohmann::json::parse(R"({"mass":10,"drag":1,"useGravity":false})")));
    EXPECT_FLOAT_EQ(body->Mass(), 10);
    body->AddForce({0, 0, 10}, ForceMode::Impulse);
    app.StepSeconds(1.0f);
    EXPECT_NEAR(body->Velocity().z, std::exp(-1.0f), 0.02f) << "drag 1 takes about 63% a second";
    EXPECT_NEAR(body->GetTransform()->Position().y, 0.0f, 1e-4f) << "no gravity";
    EXPECT_NEAR(body->WorldCenterOfMass().y, 0.5f, 1e-4f) << "the box's centre";
}

// Runs without the fixture on a bare collider: a size with two numbers instead of three must be
// refused by name, with no app or object around it.
TEST(PhysicsBoxColliderFields, NameTheBadField) {
    BoxCollider box;
    Result<void> loaded = box.Load(nlohmann::json::parse(R"({"size":[1,2]})"));
    ASSERT_FALSE(loaded);
    EXPECT_THAT(loaded.error().message, ::testing::HasSubstr("BoxCollider.size"));
}

}  // namespace
}  // namespace eng::physics_test
