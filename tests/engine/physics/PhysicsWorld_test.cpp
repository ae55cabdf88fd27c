// Tests for the world's attachment to the frame loop: it steps from the loop's fixed-step phase,
// stops when detached, and a new headless app (a new loop) picks it up again.
#include <gtest/gtest.h>

#include "tests/engine/physics/support/PhysicsScene.h"

namespace eng::physics_test {
namespace {

using PhysicsWorldAttachment = PhysicsScene;

TEST_F(PhysicsWorldAttachment, StepsOncePerFixedStepOfTheLoop) {
    MakeBox("box", {0, 5, 0});
    EXPECT_TRUE(PhysicsWorld::Get().IsAttached()) << "the first body attached it to the running loop";
    const int before = PhysicsWorld::Get().Stats().steps;
    app.StepSeconds(1.0f);
    EXPECT_NEAR(PhysicsWorld::Get().Stats().steps - before, 60, 1);
}

TEST_F(PhysicsWorldAttachment, StopsWhenDetachedAndGoesOnWhenAttached) {
    Rigidbody* box = MakeBox("box", {0, 5, 0});
    Physics::Detach();
    app.StepFrames(30);
    EXPECT_FLOAT_EQ(box->GetTransform()->Position().y, 5.0f);
    Physics::Attach(app.Loop());
    app.StepFrames(30);
    EXPECT_LT(box->GetTransform()->Position().y, 4.0f);
}

}  // namespace
}  // namespace eng::physics_test
