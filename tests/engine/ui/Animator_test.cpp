// Tests for the UI animator: the built-in pop-up states, their order and poses, paused games, and
// states from template fields.
#include "engine/ui/Animator.h"

#include <algorithm>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "tests/engine/ui/UiFixture.h"

namespace eng {
namespace {

// The alpha is read from the window and the scale from the Panel child, since the pop-up states
// animate the two separately. Alpha() dereferences a CanvasGroup that this fixture doesn't add
// itself, so call it only once the animator has been set up and played.
class AWindowAnimator : public testui::UiFixture {
protected:
    AWindowAnimator() {
        window = Node("ConfirmUI", nullptr, {}, {750, 1334});
        panel = Node("Panel", window->GetTransform(), {}, {600, 400});
        anim = window->GetGameObject()->AddComponent<Animator>();
        // The argument is the name of the child to scale. It has to match the name given to the
        // panel node above, or the states find nothing to pose.
        anim->AddBuiltInStates("Panel");
    }
    float PanelScale() const { return panel->GetTransform()->LocalScale().x; }
    float Alpha() const { return window->GetGameObject()->GetComponent<CanvasGroup>()->alpha; }
    RectTransform* window = nullptr;
    RectTransform* panel = nullptr;
    Animator* anim = nullptr;
};

TEST_F(AWindowAnimator, PopsInFromSmallWithAnOvershootThenIdles) {
    ASSERT_TRUE(anim->Play(UIAnimHash::kPopUpIn));
    EXPECT_EQ(anim->CurrentState(), "PopUpIn");
    EXPECT_FLOAT_EQ(PanelScale(), 0.6f) << "posed at once, so the first drawn frame is small";
    EXPECT_FLOAT_EQ(Alpha(), 0);
    EXPECT_FLOAT_EQ(window->GetTransform()->LocalScale().x, 1) << "the backdrop does not scale";
    float peak = 0;
    // The scale is sampled after each frame because the overshoot is over by the time the state
    // ends. The final value alone would be 1 and would hide it. The peak must land between 1.01
    // and 1.1, which proves an overshoot without fixing the exact curve.
    for (int i = 0; i < 12; ++i) {
        app.StepFrames(1);
        peak = std::max(peak, PanelScale());
    }
    EXPECT_TRUE(anim->IsInState("PopUpIn"));
    EXPECT_GT(anim->NormalizedTime(), 0.7f);
    EXPECT_GT(peak, 1.01f);
    EXPECT_LT(peak, 1.1f);
    // This short step carries the state past its end. Nothing calls Play again, so the move to
    // PopUpIdle has to come from PopUpIn itself.
    app.StepSeconds(0.1f);
    EXPECT_EQ(anim->CurrentState(), "PopUpIdle");
    EXPECT_FLOAT_EQ(PanelScale(), 1);
    EXPECT_FLOAT_EQ(Alpha(), 1);
}

TEST_F(AWindowAnimator, PopsOutIntoFinishedEvenWhileTheGameIsPaused) {
    anim->Play(UIAnimHash::kPopUpIn);
    app.StepSeconds(0.5f);
    // The pop-in has finished by now, so only the pop-out runs at time scale 0. It can reach
    // Finished only if the animator advances on unscaled time.
    Time::SetTimeScale(0);
    anim->Play(UIAnimHash::kPopUpOut);
    app.StepSeconds(0.1f);
    EXPECT_TRUE(anim->IsInState("PopUpOut"));
    EXPECT_TRUE(app.StepUntil([&] { return anim->IsInState(UIAnimHash::kFinished); }, 6));
    EXPECT_FLOAT_EQ(Alpha(), 0);
    app.StepFrames(10);
    EXPECT_TRUE(anim->IsInState("Finished")) << "Finished holds";
    // The time scale is static and outlives this test. Left at 0, it would freeze scaled time in
    // later tests.
    Time::SetTimeScale(1);
}

TEST_F(AWindowAnimator, RefusesUnknownStatesAndKeepsTheCurrentOne) {
    anim->Play(UIAnimHash::kPopUpIdle);
    LogCapture log;
    EXPECT_FALSE(anim->Play("Wobble"));
    EXPECT_TRUE(log.Contains("Wobble"));
    EXPECT_EQ(anim->CurrentState(), "PopUpIdle");
}

TEST_F(AWindowAnimator, LeavesADestroyedWindowAloneForTheRestOfItsFrame) {
    anim->Play(UIAnimHash::kPopUpIn);
    LogCapture log;
    // The frame after Destroy still has to cope with an animator whose Panel can no longer be
    // looked up. An animator that went on posing would look for the child and log "no child".
    Object::Destroy(window->GetGameObject());
    app.StepFrames(1);
    EXPECT_FALSE(log.Contains("no child")) << "its parts are gone from lookups; nothing is posed";
}

TEST_F(AWindowAnimator, ShakesAnArrowAroundWhereverItSits) {
    Animator* arrow = panel->GetGameObject()->AddComponent<Animator>();
    // The position is set before Play so that the shake starts from it. At 0.4 seconds y is about
    // 216, which is 16 above the base of 200, and ArrowIdle must bring back exactly 200. An
    // absolute track would pull the arrow away from its place in the layout.
    panel->anchoredPosition = {100, 200};
    arrow->Play(UIAnimHash::kArrowShake);
    app.StepSeconds(0.4f);
    EXPECT_NEAR(panel->anchoredPosition.y, 216, 0.5f);
    arrow->Play(UIAnimHash::kArrowIdle);
    EXPECT_EQ(panel->anchoredPosition, (Vec2{100, 200}));
}

TEST(AnimatorHash, IsStableAndTellsNamesApart) {
    // The second string is joined at run time and so has its own storage. Equal hashes show that
    // the characters are hashed and not the pointer.
    EXPECT_EQ(Animator::StringToHash("PopUpIn"), Animator::StringToHash(std::string("PopUp") + "In"));
    EXPECT_NE(Animator::StringToHash("PopUpIn"), Animator::StringToHash("PopUpOut"));
}

TEST(AnimatorStateFromJson, ReadsKeysAndNamesTheBadMember) {
    // The JSON gives no length, so lengthSec has to come from the last key, at 0.5. The sample at
    // 0.25 falls exactly on the middle key, where the easing has no effect and the value is the
    // key's own 1.2.
    auto ok = AnimatorState::FromJson(nlohmann::json::parse(R"({"name": "Pulse", "loop": true,
        "tracks": [{"property": "scale", "ease": "OutQuad", "keys": [[0, 1], [0.25, 1.2], [0.5, 1]]}]})"));
    ASSERT_TRUE(ok.has_value()) << ok.error().message;
    EXPECT_FLOAT_EQ(ok->lengthSec, 0.5f);
    EXPECT_NEAR(ok->tracks[0].Sample(0.25f).x, 1.2f, 1e-5f);

    // The second key's time, 0.2, is earlier than the first one's, 0.5. Such a track is refused
    // instead of sorted, and the message has to name the member to correct.
    auto unordered = AnimatorState::FromJson(nlohmann::json::parse(
        R"({"name": "Bad", "tracks": [{"property": "alpha", "keys": [[0.5, 1], [0.2, 0]]}]})"));
    ASSERT_FALSE(unordered.has_value());
    EXPECT_NE(unordered.error().message.find("keys"), std::string::npos) << unordered.error().message;
}

}  // namespace
}  // namespace eng
