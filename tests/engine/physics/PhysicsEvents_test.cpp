// Tests for contact events: trigger stays on every step, one collision enter per new contact, and
// listeners that destroy things (themselves, the other side, bystanders) in the middle of a frame.
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "tests/engine/physics/support/PhysicsScene.h"

namespace eng::physics_test {
namespace {

// This listener records the contacts its object hears about and can run a hook on each collision
// enter. The tests attach it to boxes, toys and trigger zones, step the app and compare the
// records with the number of physics steps or the expected other side. The later tests use the
// hook to destroy bodies, or the whole scene, while physics is still delivering events, and then
// read the body and collider counts from the PhysicsWorld statistics.
class ContactLog : public Component, public PhysicsListener {
public:
    void OnCollisionEnter(const Collision& collision) override {
        // The record comes before the hook because the hook may delete this listener; no member
        // may be touched after the hook returns.
        enters.push_back(collision);
        if (onEnter) {
            onEnter(collision);
        }
    }
    // Keeping the name instead of the collider leaves the record readable after the other object
    // is gone.
    void OnTriggerStay(const Collider& other) override { stays.push_back(other.GetGameObject()->Name()); }

    std::vector<Collision> enters;
    std::vector<std::string> stays;
    std::function<void(const Collision&)> onEnter;
};

using PhysicsTriggerStay = PhysicsScene;

TEST_F(PhysicsTriggerStay, ReportsABodyInsideOnEveryStepAwakeOrAsleep) {
    MakeTable();
    GameObject* zone = GameObject::Create("zone");
    zone->GetTransform()->SetPosition({0, 1, 0});
    zone->AddComponent<BoxCollider>(Vec3{}, Vec3{2, 2, 2})->SetIsTrigger(true);
    auto* zoneLog = zone->AddComponent<ContactLog>();
    Rigidbody* box = MakeBox("box", {0, 0.5f, 0}, {0.5f, 0.5f, 0.5f});
    auto* boxLog = box->GetGameObject()->AddComponent<ContactLog>();

    // The steps are counted by difference, so the check does not depend on earlier steps or on how
    // many steps a frame takes.
    const int before = PhysicsWorld::Get().Stats().steps;
    app.StepSeconds(1.5f);
    const int steps = PhysicsWorld::Get().Stats().steps - before;
    EXPECT_TRUE(box->IsSleeping());
    // The list must hold "box" exactly once for each step: a missed step, a doubled report or an
    // entry for the table would all fail. Since the box has fallen asleep by now, the steps it
    // slept through are covered too.
    EXPECT_EQ(zoneLog->stays, std::vector<std::string>(static_cast<size_t>(steps), "box"))
        << "the table is static";
    EXPECT_EQ(boxLog->stays.size(), static_cast<size_t>(steps)) << "the body hears the trigger too";

    box->GetTransform()->SetPosition({3, 0.5f, 0});  // Out of the zone by hand.
    // Cleared after the move, so that only the steps with the box outside the zone count.
    zoneLog->stays.clear();
    app.StepFrames(10);
    EXPECT_THAT(zoneLog->stays, ::testing::IsEmpty());
}

TEST_F(PhysicsTriggerStay, ReachesTheBodyOfATriggerOnAChildPart) {
    MakeTable();
    Rigidbody* toy = MakeBox("toy", {0, 0.5f, 0});
    GameObject* effect = GameObject::Create("effect");  // A skill effect: frozen body, trigger part.
    effect->GetTransform()->SetPosition({0, 4, 0});
    GameObject* part = GameObject::Create("collider", effect->GetTransform());
    part->AddComponent<BoxCollider>(Vec3{}, Vec3{1, 1, 1})->SetIsTrigger(true);
    // The body and the listener sit on the parent while the trigger is on the child, so the event
    // has to travel from the part to its body's object. FreezeAll keeps gravity from pulling the
    // effect down.
    effect->AddComponent<Rigidbody>()->SetConstraints(RigidbodyConstraints::FreezeAll);
    auto* log = effect->AddComponent<ContactLog>();
    app.StepSeconds(1.0f);  // The toy falls asleep; the effect hangs where it is.
    EXPECT_TRUE(toy->IsSleeping());
    EXPECT_THAT(log->stays, ::testing::IsEmpty());
    EXPECT_FLOAT_EQ(effect->GetTransform()->Position().y, 4.0f);

    effect->GetTransform()->SetPosition({0, 0.6f, 0});  // Animated down into the sleeping pile.
    // The toy itself is asleep and is not moved, so the overlap has to be found from the trigger's
    // side.
    app.StepFrames(3);
    EXPECT_THAT(log->stays, ::testing::Contains("toy"));
}

// A skill effect as its template comes: the frozen body on the collider's own object. Both
// ways it is moved (by hand, as its animation clip does, and by the body itself) must reach the
// trigger, against a pile that has gone to sleep.
TEST_F(PhysicsTriggerStay, ReachesATriggerWhoseBodyIsOnItsOwnObject) {
    MakeTable();
    Rigidbody* toy = MakeBox("toy", {0, 0.5f, 0});
    GameObject* effect = GameObject::Create("effect");
    effect->GetTransform()->SetPosition({0, 4, 0});
    effect->AddComponent<BoxCollider>(Vec3{}, Vec3{1, 1, 1})->SetIsTrigger(true);
    Rigidbody* body = effect->AddComponent<Rigidbody>();
    body->SetUseGravity(false);
    body->SetConstraints(RigidbodyConstraints::FreezeAll);
    auto* log = effect->AddComponent<ContactLog>();
    app.StepSeconds(1.0f);
    ASSERT_TRUE(toy->IsSleeping());
    EXPECT_THAT(log->stays, ::testing::IsEmpty());
    EXPECT_FLOAT_EQ(effect->GetTransform()->Position().y, 4.0f) << "frozen: it hangs where it is";

    effect->GetTransform()->SetPosition({0, 0.6f, 0});  // Animated down into the sleeping pile.
    app.StepFrames(3);
    EXPECT_THAT(log->stays, ::testing::Contains("toy"));
    EXPECT_FLOAT_EQ(effect->GetTransform()->Position().y, 0.6f) << "the body keeps the animated pose";

    effect->GetTransform()->SetPosition({0, 4, 0});  // And up out of the pile: the stays end.
    app.StepFrames(2);
    log->stays.clear();
    app.StepFrames(3);
    EXPECT_THAT(log->stays, ::testing::IsEmpty());
}

using PhysicsCollisionEnter = PhysicsScene;

TEST_F(PhysicsCollisionEnter, ReportsANewContactOnceWithTheOtherSide) {
    MakeTable();
    GameObject* toy = SpawnToy({0, 3, 0}, 0);
    toy->GetTransform()->SetEulerAngles({});  // Lands flat, so the contact never breaks.
    app.StepFrames(1);                        // In the simulation before anyone listens.
    auto* log = toy->AddComponent<ContactLog>();
    app.StepSeconds(1.5f);
    ASSERT_EQ(log->enters.size(), 1u);
    // Seen from the toy: gameObject and rigidbody belong to the other side, thisCollider to the
    // toy.
    const Collision& c = log->enters[0];
    EXPECT_EQ(c.gameObject->Name(), "ground");
    EXPECT_FALSE(c.rigidbody) << "the table has no body";
    EXPECT_EQ(c.thisCollider->GetGameObject()->Name(), "body") << "the toy's part";
    EXPECT_GT(c.normal.y, 0.5f) << "from the table towards the toy";
    EXPECT_NEAR(c.point.y, 0.0f, 0.05f);
    // This is the speed at impact; once the contact is resolved, the toy is at rest on the table
    // and would show almost none.
    EXPECT_LT(c.relativeVelocity.y, -1.0f) << "it was falling";
}

TEST_F(PhysicsCollisionEnter, SkipsDisabledListeners) {
    MakeTable();
    Rigidbody* box = MakeBox("box", {0, 1, 0});
    auto* log = box->GetGameObject()->AddComponent<ContactLog>();
    log->SetEnabled(false);
    app.StepSeconds(1.0f);
    EXPECT_THAT(log->enters, ::testing::IsEmpty());
}

// Four physics steps per frame, so that later steps of the same frame run after a destroy.
class PhysicsDestroyedInACallback : public ::testing::Test {
protected:
    // The layer settings have to be loaded before the tests look up layers such as "Ground" by
    // name. A failed ASSERT here keeps the test body from running.
    void SetUp() override {
        Result<void> loaded = PhysicsWorld::Get().LoadLayerSettings();
        ASSERT_TRUE(loaded) << loaded.error().message;
        Physics::SetGravity({0, -9.81f, 0});
    }
    Headless app{HeadlessDef{.frameSec = 4.0f / 60}};
};

TEST_F(PhysicsDestroyedInACallback, LeavesNoBodyBehindAndTheFrameGoesOn) {
    MakeTable();
    Rigidbody* bystander = MakeBox("bystander", {3, 0.5f, 0});
    Rigidbody* bomb = MakeBox("bomb", {0, 2, 0}, {0.4f, 0.4f, 0.4f}, "ThrowObj");
    auto* bombLog = bomb->GetGameObject()->AddComponent<ContactLog>();
    // The references turn false once their objects are destroyed, so they can be tested after the
    // frame, when the raw pointers would dangle.
    const ObjRef<Rigidbody> bombRef = bomb;
    const ObjRef<Rigidbody> bystanderRef = bystander;
    int bodiesAfter = -1;
    int explosions = 0;
    bombLog->onEnter = [&](const Collision& c) {
        if (c.gameObject->Layer() != Layer("Ground")) {
            return;
        }
        ++explosions;
        // The push comes right before the destroy, so the bystander leaves the simulation with a
        // fresh impulse on it.
        bystanderRef->AddForceAtPosition({0, 20, 0}, bombRef->WorldCenterOfMass(), ForceMode::Impulse);
        Object::Destroy(bystanderRef->GetGameObject());
        Object::Destroy(bombRef->GetGameObject());
        // Counted inside the callback, to show that the bodies leave at Destroy and not at the end
        // of the frame. The table has no body, so the count is 0.
        bodiesAfter = PhysicsWorld::Get().Stats().bodies;
        RaycastHit hit;
        // The ray goes straight down through the bomb's place, and the mask leaves out the table,
        // so a hit would mean that the bomb's collider can still be found.
        EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10, Layers::Mask("ThrowObj"), hit));
    };
    app.StepSeconds(1.0f);
    EXPECT_EQ(bodiesAfter, 0) << "both left the simulation inside the callback";
    EXPECT_EQ(explosions, 1) << "a destroyed bomb hears no more contacts";
    EXPECT_FALSE(bombRef);
    EXPECT_FALSE(bystanderRef);
    EXPECT_EQ(PhysicsWorld::Get().Stats().bodies, 0);
}

TEST_F(PhysicsDestroyedInACallback, TheOtherSideHearsNothingOnceDestroyed) {
    Rigidbody* a = MakeBox("a", {0, 0, 0});
    Rigidbody* b = MakeBox("b", {0, 1.5f, 0});
    a->SetUseGravity(false);
    int calls = 0;
    // Both boxes listen and each destroys the other. Whichever hears of the contact first removes
    // its partner, so the second call must not come and one body is left.
    for (Rigidbody* body : {a, b}) {
        auto* log = body->GetGameObject()->AddComponent<ContactLog>();
        log->onEnter = [&calls](const Collision& c) {
            ++calls;
            Object::Destroy(c.gameObject.Get());
        };
    }
    app.StepSeconds(1.0f);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(PhysicsWorld::Get().Stats().bodies, 1);
}

TEST_F(PhysicsDestroyedInACallback, ASceneTornDownFromACallbackIsSafe) {
    MakeTable();
    Rigidbody* box = MakeBox("box", {0, 1, 0});
    box->GetGameObject()->AddComponent<ContactLog>()->onEnter = [](const Collision&) {
        // The function object of this hook goes away with its listener while it is still running,
        // so the hook captures nothing and does nothing after this call.
        World::Get().ReplaceActiveScene("next");  // Deletes every object at once, the listener too.
    };
    // This box drops from the same height, so its own contact is due at about the moment the scene
    // is replaced.
    MakeBox("second", {2, 1, 0})->GetGameObject()->AddComponent<ContactLog>();
    app.StepSeconds(1.0f);
    EXPECT_EQ(PhysicsWorld::Get().Stats().bodies, 0);
    EXPECT_EQ(PhysicsWorld::Get().Stats().colliders, 0);
}

}  // namespace
}  // namespace eng::physics_test
