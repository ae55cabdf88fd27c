// Tests for the object model: lifecycle order, deferred destruction, weak references, hierarchy.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "engine/core/World.h"

namespace eng {
namespace {

// Recorders from the whole test write here in call order, so one exact comparison checks both
// which callbacks ran and their sequence.
std::vector<std::string> gCalls;

// Turns each lifecycle callback into a "tag.Callback" entry in gCalls. The tag tells recorders
// apart when a test has more than one source of calls.
class Recorder : public Component {
public:
    explicit Recorder(std::string tag = "r") : tag_(std::move(tag)) {}

protected:
    void Awake() override { gCalls.push_back(tag_ + ".Awake"); }
    void OnEnable() override { gCalls.push_back(tag_ + ".OnEnable"); }
    void Start() override { gCalls.push_back(tag_ + ".Start"); }
    void Update() override { gCalls.push_back(tag_ + ".Update"); }
    void LateUpdate() override { gCalls.push_back(tag_ + ".LateUpdate"); }
    void OnDisable() override { gCalls.push_back(tag_ + ".OnDisable"); }
    void OnDestroy() override { gCalls.push_back(tag_ + ".OnDestroy"); }

private:
    std::string tag_;
};

// Gives each test its own Headless app and an empty call list. The list is global, so entries left
// by an earlier test would otherwise break the exact comparisons.
class ObjectModel : public ::testing::Test {
protected:
    void SetUp() override { gCalls.clear(); }
    Headless app;
};

using ::testing::ElementsAre;

// Awake and OnEnable run inside AddComponent, with no frame needed. Start comes once, in the first
// frame, just before the first Update. The frame spent inactive adds nothing, and reactivation
// brings OnEnable but no second Awake or Start. Destroy is called before the last frame, yet that
// frame still updates the object before OnDisable and OnDestroy.
TEST_F(ObjectModel, RunsTheLifecycleInOrderFromAddToDestroy) {
    GameObject* obj = GameObject::Create("toy");
    obj->AddComponent<Recorder>();
    EXPECT_THAT(gCalls, ElementsAre("r.Awake", "r.OnEnable"));

    app.StepFrames(2);
    obj->SetActive(false);
    app.StepFrames(1);
    obj->SetActive(true);
    Object::Destroy(obj);
    app.StepFrames(1);
    EXPECT_THAT(gCalls, ElementsAre("r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate",
                                    "r.Update", "r.LateUpdate", "r.OnDisable", "r.OnEnable", "r.Update",
                                    "r.LateUpdate", "r.OnDisable", "r.OnDestroy"));
}

// The child's own flag stays true while its parent holds it inactive, so ActiveSelf and
// ActiveInHierarchy differ. Activating the parent must then deliver the Awake and OnEnable that
// AddComponent could not run.
TEST_F(ObjectModel, AnInactiveObjectsComponentsWaitForActivationBeforeAwake) {
    GameObject* parent = GameObject::Create("parent");
    parent->SetActive(false);
    GameObject* child = GameObject::Create("child", parent->GetTransform());
    child->AddComponent<Recorder>();
    app.StepFrames(1);
    EXPECT_TRUE(gCalls.empty());
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_FALSE(child->ActiveInHierarchy());

    parent->SetActive(true);
    app.StepFrames(1);
    EXPECT_THAT(gCalls, ElementsAre("r.Awake", "r.OnEnable", "r.Start", "r.Update", "r.LateUpdate"));
}

// Awake and OnEnable have already run when the component is disabled, so OnDisable follows without
// a Start. The Start is still owed, and comes in the first frame after enabling, ahead of Update.
TEST_F(ObjectModel, ADisabledComponentSkipsUpdateAndStartsWhenEnabled) {
    GameObject* obj = GameObject::Create("toy");
    auto* r = obj->AddComponent<Recorder>();
    r->SetEnabled(false);
    app.StepFrames(1);
    r->SetEnabled(true);
    app.StepFrames(1);
    EXPECT_THAT(gCalls, ElementsAre("r.Awake", "r.OnEnable", "r.OnDisable", "r.OnEnable", "r.Start",
                                    "r.Update", "r.LateUpdate"));
}

// A pending destroy has two sides: references keep working until the frame ends, while lookup by
// name leaves the object out from the moment Destroy is called.
TEST_F(ObjectModel, DestroyTakesEffectAtTheEndOfTheFrame) {
    GameObject* obj = GameObject::Create("toy");
    ObjRef<GameObject> ref = obj;
    Object::Destroy(obj);
    EXPECT_TRUE(ref) << "still usable for the rest of this frame";
    EXPECT_EQ(GameObject::Find("toy"), nullptr) << "but no longer found, so a new toy of that name is";
    app.StepFrames(1);
    EXPECT_FALSE(ref);
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(GameObject::Find("toy"), nullptr);
}

TEST_F(ObjectModel, ARefToADestroyedObjectStaysNullWhenItsSlotIsReused) {
    GameObject* first = GameObject::Create("first");
    ObjRef<GameObject> ref = first;
    Object::Destroy(first);
    app.StepFrames(1);
    // Several creations give the freed slot a chance to be handed out again. The old reference
    // must stay null even then, so it cannot go by the slot alone.
    std::vector<GameObject*> reuse;
    for (int i = 0; i < 8; ++i) {
        reuse.push_back(GameObject::Create("again"));
    }
    EXPECT_FALSE(ref);
}

// Only the parent is passed to Destroy; the child and its component have to go through the
// hierarchy, in the same frame.
TEST_F(ObjectModel, DestroyingAParentDestroysItsChildrenAndTheirComponents) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent->GetTransform());
    ObjRef<Recorder> comp = child->AddComponent<Recorder>("c");
    ObjRef<GameObject> childRef = child;
    size_t before = World::Get().ObjectCount();
    Object::Destroy(parent);
    app.StepFrames(1);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(comp);
    // The count falls by two, for parent and child, although a Recorder dies as well: components
    // are not part of ObjectCount.
    EXPECT_EQ(World::Get().ObjectCount(), before - 2);
    EXPECT_THAT(gCalls, ::testing::Contains("c.OnDestroy"));
}

TEST_F(ObjectModel, DestroyAfterADelayUsesScaledTime) {
    GameObject* obj = GameObject::Create("toy");
    ObjRef<GameObject> ref = obj;
    Object::Destroy(obj, 0.5f);
    app.StepSeconds(0.4f);
    EXPECT_TRUE(ref);
    app.StepSeconds(0.2f);
    EXPECT_FALSE(ref);
}

// Destroy accepts a component as well as a whole object. The component goes at the end of the
// frame and GetComponent no longer returns it, while its object can still be found.
TEST_F(ObjectModel, DestroyingOneComponentLeavesItsObject) {
    GameObject* obj = GameObject::Create("toy");
    ObjRef<Recorder> comp = obj->AddComponent<Recorder>();
    Object::Destroy(comp.Get());
    app.StepFrames(1);
    EXPECT_FALSE(comp);
    EXPECT_EQ(obj->GetComponent<Recorder>(), nullptr);
    EXPECT_NE(GameObject::Find("toy"), nullptr);
}

// A bare name matches at any depth, but a path must name each level, so "Canvas/gold" fails
// because "top" is left out. GameObject::Find also skips gold once top is inactive, though gold's
// own flag was not touched; Transform::Find does not.
TEST_F(ObjectModel, FindsActiveObjectsByNameAndByPath) {
    GameObject* root = GameObject::Create("Canvas");
    GameObject* top = GameObject::Create("top", root->GetTransform());
    GameObject* gold = GameObject::Create("gold", top->GetTransform());
    EXPECT_EQ(GameObject::Find("gold"), gold);
    EXPECT_EQ(GameObject::Find("Canvas/top/gold"), gold);
    EXPECT_EQ(root->GetTransform()->Find("top/gold"), gold->GetTransform());
    EXPECT_EQ(GameObject::Find("Canvas/gold"), nullptr);
    top->SetActive(false);
    EXPECT_EQ(GameObject::Find("gold"), nullptr);
    EXPECT_EQ(root->GetTransform()->Find("top/gold"), gold->GetTransform())
        << "child lookup sees inactive ones";
}

// No frame is stepped here: ReplaceActiveScene destroys the old scene's objects before it returns,
// unlike Object::Destroy, which waits for the end of the frame.
TEST_F(ObjectModel, PersistentObjectsSurviveASceneChange) {
    GameObject* keep = GameObject::Create("LoadingController");
    GameObject::DontDestroyOnLoad(keep);
    ObjRef<GameObject> gone = GameObject::Create("menu");
    World::Get().ReplaceActiveScene("battle");
    EXPECT_FALSE(gone);
    EXPECT_EQ(GameObject::Find("LoadingController"), keep);
    EXPECT_TRUE(keep->GetScene()->IsPersistent());
}

// The second argument of SetParent picks what is kept. With true the world pose stays and the
// local one is worked out again; with false the local values stay and the world pose changes.
TEST_F(ObjectModel, SetParentKeepsTheWorldPoseOrTheLocalOne) {
    GameObject* parent = GameObject::Create("parent");
    parent->GetTransform()->SetPosition({10, 0, 0});
    parent->GetTransform()->SetLocalScale({2, 2, 2});
    parent->GetTransform()->SetLocalEulerAngles({0, 90, 0});

    GameObject* a = GameObject::Create("a");
    a->GetTransform()->SetPosition({1, 2, 3});
    a->GetTransform()->SetParent(parent->GetTransform(), true);
    Vec3 p = a->GetTransform()->Position();
    EXPECT_NEAR(p.x, 1, 1e-4);
    EXPECT_NEAR(p.y, 2, 1e-4);
    EXPECT_NEAR(p.z, 3, 1e-4);
    // The parent scales by 2, so a world scale of 1 means that the local scale has become 0.5.
    EXPECT_NEAR(a->GetTransform()->LossyScale().x, 1, 1e-4);

    GameObject* b = GameObject::Create("b");
    b->GetTransform()->SetLocalPosition({1, 0, 0});
    b->GetTransform()->SetParent(parent->GetTransform(), false);
    EXPECT_EQ(b->GetTransform()->LocalPosition(), Vec3(1, 0, 0));
    p = b->GetTransform()->Position();  // Rotated 90 degrees about Y and scaled by 2.
    // The local (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2), then moved by the parent's
    // (10, 0, 0), which gives (10, 0, -2).
    EXPECT_NEAR(p.x, 10, 1e-4);
    EXPECT_NEAR(p.z, -2, 1e-4);

    parent->GetTransform()->SetPosition({0, 5, 0});
    EXPECT_NEAR(b->GetTransform()->Position().y, 5, 1e-4) << "children follow their parent";
}

// Nothing reads the parent's world pose between the two moves, so it is already stale at the
// second one. A shortcut that stops at a stale parent would leave the child's flag cleared, and
// whoever watches that flag would miss the move.
TEST_F(ObjectModel, AMoveFlagsEveryDescendantEvenOneAWatcherAlreadyCleared) {
    GameObject* parent = GameObject::Create("toy");
    Transform* child = GameObject::Create("part", parent->GetTransform())->GetTransform();
    parent->GetTransform()->SetPosition({1, 0, 0});
    child->SetHasChanged(false);  // Physics took the part's pose, the parent is still stale.
    parent->GetTransform()->SetPosition({2, 0, 0});
    EXPECT_TRUE(child->HasChanged());
    EXPECT_NEAR(child->Position().x, 2, 1e-5);
}

// Accepting this would make a cycle, and a walk up the parents would never end. The refused call
// must leave both links as they were.
TEST_F(ObjectModel, RefusesToParentAnObjectUnderItsOwnChild) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child", parent->GetTransform());
    parent->GetTransform()->SetParent(child->GetTransform());
    EXPECT_EQ(parent->GetTransform()->Parent(), nullptr);
    EXPECT_EQ(child->GetTransform()->Parent(), parent->GetTransform());
}

// The change reaches the components inside SetParent, without a frame. There is no Start in the
// list because none has run yet.
TEST_F(ObjectModel, ReparentingUnderAnInactiveParentDisablesTheSubtree) {
    GameObject* hidden = GameObject::Create("hidden");
    hidden->SetActive(false);
    GameObject* toy = GameObject::Create("toy");
    toy->AddComponent<Recorder>();
    toy->GetTransform()->SetParent(hidden->GetTransform());
    EXPECT_FALSE(toy->ActiveInHierarchy());
    EXPECT_THAT(gCalls, ElementsAre("r.Awake", "r.OnEnable", "r.OnDisable"));
}

// Awake and OnEnable run inside the spawner's own Update. Start, Update and LateUpdate all wait
// for the next frame, so the new component does not even join the LateUpdate of the frame it was
// made in.
TEST_F(ObjectModel, ComponentsAddedDuringUpdateStartOnTheNextFrame) {
    struct Spawner : Component {
        void Update() override {
            // Without this guard the second frame would create another recorder and add its calls
            // to the list.
            if (!spawned) {
                spawned = true;
                GameObject::Create("spawned")->AddComponent<Recorder>("s");
            }
        }
        bool spawned = false;
    };
    GameObject::Create("spawner")->AddComponent<Spawner>();
    app.StepFrames(1);
    EXPECT_THAT(gCalls, ElementsAre("s.Awake", "s.OnEnable"));
    app.StepFrames(1);
    EXPECT_THAT(gCalls, ElementsAre("s.Awake", "s.OnEnable", "s.Start", "s.Update", "s.LateUpdate"));
}

// Outside a batch, Awake would run inside AddComponent, before Panel and Button exist, and would
// count no parts. The batch holds it back until EndBatch, when the whole tree is built and active.
TEST_F(ObjectModel, AParentsAwakeSeesItsWholeSubtreeActive) {
    struct Part : Component {};
    struct Window : Component {
        // The results go into fields because Awake runs inside EndBatch, and the test can look
        // only afterwards.
        void Awake() override {
            parts = GetGameObject()->GetComponentsInChildren<Part>().size();
            found = GameObject::Find("Window/Panel/Button") != nullptr;
        }
        size_t parts = 0;
        bool found = false;
    };
    World& world = World::Get();
    world.BeginBatch();
    GameObject* window = GameObject::Create("Window");
    Window* w = window->AddComponent<Window>();
    GameObject* panel = GameObject::Create("Panel", window->GetTransform());
    GameObject::Create("Button", panel->GetTransform())->AddComponent<Part>();
    world.EndBatch(window);
    EXPECT_EQ(w->parts, 1u);
    EXPECT_TRUE(w->found);
}

// Inner is a root of its own and not a child of Outer, so waking Outer's tree would not reach it.
// The root given to the nested EndBatch has to be remembered until the outermost batch ends.
TEST_F(ObjectModel, EveryRootMadeInsideANestedBatchWakes) {
    World& world = World::Get();
    world.BeginBatch();
    GameObject* outer = GameObject::Create("Outer");
    world.BeginBatch();
    GameObject* inner = GameObject::Create("Inner");
    inner->AddComponent<Recorder>("inner");
    world.EndBatch(inner);
    EXPECT_FALSE(inner->ActiveInHierarchy()) << "nothing wakes before the outermost batch ends";
    world.EndBatch(outer);
    EXPECT_TRUE(inner->ActiveInHierarchy());
    EXPECT_THAT(gCalls, ElementsAre("inner.Awake", "inner.OnEnable"));
}

// The switcher replaces the scene from inside the update pass, so the pass must cope with
// components vanishing under it. SceneToy is added between the two persistent objects, which makes
// Hud the one that could be skipped or updated twice.
TEST_F(ObjectModel, ASceneReplacedFromAnUpdateUpdatesEverySurvivorOnce) {
    // Static because a local struct's methods cannot use the enclosing function's automatic
    // variables. It keeps its value between runs, hence the reset.
    static int hudUpdates;
    hudUpdates = 0;
    struct Switcher : Component {
        void Update() override { World::Get().ReplaceActiveScene("next"); }
    };
    struct Idle : Component {
        void Update() override {}
    };
    struct Hud : Component {
        void Update() override { ++hudUpdates; }
    };
    GameObject* keeper = GameObject::Create("Keeper");
    GameObject::DontDestroyOnLoad(keeper);
    keeper->AddComponent<Switcher>();
    GameObject::Create("SceneToy")->AddComponent<Idle>();
    GameObject* hud = GameObject::Create("Hud");
    GameObject::DontDestroyOnLoad(hud);
    hud->AddComponent<Hud>();
    app.StepFrames(1);  // Starts.
    hudUpdates = 0;
    app.StepFrames(1);
    EXPECT_EQ(hudUpdates, 1);
    app.StepFrames(1);
    EXPECT_EQ(hudUpdates, 2);
}

}  // namespace
}  // namespace eng
