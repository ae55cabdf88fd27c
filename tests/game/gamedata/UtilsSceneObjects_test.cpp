// Tests for the scene-object helpers of Utils: which object a search by name finds first
// (depth-first, inactive objects included), removing children, and get-or-add of a component.
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Transform.h"
#include "game/gamedata/Utils.h"

namespace game {
namespace {

// root
// ├── a
// │   ├── a1 "target" (inactive)
// │   └── a2
// └── b "target"
//     └── b1 "deep"
class UtilsSceneObjects : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = eng::GameObject::Create("root");
        a_ = eng::GameObject::Create("a", root_->GetTransform());
        a1_ = eng::GameObject::Create("target", a_->GetTransform());
        a1_->SetActive(false);
        eng::GameObject::Create("a2", a_->GetTransform());
        b_ = eng::GameObject::Create("target", root_->GetTransform());
        b1_ = eng::GameObject::Create("deep", b_->GetTransform());
    }

    eng::Headless app_;
    eng::GameObject* root_ = nullptr;
    eng::GameObject* a_ = nullptr;
    eng::GameObject* a1_ = nullptr;
    eng::GameObject* b_ = nullptr;
    eng::GameObject* b1_ = nullptr;
};

class Marker : public eng::Component {};

TEST_F(UtilsSceneObjects, FindChildRecursiveGoesDeepBeforeLaterSiblingsAndSeesInactiveObjects) {
    EXPECT_EQ(mFindChildRecursive(root_->GetTransform(), "target"), a1_->GetTransform());
    EXPECT_EQ(mFindChildRecursive(root_->GetTransform(), "deep"), b1_->GetTransform());
    EXPECT_EQ(mFindChildRecursive(b_->GetTransform(), "target"), b_->GetTransform());  // Itself first.
    EXPECT_EQ(mFindChildRecursive(root_->GetTransform(), "none"), nullptr);
}

TEST_F(UtilsSceneObjects, FindObjectSearchesTheObjectAndItsDescendantsInChildOrder) {
    EXPECT_EQ(mFindObject(root_, "target"), a1_);
    EXPECT_EQ(mFindObject(root_, "root"), root_);
    EXPECT_EQ(mFindObject(a_, "deep"), nullptr);  // Not below a.
}

TEST_F(UtilsSceneObjects, RemoveChildrenDetachesAtOnceAndDestroysAtTheEndOfTheFrame) {
    const eng::ObjRef<eng::GameObject> a = a_;
    const eng::ObjRef<eng::GameObject> deep = b1_;
    mRemoveChildren(root_->GetTransform());
    EXPECT_EQ(root_->GetTransform()->ChildCount(), 0);
    EXPECT_TRUE(a);
    app_.StepFrames(1);
    EXPECT_FALSE(a);
    EXPECT_FALSE(deep);  // Children go with their parent.
    EXPECT_TRUE(eng::ObjRef<eng::GameObject>(root_));
}

TEST_F(UtilsSceneObjects, GetComponentOrAddAddsOnceThenReturnsTheSameComponent) {
    Marker* added = mGetComponentOrAdd<Marker>(a_);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(mGetComponentOrAdd<Marker>(a_), added);
    EXPECT_EQ(a_->GetComponents<Marker>().size(), 1u);
}

}  // namespace
}  // namespace game
