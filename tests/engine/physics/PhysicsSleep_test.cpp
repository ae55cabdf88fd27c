// Tests for sleep in a heap: a disturbance wakes the toys it reaches, not every toy the heap
// connects, and the toys it does not reach go on sleeping or fall asleep while it goes on.
#include <algorithm>
#include <ostream>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/ObjRef.h"
#include "tests/engine/physics/support/PhysicsScene.h"

namespace eng::physics_test {
namespace {

using PhysicsSleep = PhysicsScene;

TEST_F(PhysicsSleep, APickFromASleepingHeapWakesOnlyTheToysNearIt) {
    MakeTable();
    std::vector<ObjRef<Rigidbody>> toys;
    for (int frame = 0; frame < 20; ++frame) {
        for (int k = 0; k < 3; ++k) {
            toys.push_back(SpawnToy({0, 5, 0}, frame * 3 + k)->GetComponent<Rigidbody>());
        }
        app.StepFrames(1);
    }
    app.StepSeconds(6.0f);
    for (const ObjRef<Rigidbody>& toy : toys) {
        ASSERT_TRUE(toy->IsSleeping()) << toy->Name() << " at rest before the pick";
    }
    // The highest toy, as a player's tap usually finds.
    const auto picked = std::max_element(toys.begin(), toys.end(), [](const auto& a, const auto& b) {
        return a->GetTransform()->Position().y < b->GetTransform()->Position().y;
    });
    const Vec3 at = (*picked)->GetTransform()->Position();
    Object::Destroy(picked->Get());  // Into a slot: the body goes, its parts stay where they are.
    toys.erase(picked);
    app.StepFrames(1);
    int awake = 0;
    for (const ObjRef<Rigidbody>& toy : toys) {
        awake += toy->IsSleeping() ? 0 : 1;
        if ((toy->GetTransform()->Position() - at).Length() > 2.5f) {
            EXPECT_TRUE(toy->IsSleeping()) << toy->Name() << " is far from the pick";
        }
    }
    EXPECT_LE(awake, static_cast<int>(toys.size()) / 4) << "of " << toys.size();
}

TEST_F(PhysicsSleep, FarBoxesOfATouchingRowSleepWhileOneEndKeepsHopping) {
    MakeTable();
    std::vector<Rigidbody*> row;
    for (int i = 0; i < 7; ++i) {
        row.push_back(MakeBox("box", {-3.0f + i, 0.5f, 0}));
    }
    for (int frame = 0; frame < 150; ++frame) {
        if (frame % 20 == 0) {
            row[0]->SetVelocity({0, 2, 0});
        }
        app.StepFrames(1);
    }
    EXPECT_FALSE(row[0]->IsSleeping());
    for (int i = 3; i < 7; ++i) {
        EXPECT_TRUE(row[static_cast<size_t>(i)]->IsSleeping()) << "box " << i << " of the row";
        EXPECT_NEAR(row[static_cast<size_t>(i)]->GetTransform()->Position().x, -3.0f + i, 0.02f);
    }
}

// A sleeping body holds like the table only until something moving reaches it.
struct Hit {
    const char* name;
    Vec3 from;
    Vec3 velocity;
};
void PrintTo(const Hit& hit, std::ostream* os) {
    *os << hit.name;
}

class PhysicsSleepingBoxHit : public PhysicsScene, public ::testing::WithParamInterface<Hit> {};

TEST_P(PhysicsSleepingBoxHit, MovesAsAnAwakeBoxWould) {
    MakeTable();
    Rigidbody* target = MakeBox("target", {0, 0.5f, 0});
    app.StepSeconds(1.0f);
    ASSERT_TRUE(target->IsSleeping());
    Rigidbody* hitter = MakeBox("hitter", GetParam().from);
    hitter->SetVelocity(GetParam().velocity);
    app.StepSeconds(1.5f);
    const Vec3 moved = target->GetTransform()->Position() - Vec3{0, 0.5f, 0};
    EXPECT_GT(std::max(std::abs(moved.x), std::abs(moved.z)), 0.05f) << "the target was pushed along";
}

INSTANTIATE_TEST_SUITE_P(Ways, PhysicsSleepingBoxHit,
                         ::testing::Values(Hit{"SlidIntoFromTheSide", {-2.5f, 0.5f, 0}, {5, 0, 0}},
                                           Hit{"ThrownAtFromAbove", {-1.5f, 2.5f, 0}, {5, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsSleep, AToyWithoutABodyMovedByHandPushesTheSleepingToysInItsWay) {
    MakeTable();
    Rigidbody* target = MakeBox("target", {0, 0.5f, 0});
    GameObject* flying = GameObject::Create("flying");
    flying->SetLayer(Layer("SceneObj"));
    flying->GetTransform()->SetPosition({-3, 0.5f, 0});
    flying->AddComponent<BoxCollider>(Vec3{}, Vec3::One());  // A picked toy: its parts, no body.
    app.StepSeconds(1.0f);
    ASSERT_TRUE(target->IsSleeping());
    for (int frame = 1; frame <= 30; ++frame) {
        flying->GetTransform()->SetPosition({-3 + 2.5f * frame / 30.0f, 0.5f, 0});
        app.StepFrames(1);
    }
    EXPECT_GT(target->GetTransform()->Position().x, 0.3f) << "pushed ahead of the flying toy";
}

}  // namespace
}  // namespace eng::physics_test
