// Tests for the toy pile: 150 toys dealt three per frame come to rest on the table and fall asleep,
// as a real heap does, and none leaves the table.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/ObjRef.h"
#include "tests/engine/physics/support/PhysicsScene.h"

namespace eng::physics_test {
namespace {

class PhysicsPileOf150Toys : public PhysicsScene {
protected:
    // The indices run from 0 to 149, so k = 2 gives the one two-part toy of each frame (index % 3
    // == 2 in SpawnToy). Toys start between y = 3.5 and 6.5 around the birth point, and the step
    // after each three lets them move before the next three arrive.
    void DealPile() {
        MakeTable();
        const Vec3 birth{0, 5, 0};
        for (int frame = 0; frame < 50; ++frame) {
            for (int k = 0; k < 3; ++k) {
                toys.push_back(SpawnToy(birth, frame * 3 + k)->GetComponent<Rigidbody>());
            }
            app.StepFrames(1);
        }
    }
    float FastestSpeed() const {
        float fastest = 0;
        for (const ObjRef<Rigidbody>& toy : toys) {
            fastest = std::max(fastest, toy->Velocity().Length());
        }
        return fastest;
    }
    int Sleeping() const {
        return static_cast<int>(std::count_if(
            toys.begin(), toys.end(), [](const ObjRef<Rigidbody>& toy) { return toy->IsSleeping(); }));
    }
    void ExpectAllOnTheTable() const {
        for (const ObjRef<Rigidbody>& toy : toys) {
            const Vec3 p = toy->GetTransform()->Position();
            EXPECT_GT(p.y, -0.05f) << toy->Name() << " fell through the table";
            // Each term is how far the toy's origin lies past a rim, negative inside, so the
            // larger is below zero only when both axes are inside: at x = 3, z = -4.1 the terms
            // are -0.5 and 0.1, which fails.
            EXPECT_LT(std::max(std::abs(p.x) - kHalfWidth, std::abs(p.z) - kHalfDepth), 0.0f)
                << toy->Name() << " left the table at " << p.x << ", " << p.z;
        }
    }
    std::vector<ObjRef<Rigidbody>> toys;
};

TEST_F(PhysicsPileOf150Toys, ComesToRestWithinThreeSecondsOfTheLastSpawn) {
    DealPile();
    app.StepSeconds(3.0f);
    EXPECT_LT(FastestSpeed(), 0.2f);
    ExpectAllOnTheTable();
}

TEST_F(PhysicsPileOf150Toys, IsMostlyAsleepThreeSecondsAfterComingToRest) {
    DealPile();
    app.StepSeconds(6.0f);
    // 135 is 90% of the 150 toys, so a few may still stir.
    EXPECT_GE(Sleeping(), 135) << "of " << toys.size();
    EXPECT_GE(PhysicsWorld::Get().Stats().sleepingBodies, 135);
    ExpectAllOnTheTable();
}

}  // namespace
}  // namespace eng::physics_test
