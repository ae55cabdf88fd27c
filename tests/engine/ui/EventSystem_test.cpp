// Tests for the pointer: which UI graphic is hit, taps and drags on buttons, canvas groups, and
// taps that fall through the UI to a scene handler under the main camera.
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "tests/engine/ui/UiFixture.h"

namespace eng {
namespace {

using UiRaycast = testui::UiFixture;

TEST_F(UiRaycast, TheLaterSiblingWinsAndOptedOutGraphicsLetThePointerThrough) {
    Image* below = Panel("below", {0, 0}, {300, 300});
    Image* above = Panel("above", {50, 0}, {300, 300});
    // Measured from the canvas centre, the first panel spans x from -150 to 150 and the second
    // from -100 to 200. The point at 100 is inside both.
    Vec2 overlap = Center(below) + Vec2{100, 0};
    ASSERT_FALSE(EventSystem::RaycastAll(overlap).empty());
    EXPECT_EQ(EventSystem::RaycastAll(overlap).front().gameObject.Get(), above->GetGameObject());
    EXPECT_EQ(EventSystem::RaycastAll(overlap).size(), 2u);

    above->raycastTarget = false;
    EXPECT_EQ(EventSystem::RaycastAll(overlap).front().gameObject.Get(), below->GetGameObject());

    auto* group = below->GetGameObject()->AddComponent<CanvasGroup>();
    // The upper panel has already opted out through its own flag, so blocking the lower one
    // through its group leaves nothing to hit. The two switches work independently.
    group->blocksRaycasts = false;
    EXPECT_TRUE(EventSystem::RaycastAll(overlap).empty());
    EXPECT_TRUE(EventSystem::RaycastAll({5, 5}).empty()) << "outside every graphic";
}

TEST_F(UiRaycast, AHigherSortingOrderCanvasIsOnTopWhateverItsAge) {
    Image* old = Panel("old", {0, 0}, {300, 300});
    Canvas* top = GameObject::Create("Top")->AddComponent<Canvas>();
    Image* popup = Panel("popup", {0, 0}, {300, 300}, top->GetTransform());
    // No sorting order has been set in this test yet, and the newer canvas wins. Setting it to -1
    // below puts it under the older one, so the order outranks age.
    EXPECT_EQ(EventSystem::RaycastAll(Center(old)).front().gameObject.Get(), popup->GetGameObject());
    top->sortingOrder = -1;
    EXPECT_EQ(EventSystem::RaycastAll(Center(old)).front().gameObject.Get(), old->GetGameObject());
}

TEST_F(UiRaycast, IsPointerOverGameObjectNamesTheGraphicUnderThePointer) {
    Image* panel = Panel("panel", {0, 0}, {300, 300});
    app.PointerMove(Center(panel));
    // The hover state is worked out during a frame, so each move needs a step before it can be
    // queried.
    app.StepFrames(1);
    EXPECT_TRUE(EventSystem::IsPointerOverGameObject());
    EXPECT_EQ(EventSystem::CurrentUiObject(), panel->GetGameObject());
    app.PointerMove({5, 5});
    app.StepFrames(1);
    EXPECT_FALSE(EventSystem::IsPointerOverGameObject());
}

class TappingAButton : public testui::UiFixture {
protected:
    TappingAButton() {
        // With the button centred 200 below the middle of the canvas and 100 high, it reaches 50
        // up and down from its centre. The drag-off test relies on this height.
        button = MakeButton("ok", {0, -200}, {300, 100});
        GameObject* label = GameObject::Create("label", button->GetTransform());
        label->AddComponent<Text>()->text = "确定";
        connection = button->onClick.Subscribe([this] { ++clicks; });
    }
    Button* button = nullptr;
    int clicks = 0;
    Connection connection;
};

TEST_F(TappingAButton, FiresOnClickOnceAndPlaysTheClickSound) {
    int sounds = 0;
    // The hook is static and captures a local variable. The base fixture's destructor clears it,
    // so no later test can call into a dead stack frame.
    Button::SetClickSoundHook([&](Button&) { ++sounds; });
    app.Tap(Center(button));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(sounds, 1);
    // The extra frames would show a release that is handled again on later frames as a second
    // click.
    app.StepFrames(3);
    EXPECT_EQ(clicks, 1);
}

TEST_F(TappingAButton, ShowsThePressedLookWhileHeld) {
    app.PointerDown(Center(button));
    app.StepFrames(1);
    EXPECT_TRUE(button->IsPressed());
    ASSERT_NE(Drawn("ok"), nullptr);
    // The pressed look shrinks what is drawn: 300 * 0.95 = 285. It is read from the draw record of
    // the frame just stepped, so the step after the press is needed.
    EXPECT_NEAR(Drawn("ok")->screenRect.width, 300 * 0.95f, 0.01f);
    app.PointerUp(Center(button));
    app.StepFrames(1);
    EXPECT_NEAR(Drawn("ok")->screenRect.width, 300, 0.01f);
}

TEST_F(TappingAButton, APressDraggedOffBeforeReleaseDoesNotClick) {
    Vec2 start = Center(button);
    app.PointerDown(start);
    app.StepFrames(1);
    // The pointer is now 120 above the button's centre, 70 beyond its top edge. The release
    // happens outside as well, so the press must end without a click and without leaving the
    // button held.
    app.PointerMove(start + Vec2{0, 120});
    app.StepFrames(1);
    app.PointerUp(start + Vec2{0, 300});
    app.StepFrames(1);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsPressed());
}

struct BlockedCase {
    const char* name;
    bool buttonInteractable;
    bool groupInteractable;
};
// Combines the button fixture with a parameter. Each case switches off just one of the two flags,
// so either one alone has to be enough to block the tap.
class ANonInteractableButton : public TappingAButton, public ::testing::WithParamInterface<BlockedCase> {};

TEST_P(ANonInteractableButton, IgnoresTapsAndLooksDisabled) {
    button->interactable = GetParam().buttonInteractable;
    // The group sits on the button's own object, and its flag still applies to the button beside
    // it.
    button->GetGameObject()->AddComponent<CanvasGroup>()->interactable = GetParam().groupInteractable;
    app.Tap(Center(button));
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->IsPressed());
    ASSERT_NE(Drawn("ok"), nullptr);
    EXPECT_TRUE(Drawn("ok")->desaturated);
    EXPECT_NEAR(Drawn("ok")->alpha, 0.6f, 1e-4f);
    // A disabled button stays a raycast target. If it let the pointer through, a tap on it would
    // trigger whatever lies behind.
    EXPECT_TRUE(EventSystem::RaycastAll(Center(button)).size() == 1) << "it still stops the pointer";
}
INSTANTIATE_TEST_SUITE_P(Blocked, ANonInteractableButton,
                         ::testing::Values(BlockedCase{"ItsOwnFlag", false, true},
                                           BlockedCase{"ACanvasGroupAbove", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

using CanvasGroups = testui::UiFixture;

TEST_F(CanvasGroups, AlphasMultiplyDownTheTree) {
    Image* outer = Panel("outer", {0, 0}, {400, 400});
    outer->GetGameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    Image* inner = Panel("inner", {0, 0}, {200, 200}, outer->GetTransform());
    inner->GetGameObject()->AddComponent<CanvasGroup>()->alpha = 0.5f;
    // The inner alpha is the product of its own colour and both groups: 0.8 * 0.5 * 0.5 = 0.2. The
    // outer panel has only its own group, so it stays at 0.5.
    inner->color.a = 0.8f;
    app.StepFrames(1);
    ASSERT_NE(Drawn("inner"), nullptr);
    EXPECT_NEAR(Drawn("outer")->alpha, 0.5f, 1e-5f);
    EXPECT_NEAR(Drawn("inner")->alpha, 0.2f, 1e-5f);
    // Tweens fade a group through Fadeable.
    Tweens::Fade(outer->GetGameObject()->GetComponent<CanvasGroup>(), 0, 0.1f);
    // Twice the tween's 0.1 seconds, so the fade has ended. Only the outer group was faded, and
    // the inner panel drops to 0 because the product contains that factor.
    app.StepSeconds(0.2f);
    EXPECT_NEAR(Drawn("inner")->alpha, 0, 1e-5f);
}

// A scene object that counts what the event system sends it.
class TapCounter final : public Component, public PointerHandler {
public:
    void OnPointerDown(const PointerEventData&) override { ++downs; }
    void OnPointerClick(const PointerEventData& e) override {
        ++clicks;
        // The point is copied out of the event so that a test can check where the ray met the
        // collider, not just that a click arrived.
        hitPoint = e.sceneHit.point;
    }
    int downs = 0;
    int clicks = 0;
    Vec3 hitPoint;
};

class ATapOnTheScene : public testui::UiFixture {
protected:
    ATapOnTheScene() {
        GameObject* camObj = GameObject::Create("Main Camera");
        // The tag is what makes this the main camera, and taps that miss the UI are cast into the
        // scene through that one. Without it the toy would get no events.
        camObj->SetTag("MainCamera");
        camObj->GetTransform()->SetPosition({0, 0, -10});
        camObj->AddComponent<Camera>();
        GameObject* toy = GameObject::Create("toy");
        toy->AddComponent<BoxCollider>(Vec3{}, Vec3{2, 2, 2});
        counter = toy->AddComponent<TapCounter>();
    }
    TapCounter* counter = nullptr;
};

TEST_F(ATapOnTheScene, ReachesTheSceneHandlerWhereNoUiGraphicIs) {
    // The centre of the 750 x 1334 screen, so the ray runs along the camera's axis. From z = -10
    // it meets the box, 2 units deep around the origin, at its near face, z = -1.
    Vec2 middle{375, 667};
    app.Tap(middle);
    EXPECT_EQ(counter->downs, 1);
    EXPECT_EQ(counter->clicks, 1);
    EXPECT_NEAR(counter->hitPoint.z, -1, 1e-3f);
}

TEST_F(ATapOnTheScene, IsTakenByAPanelOverTheToy) {
    // The panel covers x from 175 to 575 and y from 467 to 867, which includes the tapped point.
    // The UI takes the whole gesture, so the toy doesn't even see the press.
    Panel("panel", {0, 0}, {400, 400});
    app.Tap({375, 667});
    EXPECT_EQ(counter->downs, 0);
    EXPECT_EQ(counter->clicks, 0);
}

}  // namespace
}  // namespace eng
