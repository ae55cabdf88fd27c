// Tests for the storage behind the frame: transforms' slab state, the phase lists' reused slots,
// and tween delays kept as negative run time. These catch a layout mistake that the behaviour
// tests of small scenes would never reach (several slabs, reused slots).
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"

namespace eng {
namespace {

class Counter : public Component {
public:
    int updates = 0;

protected:
    void Update() override { ++updates; }
};

class Still : public Component {};  // No Update: drops out of the update list on its first frame.

class FrameLayout : public ::testing::Test {
protected:
    Headless app;
};

TEST_F(FrameLayout, EveryTransformKeepsItsOwnStateAcrossSlabsAndReusedSlots) {
    constexpr int kCount = 1200;  // Several slabs of transforms.
    std::vector<GameObject*> objs;
    for (int i = 0; i < kCount; ++i) {
        objs.push_back(GameObject::Create("t"));
        objs.back()->GetTransform()->SetLocalPosition({static_cast<float>(i), 1, 2});
    }
    for (int i = 0; i < kCount; i += 3) {
        Object::Destroy(objs[static_cast<size_t>(i)]);
    }
    app.StepFrames(1);
    std::vector<GameObject*> fresh;
    for (int i = 0; i < kCount / 3; ++i) {  // Reuse the freed slots.
        fresh.push_back(GameObject::Create("n"));
        fresh.back()->GetTransform()->SetLocalPosition({-static_cast<float>(i), 0, 0});
        EXPECT_TRUE(fresh.back()->GetTransform()->HasChanged());
    }
    for (int i = 0; i < kCount; ++i) {
        if (i % 3 == 0) {
            continue;
        }
        Transform* t = objs[static_cast<size_t>(i)]->GetTransform();
        EXPECT_EQ(t->LocalPosition().x, static_cast<float>(i)) << i;
        EXPECT_EQ(t->Position().z, 2.0f) << i;
        t->SetHasChanged(false);
    }
    for (size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(fresh[i]->GetTransform()->Position().x, -static_cast<float>(i)) << i;
    }
    // A parent's move reaches its children's world matrix and flags, and nothing else's.
    Transform* parent = objs[1]->GetTransform();
    Transform* child = objs[2]->GetTransform();
    child->SetParent(parent, false);
    parent->SetHasChanged(false);
    child->SetHasChanged(false);
    parent->SetLocalPosition({10, 0, 0});
    EXPECT_TRUE(child->HasChanged());
    EXPECT_FALSE(objs[4]->GetTransform()->HasChanged());
    EXPECT_EQ(child->Position().x, 12.0f);
}

TEST_F(FrameLayout, ComponentsInReusedSlotsUpdateAndDestroyedOnesNeverDo) {
    std::vector<GameObject*> objs;
    std::vector<Counter*> counters;
    for (int i = 0; i < 50; ++i) {
        objs.push_back(GameObject::Create("c"));
        objs.back()->AddComponent<Still>();
        counters.push_back(objs.back()->AddComponent<Counter>());
    }
    app.StepFrames(2);
    for (int i = 0; i < 50; i += 2) {
        Object::Destroy(objs[static_cast<size_t>(i)]);
    }
    app.StepFrames(1);  // The destroyed ones still update in the frame they are destroyed.
    std::vector<Counter*> later;
    for (int i = 0; i < 25; ++i) {
        later.push_back(GameObject::Create("d")->AddComponent<Counter>());
    }
    app.StepFrames(3);
    for (int i = 1; i < 50; i += 2) {
        EXPECT_EQ(counters[static_cast<size_t>(i)]->updates, 6) << i;
    }
    for (Counter* c : later) {
        EXPECT_EQ(c->updates, 3);
    }
}

TEST_F(FrameLayout, ATweenDelayHoldsItOnceAndLoopsRestartWithoutIt) {
    float value = -1;
    TweenRef t = Tweens::Float(0, 1, 1, [&value](float v) { value = v; }).SetEase(Ease::Linear);
    t.SetDelay(1).SetDelay(0.5f).SetLoops(2);  // The last delay counts.
    app.StepFrames(20);
    EXPECT_EQ(value, -1.0f);  // Still waiting.
    app.StepFrames(40);
    EXPECT_NEAR(value, 0.5f, 1e-4f);
    app.StepFrames(30);
    EXPECT_NEAR(value, 1.0f, 1e-4f);  // The first loop ends...
    app.StepFrames(1);
    EXPECT_NEAR(value, 1.0f / 60, 1e-4f);  // ...and the second starts at once, with no delay again.
    app.StepFrames(59);
    EXPECT_NEAR(value, 1.0f, 1e-4f);
    EXPECT_FALSE(t.IsActive());
}

}  // namespace
}  // namespace eng
