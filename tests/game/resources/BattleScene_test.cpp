// Tests for the shipped battle scene: every object the battle and its screen look up by name, the
// table on "Ground", the camera, the tutorial's layout marks, the deal animation, and a pile of every
// kind dealt by the battle's rule that comes to rest on the table in view of the camera.
#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/core/Layers.h"
#include "engine/core/ObjRef.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "tests/game/resources/support/ShippedResources.h"

namespace game::resources_test {
namespace {

// Loads the battle scene afresh for each test, then checks it by name lookups, physics rays and
// simulated time. SetUp must run first, as it fills the battle pointer that Child searches from.
// The layout tests read positions and cast rays without stepping the app, while the throwing,
// picking and pile tests spawn toys, step until they settle and then judge where they lie. Rays
// tell the outcomes apart by layer: the table is on "Ground", the rim on "Default" and the toys on
// "SceneObj".
class TheBattleScene : public ShippedResources {
protected:
    // The base goes first because it registers the component types and layer settings that the
    // scene is loaded with. A fatal failure here makes GoogleTest skip the test body, so the tests
    // can use battle unchecked.
    void SetUp() override {
        ShippedResources::SetUp();
        eng::Result<void> loaded = eng::SceneLoader::LoadScene("battle");
        ASSERT_TRUE(loaded) << loaded.error().message;
        battle = eng::GameObject::Find("battle");
        ASSERT_NE(battle, nullptr);
    }
    // Searches from the battle's own transform, so a nested object needs its path, as in
    // "slotRow/restore". A missing name gives null.
    eng::GameObject* Child(const std::string& name) const {
        eng::Transform* t = battle->GetTransform()->Find(name);
        return t != nullptr ? t->GetGameObject() : nullptr;
    }
    // What a ray straight down at (x, z) meets first, on any layer.
    static eng::GameObject* FirstBelow(float x, float z) {
        eng::RaycastHit hit;
        // The ray runs from y = 20 down to y = -20. With no layer filtered out, anything that
        // covers the table is returned in its place, which is how callers detect open table.
        if (!eng::Physics::Raycast({x, 20, z}, {0, -1, 0}, 40, eng::Physics::kAllLayers, hit)) {
            return nullptr;
        }
        return hit.gameObject.Get();
    }
    // Null until SetUp finds the object.
    eng::GameObject* battle = nullptr;
};

TEST_F(TheBattleScene, NamesEveryObjectTheBattleLooksUp) {
    for (const char* name : {"start", "end", "birth", "slotRow/restore", "ground", "saferect1", "saferect2",
                             "skillRoot", "stage1", "birthani"}) {
        // EXPECT rather than ASSERT, so one run reports every missing name.
        EXPECT_NE(Child(name), nullptr) << name;
    }
    eng::GameObject* ground = Child("ground");
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->Layer(), eng::Layers::NameToLayer("Ground"));
    EXPECT_NE(ground->GetComponent<eng::MeshRenderer>(), nullptr) << "the theme sets the ground's material";
    EXPECT_EQ(FirstBelow(0, Child("birth")->GetTransform()->Position().z), ground)
        << "toys fall from the spawn point onto the table";
}

TEST_F(TheBattleScene, IsSeenStraightFromAboveByTheMainCamera) {
    eng::Camera* camera = eng::Camera::Main();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->GetGameObject()->Tag(), "MainCamera");
    EXPECT_TRUE(camera->orthographic);
    // The half-height is held to 7.0 to 7.3, the range that the on-screen limits below are worked
    // out from.
    EXPECT_GE(camera->orthographicSize, 7.0f);
    EXPECT_LE(camera->orthographicSize, 7.3f);
    const eng::Vec3 forward = camera->GetTransform()->Forward();
    // For a unit vector this leaves a sideways part of at most about 0.014, so x and z alone
    // decide what is on screen.
    EXPECT_NEAR(forward.y, -1, 1e-4f);
    // The slots and the drag area are on screen at the narrowest (2:1) and the reference aspect.
    for (const char* name : {"start", "end", "saferect1", "saferect2", "birth"}) {
        const eng::Vec3 p = Child(name)->GetTransform()->Position() - camera->GetTransform()->Position();
        // At 2:1 the half-width is half the half-height: 7.3 / 2 - 0.2 = 3.45, which also fits the
        // 3.5 of the smallest allowed camera.
        EXPECT_LT(std::abs(p.x), 7.3f / 2 - 0.2f) << name;
        EXPECT_LT(std::abs(p.z), 7.0f - 0.5f) << name;
    }
}

TEST_F(TheBattleScene, HasALayoutMarkForEveryToyOfTheTutorialLevel) {
    ASSERT_TRUE(Configs::stage().contains(1));
    const int toys = 3 * Configs::stage().at(1).toyNumber;
    eng::Transform* stage1 = Child("stage1")->GetTransform();
    // Spare marks are allowed, but they must pass the same checks below as the others.
    ASSERT_GE(stage1->ChildCount(), toys);
    eng::GameObject* ground = Child("ground");
    std::vector<eng::Vec3> marks;
    for (int i = 0; i < stage1->ChildCount(); ++i) {
        marks.push_back(stage1->GetChild(i)->Position());
    }
    for (size_t i = 0; i < marks.size(); ++i) {
        // A toy of up to 1.2 (the largest row size) lifted 0.5 above the mark rests on open table.
        for (eng::Vec3 corner : {eng::Vec3{-0.6f, 0, -0.6f}, eng::Vec3{0.6f, 0, -0.6f},
                                 eng::Vec3{-0.6f, 0, 0.6f}, eng::Vec3{0.6f, 0, 0.6f}}) {
            EXPECT_EQ(FirstBelow(marks[i].x + corner.x, marks[i].z + corner.z), ground) << "mark " << i;
        }
        EXPECT_NEAR(marks[i].y, 0, 0.05f) << "mark " << i << " on the table top";
        for (size_t j = i + 1; j < marks.size(); ++j) {
            const eng::Vec3 d = marks[i] - marks[j];
            // Two toys of size 1.2 reach 0.6 each towards the other, so centres 1.2 apart just
            // touch. Height is left out of the distance.
            EXPECT_GE(std::hypot(d.x, d.z), 1.2f) << "marks " << i << " and " << j << " overlap";
        }
    }
}

TEST_F(TheBattleScene, PlaysItsDealAnimationLongEnoughForTheDeal) {
    eng::GameObject* birthani = Child("birthani");
    ASSERT_NE(birthani, nullptr);
    EXPECT_FALSE(birthani->ActiveSelf()) << "hidden until the battle deals";
    auto* anim = birthani->GetComponent<eng::Animation>();
    ASSERT_NE(anim, nullptr);
    EXPECT_GE(anim->ClipLength("birthani"), 1.1f) << "the battle waits at least 1.1 s for it";
    // Nothing here calls Play, so the clip has to start by itself once the object is active.
    birthani->SetActive(true);
    app.StepFrames(2);
    EXPECT_TRUE(anim->IsPlaying("birthani"));
}

// A skill throws the last toy of an incomplete group back: lifted (0, 1, 1) from its slot, a new
// body, velocity (0, 2, 5). It must land on the table inside the rim, whatever the slot.
TEST_F(TheBattleScene, TakesBackAToyThrownFromAnySlot) {
    const eng::Vec3 start = Child("start")->GetTransform()->Position();
    // Seven slots have six gaps between them: slot 0 falls on "start" and slot 6 on "end".
    const eng::Vec3 offset = (Child("end")->GetTransform()->Position() - start) / 6.0f;
    const eng::Vec3 birth = Child("birth")->GetTransform()->Position();
    std::vector<eng::ObjRef<eng::Rigidbody>> thrown;
    for (int slot = 0; slot < 7; ++slot) {
        // A stride of 7 picks seven different kinds, at indices 0, 7, up to 42, so the table needs
        // at least 43 rows.
        eng::GameObject* toy = Make("items/" + std::to_string(ToyIds()[static_cast<size_t>(slot) * 7]));
        ASSERT_NE(toy, nullptr);
        toy->GetTransform()->SetPosition(start + offset * static_cast<float>(slot) + eng::Vec3{0, 1, 1});
        toy->GetTransform()->SetEulerAngles({-45, -180, 0});
        toy->GetComponent<eng::Rigidbody>()->SetVelocity({0, 2, 5});
        thrown.emplace_back(toy->GetComponent<eng::Rigidbody>());
    }
    app.StepSeconds(3);
    eng::RaycastHit hit;
    for (const eng::ObjRef<eng::Rigidbody>& body : thrown) {
        ASSERT_NE(body.Get(), nullptr);
        const eng::Vec3 p = body->GetTransform()->Position();
        EXPECT_GT(p.y, -0.05f) << body->Name();
        // The rim test: a level ray at height 1 from the toy to the spawn point, which lies inside
        // the rim. It ends at the spawn point, so walls beyond that don't count, and other toys
        // are on a layer it ignores. A hit means a wall stands between the two.
        const eng::Vec3 from{p.x, 1, p.z};
        const eng::Vec3 towardsBirth = eng::Vec3{birth.x, 1, birth.z} - from;
        EXPECT_FALSE(eng::Physics::Raycast(from, towardsBirth, towardsBirth.Length(),
                                           eng::Layers::Mask("Default"), hit))
            << body->Name() << " landed outside the rim at " << p.x << ", " << p.z;
    }
}

TEST_F(TheBattleScene, SendsARayFromTheCameraThroughAToysScreenPointIntoThatToy) {
    eng::GameObject* birthroot = eng::GameObject::Create("birthroot");
    std::vector<eng::ObjRef<eng::Rigidbody>> toys;
    const float xs[] = {-2.0f, 0.0f, 2.0f};
    for (int i = 0; i < 3; ++i) {
        eng::GameObject* toy =
            Make("items/" + std::to_string(ToyIds()[static_cast<size_t>(i) * 7]), birthroot->GetTransform());
        ASSERT_NE(toy, nullptr);
        // The toys start at (-2, 1, 0), (0, 1, 0.5) and (2, 1, 1), far enough apart that each can
        // be hit on its own.
        toy->GetTransform()->SetPosition({xs[i], 1.0f, 0.5f * static_cast<float>(i)});
        toys.emplace_back(toy->GetComponent<eng::Rigidbody>());
    }
    app.StepSeconds(2);  // Let them land where they will.
    eng::Camera* camera = eng::Camera::Main();
    ASSERT_NE(camera, nullptr);
    for (const eng::ObjRef<eng::Rigidbody>& body : toys) {
        ASSERT_NE(body.Get(), nullptr);
        eng::Vec3 screen = camera->WorldToScreenPoint(body->GetTransform()->Position());
        // Only the screen x and y go back in, so the ray finds the toy only if both conversions
        // agree.
        eng::Ray ray = camera->ScreenPointToRay({screen.x, screen.y});
        eng::RaycastHit hit;
        ASSERT_TRUE(eng::Physics::Raycast(ray.origin, ray.direction, 100, eng::Layers::Mask("SceneObj"), hit))
            << body->Name();
        // Compares bodies, not objects, because the collider that is hit sits on a child of the
        // toy while the body is on its root.
        EXPECT_EQ(hit.rigidbody.Get(), body.Get()) << body->Name();
    }
}

TEST_F(TheBattleScene, KeepsAPileOfEveryKindOnTheTableInView) {
    const eng::Vec3 birth = Child("birth")->GetTransform()->Position();
    eng::GameObject* birthroot = eng::GameObject::Create("birthroot");
    std::vector<eng::ObjRef<eng::Rigidbody>> toys;
    for (int id : ToyIds()) {
        // The scale column is a percentage: 80 gives 0.8, and a special toy with the same value
        // gets 0.8 * 1.15 = 0.92.
        const float f = static_cast<float>(Configs::toies().at(id).scale) / 100.0f *
                        (IsSpecial(Configs::toies().at(id)) ? 1.15f : 1.0f);
        for (int copy = 0; copy < 3; ++copy) {
            eng::GameObject* toy = Make("items/" + std::to_string(id), birthroot->GetTransform());
            ASSERT_NE(toy, nullptr);
            // The base seeds the generator, and braces evaluate their items left to right, so the
            // same numbers are drawn on every run.
            eng::Vec3 dir{eng::Random::Range(-1.0f, 1.0f), eng::Random::Range(-1.0f, 1.0f),
                          eng::Random::Range(-1.0f, 1.0f)};
            // A vector shorter than 0.001 has no usable direction to normalize, so up stands in
            // for it.
            dir = dir.SqrLength() < 1e-6f ? eng::Vec3::Up() : dir.Normalized();
            eng::Transform* t = toy->GetTransform();
            // Unit direction times 1.5 puts the toy on the surface of a sphere around the spawn
            // point, not inside it.
            t->SetPosition(birth + dir * 1.5f);
            t->SetEulerAngles({static_cast<float>(eng::Random::Range(0, 360)),
                               static_cast<float>(eng::Random::Range(0, 360)),
                               static_cast<float>(eng::Random::Range(0, 360))});
            for (int c = 0; c < t->ChildCount(); ++c) {
                // Scales the children and leaves the root at its own scale. Multiplying keeps
                // whatever scale the template gave the child.
                t->GetChild(c)->SetLocalScale(t->GetChild(c)->LocalScale() * f);
            }
            toys.emplace_back(toy->GetComponent<eng::Rigidbody>());
        }
        // A frame between kinds lets the three toys just dealt start moving before the next three
        // appear in the same small space.
        app.StepFrames(1);
    }
    app.StepSeconds(4);
    eng::Camera* camera = eng::Camera::Main();
    ASSERT_NE(camera, nullptr);
    eng::GameObject* ground = Child("ground");
    for (const eng::ObjRef<eng::Rigidbody>& body : toys) {
        ASSERT_NE(body.Get(), nullptr);
        const eng::Vec3 p = body->GetTransform()->Position();
        const std::string name = body->Name();
        EXPECT_LT(body->Velocity().Length(), 0.5f) << name << " still moves";
        EXPECT_GT(p.y, -0.05f) << name << " fell through the table";
        // Table below it, and no wall between it and the spawn point: it stayed inside the rim.
        eng::RaycastHit hit;
        // The mask lets the ray pass through toys lying underneath, so one on top of the pile
        // still finds the table. hit is read only after the cast succeeds.
        EXPECT_TRUE(eng::Physics::Raycast(p, {0, -1, 0}, 10, eng::Layers::Mask("Ground"), hit) &&
                    hit.gameObject.Get() == ground)
            << name << " left the table at " << p.x << ", " << p.z;
        const eng::Vec3 from{p.x, 1, p.z};
        const eng::Vec3 towardsBirth = eng::Vec3{birth.x, 1, birth.z} - from;
        EXPECT_FALSE(eng::Physics::Raycast(from, towardsBirth, towardsBirth.Length(),
                                           eng::Layers::Mask("Default"), hit))
            << name << " is outside the rim at " << p.x << ", " << p.z;
        const eng::Vec3 v = camera->WorldToViewportPoint(p);
        // Viewport coordinates run from 0 to 1 across the screen. This tests the toy's root
        // position, not its edges.
        EXPECT_TRUE(v.x > 0 && v.x < 1 && v.y > 0 && v.y < 1) << name << " is out of view";
    }
}

}  // namespace
}  // namespace game::resources_test
