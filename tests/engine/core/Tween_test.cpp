// Tests for tweens: values over time, eases, delays in scaled and real time, loops, killing.
#include "engine/core/Tween.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjRef.h"

namespace eng {
namespace {

// Each test starts tweens through the static Tweens calls, advances the engine by frames or
// seconds through the shared Headless app, and then checks what the setters and callbacks left in
// local variables or on a Transform. Stepping the app is what moves time, so the expected values
// follow from the number of frames at 60 per second. Durations in seconds are mostly stepped a
// little past their end, so that one frame of start delay or rounding does not decide the result.
class Tweens_ : public ::testing::Test {
protected:
    Headless app;  // 60 frames per second.
};

TEST_F(Tweens_, AFloatTweenPassesThroughItsEaseAndEndsExactlyOnItsTarget) {
    float value = -1;
    int completed = 0;
    Tweens::Float(0, 10, 1.0f, [&](float v) { value = v; }).SetEase(Ease::Linear).OnComplete([&] {
        ++completed;
    });
    // 30 frames are 0.5 s of a 1 s tween, so the linear ease from 0 to 10 stands at 5.
    app.StepFrames(30);
    EXPECT_NEAR(value, 5, 1e-3);
    app.StepFrames(30);
    EXPECT_FLOAT_EQ(value, 10);
    EXPECT_EQ(completed, 1);
    // Ten frames past the end show that a finished tween neither completes twice nor stays in the
    // active count.
    app.StepFrames(10);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Tweens_, ATweenMadeDuringAFrameStartsOnTheNextOne) {
    struct Maker : Component {
        void Update() override {
            if (!made) {
                made = true;
                Tweens::Float(0, 1, 1, [this](float v) { value = v; });
            }
        }
        bool made = false;
        // The tween gives values from 0 to 1, so -1 means that its setter has not run yet.
        float value = -1;
    };
    auto* maker = GameObject::Create("maker")->AddComponent<Maker>();
    app.StepFrames(1);
    EXPECT_EQ(maker->value, -1);
    app.StepFrames(1);
    EXPECT_GT(maker->value, 0);
}

TEST_F(Tweens_, EasesStartAtZeroAndEndAtOne) {
    for (Ease e : {Ease::Linear, Ease::InSine, Ease::OutSine, Ease::InOutSine, Ease::InQuad, Ease::OutQuad,
                   Ease::InOutQuad, Ease::InCubic, Ease::OutCubic, Ease::InOutCubic, Ease::InBack,
                   Ease::OutBack, Ease::InOutBack, Ease::OutBounce, Ease::OutElastic}) {
        // The loop shares these two checks, so the streamed number tells which ease failed.
        EXPECT_NEAR(EaseValue(e, 0), 0, 1e-4) << static_cast<int>(e);
        EXPECT_NEAR(EaseValue(e, 1), 1, 1e-4) << static_cast<int>(e);
    }
    EXPECT_GT(EaseValue(Ease::OutBack, 0.8f), 1.0f) << "back eases overshoot";
}

TEST_F(Tweens_, DelayedCallsFollowScaledOrRealTime) {
    int scaled = 0, real = 0;
    Tweens::DelayedCall(0.5f, [&] { ++scaled; });
    Tweens::DelayedCall(
        0.5f, [&] { ++real; }, true);
    // With the scale at 0, the second of frames below uses up the 0.5 s delay of the real-time
    // call alone.
    Time::SetTimeScale(0);
    app.StepSeconds(1);
    EXPECT_EQ(scaled, 0);
    EXPECT_EQ(real, 1);
    Time::SetTimeScale(1);
    app.StepSeconds(0.6f);
    EXPECT_EQ(scaled, 1);
}

TEST_F(Tweens_, TransformTweensMoveScaleAndRotateFromWhereTheObjectIsWhenTheyStart) {
    GameObject* obj = GameObject::Create("coin");
    Transform* t = obj->GetTransform();
    t->SetLocalPosition({1, 1, 1});
    Tweens::Move(t, {3, 1, 1}, 0.5f);
    Tweens::Scale(t, 2.0f, 0.5f).SetDelay(0.5f);
    Tweens::LocalRotate(t, {0, 90, 0}, 0.5f);
    // After 0.55 s the move and the rotation are over, while the scale has had 0.05 s of its own
    // time because of its delay; hence the wide tolerance around 1.
    app.StepSeconds(0.55f);
    EXPECT_NEAR(t->Position().x, 3, 1e-4);
    EXPECT_NEAR(t->LocalEulerAngles().y, 90, 1e-2);
    EXPECT_NEAR(t->LocalScale().x, 1, 0.2);
    app.StepSeconds(0.55f);
    EXPECT_FLOAT_EQ(t->LocalScale().x, 2);

    Tweens::LocalMoveY(t, 5, 0.2f);
    app.StepSeconds(0.3f);
    EXPECT_EQ(t->LocalPosition(), Vec3(3, 5, 1));
}

TEST_F(Tweens_, PunchScaleSwellsAndComesBackToTheStart) {
    Transform* t = GameObject::Create("gold")->GetTransform();
    // The scale is back at 1 when the tween ends, so the swelling can only be seen by keeping the
    // highest value on the way.
    float peak = 1;
    Tweens::PunchScale(t, {0.2f, 0.2f, 0.2f}, 0.5f, 1).OnUpdate([&] {
        peak = std::max(peak, t->LocalScale().x);
    });
    app.StepSeconds(0.6f);
    EXPECT_GT(peak, 1.05f);
    EXPECT_FLOAT_EQ(t->LocalScale().x, 1);
}

TEST_F(Tweens_, KillByTargetEndsItsTweensAndCanCompleteThem) {
    Transform* a = GameObject::Create("a")->GetTransform();
    Transform* b = GameObject::Create("b")->GetTransform();
    int done = 0;
    Tweens::Move(a, {5, 0, 0}, 1).OnComplete([&] { ++done; });
    Tweens::Move(b, {5, 0, 0}, 1).OnComplete([&] { ++done; });
    app.StepFrames(10);
    EXPECT_EQ(Tweens::Kill(a->GetGameObject()), 1);
    // Passing true jumps the tween to its end and runs OnComplete inside Kill, so b is at 5 and
    // done is 1 before any further step.
    EXPECT_EQ(Tweens::Kill(b->GetGameObject(), true), 1);
    EXPECT_EQ(done, 1);
    EXPECT_FLOAT_EQ(b->Position().x, 5);
    app.StepSeconds(1);
    EXPECT_LT(a->Position().x, 5);
}

TEST_F(Tweens_, ATweenDiesQuietlyWithItsTarget) {
    GameObject* obj = GameObject::Create("toy");
    int done = 0;
    Tweens::Scale(obj->GetTransform(), 3.0f, 1).OnComplete([&] { ++done; });
    app.StepFrames(2);
    Object::Destroy(obj);
    app.StepSeconds(2);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(Tweens::ActiveCount(), 0);
}

TEST_F(Tweens_, YoyoLoopsGoThereAndBack) {
    float value = 0;
    TweenRef r = Tweens::Float(0, 1, 0.5f, [&](float v) { value = v; })
                     .SetEase(Ease::Linear)
                     .SetLoops(2, LoopType::Yoyo);
    app.StepSeconds(0.5f);
    // One frame is 1/30 of a 0.5 s loop, about 0.033, so the value may be a frame away from the
    // turning point.
    EXPECT_NEAR(value, 1, 0.04);
    app.StepSeconds(0.5f);
    EXPECT_NEAR(value, 0, 1e-4);
    EXPECT_FALSE(r.IsActive());
}

TEST_F(Tweens_, FadeDrivesAnythingWithAnAlpha) {
    struct Panel : Component, Fadeable {
        float Alpha() const override { return alpha; }
        void SetAlpha(float a) override { alpha = a; }
        float alpha = 1;
    };
    auto* panel = GameObject::Create("panel")->AddComponent<Panel>();
    Tweens::Fade(panel, 0, 0.25f);
    app.StepSeconds(0.3f);
    EXPECT_FLOAT_EQ(panel->alpha, 0);

    LogCapture capture;
    EXPECT_FALSE(Tweens::Fade(GameObject::Create("bare")->GetTransform(), 0, 1).IsActive());
    EXPECT_TRUE(capture.Contains("no alpha"));
}

TEST_F(Tweens_, ACompletionCallbackMayStartTheNextTweenOnTheSameTarget) {
    Transform* t = GameObject::Create("badge")->GetTransform();
    // The second tween is made while the first is finishing on the same Transform, so clearing
    // away the first must not take the new one with it.
    Tweens::Scale(t, 1.2f, 0.1f).OnComplete([t] { Tweens::Scale(t, 1.0f, 0.1f); });
    app.StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(t->LocalScale().x, 1.0f);
}

}  // namespace
}  // namespace eng
