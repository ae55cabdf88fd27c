// Tests for templates: parsing, the cache, and Instantiate's tree, poses, layers, active flags and
// lifecycle order, plus the errors that must name the template and the bad member and build nothing.
#include "engine/resources/Template.h"

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/World.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneLoader.h"
#include "tests/engine/resources/support/Probe.h"

namespace eng {
namespace {

using restest::gProbeCalls;
using restest::Probe;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Compares each axis with an absolute tolerance of 1e-4, which absorbs the float rounding that
// rotations leave. The checks are EXPECTs, so one bad axis does not hide the other two.
void ExpectNear(Vec3 actual, Vec3 expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

// The probe log, the template cache and the registered texts are all process-wide, so what one
// test leaves there would be seen by the next. SetUp empties the log; TearDown drops the cache and
// unregisters the texts.
class TemplateFixture : public ::testing::Test {
protected:
    void SetUp() override {
        restest::RegisterProbe();
        gProbeCalls.clear();
    }
    void TearDown() override {
        ProcessReset::All();
        // Both rows of kLoadErrorCases use items/bad with different texts. The cache goes by path,
        // so without this the second row would get the first row's parse.
        UnloadAllTemplates();
        for (const std::string& path : registered_) {
            Resources::UnregisterText(path);
        }
    }
    // Registers text under path and returns its parse. The path is noted before loading, so
    // TearDown unregisters it even when the load fails. A failed load records a test failure and
    // returns null, so this is for texts that must parse; tests of bad text call RegisterText
    // themselves.
    std::shared_ptr<const Template> Register(const std::string& path, const std::string& text) {
        Resources::RegisterText(path, text);
        registered_.push_back(path);
        Result<std::shared_ptr<const Template>> loaded = LoadTemplate(path);
        EXPECT_TRUE(loaded.has_value()) << (loaded ? "" : loaded.error().message);
        return loaded ? *loaded : nullptr;
    }
    // Runs one frame by hand. Tests step it to get Start calls, and to let the removal of a failed
    // build finish before they count what is left.
    static void StepFrame() {
        World& world = World::Get();
        world.RunUpdate();
        world.RunLateUpdate();
        SceneLoader::Tick();
        world.EndOfFrame();
    }

    std::vector<std::string> registered_;
};

// Covers the cases several tests share: a layer given by name, by number and not at all, a
// disabled component beside an enabled one, and an inactive child with its own component. The
// order of components and children fixes the call order those tests expect.
const char* const kToy = R"({
    "name": "Toy", "layer": "UI", "tag": "Player",
    "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
    "components": [{"type": "Probe", "label": "root"}, {"type": "Probe", "label": "off", "enabled": false}],
    "children": [
        {"name": "Body", "layer": 4, "transform": {"position": [0, 1, 0]},
         "children": [{"name": "Eye", "transform": {"position": [0.5, 0, 0]}}]},
        {"name": "Shadow", "active": false, "components": [{"type": "Probe", "label": "shadow"}]}
    ]})";

using TemplateInstantiate = TemplateFixture;

TEST_F(TemplateInstantiate, BuildsTheTreeWithNamesPosesLayersAndTags) {
    GameObject* toy = Instantiate(*Register("items/toy", kToy)).value();

    EXPECT_EQ(toy->Name(), "Toy");  // No "(Clone)": the game finds toys by their id.
    EXPECT_EQ(toy->Tag(), "Player");
    EXPECT_EQ(toy->Layer(), Layers::NameToLayer("UI"));
    ExpectNear(toy->GetTransform()->LocalPosition(), {1, 2, 3});
    ExpectNear(toy->GetTransform()->LocalScale(), {2, 2, 2});
    ASSERT_EQ(toy->GetTransform()->ChildCount(), 2);
    EXPECT_EQ(toy->GetTransform()->GetChild(0)->Name(), "Body");
    EXPECT_EQ(toy->GetTransform()->GetChild(1)->Name(), "Shadow");

    Transform* body = toy->GetTransform()->Find("Body");
    // Body's offset puts Eye at (0.5, 1, 0) under the toy. The scale makes that (1, 2, 0), the
    // quarter turn about y carries +x to -z and gives (0, 2, -1), and adding the toy's position
    // (1, 2, 3) gives (1, 4, 2).
    Transform* eye = toy->GetTransform()->Find("Body/Eye");
    ASSERT_NE(eye, nullptr);
    EXPECT_EQ(body->GetGameObject()->Layer(), 4);
    EXPECT_EQ(eye->GetGameObject()->Layer(), 0);  // Layers are per object, never inherited.
    EXPECT_EQ(eye->GetGameObject()->Tag(), "Untagged");
    // Eye sits at (0.5, 1, 0) in the toy's space: scaled by 2, turned 90 degrees about y, moved.
    ExpectNear(eye->Position(), {1, 4, 2});
    EXPECT_EQ(GameObject::Find("Toy/Body/Eye"), eye->GetGameObject());
}

TEST_F(TemplateInstantiate, WakesActiveEnabledPartsAndLeavesTheRestAsleep) {
    GameObject* toy = Instantiate(*Register("items/toy", kToy)).value();
    GameObject* shadow = toy->GetTransform()->Find("Shadow")->GetGameObject();
    // The disabled component wakes with its object but is never enabled; the inactive child sleeps.
    EXPECT_THAT(gProbeCalls, ElementsAre("root.Load", "off.Load", "shadow.Load", "root.Awake",
                                         "root.OnEnable", "off.Awake"));
    EXPECT_FALSE(shadow->ActiveSelf());
    EXPECT_FALSE(shadow->GetComponent<Probe>()->IsActiveAndEnabled());

    gProbeCalls.clear();
    StepFrame();
    // SetActive wakes and enables the shadow at once, but the frame has already run, so its Start
    // is still to come and must be absent from the list. The root got its Start in that frame; the
    // disabled probe got none.
    shadow->SetActive(true);
    EXPECT_THAT(gProbeCalls, ElementsAre("root.Start", "shadow.Awake", "shadow.OnEnable"));
}

TEST_F(TemplateInstantiate, LoadsEveryFieldInTheTreeBeforeTheFirstAwake) {
    auto tmpl = Register("items/tree", R"({
        "components": [{"type": "Probe", "label": "a", "speed": 3}],
        "children": [{"components": [{"type": "Probe", "label": "b", "speed": 4}],
                      "children": [{"components": [{"type": "Probe", "label": "c", "speed": 5}]}]}]})");
    GameObject* root = Instantiate(*tmpl).value();

    EXPECT_EQ(root->Name(), "tree");  // Named after the path when the template gives no name.
    EXPECT_THAT(gProbeCalls, ElementsAre("a.Load", "b.Load", "c.Load", "a.Awake", "a.OnEnable", "b.Awake",
                                         "b.OnEnable", "c.Awake", "c.OnEnable"));
    std::vector<Probe*> probes = root->GetComponentsInChildren<Probe>();
    ASSERT_EQ(probes.size(), 3u);
    for (Probe* probe : probes) {
        // The count starts at -1, and Awake sets it by searching from the tree's root, inactive
        // objects included. Waking each node as soon as it was built would give 1 for a, 2 for b
        // and 3 for c.
        EXPECT_EQ(probe->probesInTreeAtAwake, 3) << probe->label;  // The whole tree existed at Awake.
        EXPECT_EQ(probe->speedAtAwake, probe->speed) << probe->label;
    }
    // The comparison in the loop would also hold if no speed were ever read, with 0 on both sides;
    // this pins a real value from the JSON.
    EXPECT_EQ(probes[2]->speedAtAwake, 5.0f);

    gProbeCalls.clear();
    StepFrame();
    EXPECT_THAT(gProbeCalls, ElementsAre("a.Start", "b.Start", "c.Start"));
}

TEST_F(TemplateInstantiate, UnderAParentKeepsTheLocalPoseOrTakesTheGivenWorldPose) {
    auto tmpl = Register("items/toy", kToy);
    GameObject* shelf = GameObject::Create("Shelf");
    shelf->GetTransform()->SetPosition({10, 0, 0});

    // With only a parent, the template's position is taken as local: (1, 2, 3) under a shelf at
    // (10, 0, 0) is (11, 2, 3) in the world.
    GameObject* local = Instantiate(*tmpl, shelf->GetTransform()).value();
    EXPECT_EQ(local->GetTransform()->Parent(), shelf->GetTransform());
    ExpectNear(local->GetTransform()->Position(), {11, 2, 3});

    // The given pose is in world space and replaces the template's own position and rotation, so
    // the local x becomes 5 - 10 = -5. Identity must also override the template's 90 degree turn,
    // which the Forward check would reveal.
    GameObject* placed = Instantiate(*tmpl, {5, 5, 5}, Quat::Identity(), shelf->GetTransform()).value();
    ExpectNear(placed->GetTransform()->Position(), {5, 5, 5});
    ExpectNear(placed->GetTransform()->LocalPosition(), {-5, 5, 5});
    ExpectNear(placed->GetTransform()->Forward(), Vec3::Forward());
}

TEST_F(TemplateInstantiate, UnderAnInactiveParentWaitsForActivationToWake) {
    auto tmpl = Register("items/toy", kToy);
    GameObject* box = GameObject::Create("Box");
    box->SetActive(false);
    GameObject* toy = Instantiate(*tmpl, box->GetTransform()).value();
    EXPECT_THAT(gProbeCalls, ElementsAre("root.Load", "off.Load", "shadow.Load"));
    EXPECT_FALSE(toy->ActiveInHierarchy());

    box->SetActive(true);
    // The log was not cleared, so this full list also proves that activation does not run Load
    // again. The shadow stays asleep, since its own active flag is still false.
    EXPECT_THAT(gProbeCalls, ElementsAre("root.Load", "off.Load", "shadow.Load", "root.Awake",
                                         "root.OnEnable", "off.Awake"));
}

// Errors found while parsing: each names the template path and the JSON pointer of the bad member.
struct ParseErrorCase {
    const char* name;
    const char* text;
    const char* expected;  // Follows "items/broken: " in the message.
};
void PrintTo(const ParseErrorCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const ParseErrorCase kParseErrorCases[] = {
    {"UnknownComponentType", R"({"children": [{"components": [{"type": "Probe"}, {"type": "Foo"}]}]})",
     "/children/0/components/1: unknown component type 'Foo'"},
    {"ComponentWithoutType", R"({"components": [{"speed": 1}]})", "/components/0: missing \"type\""},
    {"ComponentTypeNotAString", R"({"components": [{"type": 7}]})", "/components/0/type: expected a string, got number"},
    {"TransformAsAComponent", R"({"components": [{"type": "Transform"}]})", "/components/0: a Transform comes"},
    {"EnabledNotABool", R"({"components": [{"type": "Probe", "enabled": 1}]})", "/components/0/enabled: expected true or false"},
    {"ActiveNotABool", R"({"children": [{"active": "no"}]})", "/children/0/active: expected true or false, got string"},
    {"NameNotAString", R"({"name": 2308})", "/name: expected a string, got number"},
    {"UnknownLayerName", R"({"children": [{}, {"layer": "Toys"}]})", "/children/1/layer: unknown layer 'Toys'"},
    {"LayerOutOfRange", R"({"layer": 32})", "/layer: expected a layer name or an integer 0..31, got 32"},
    {"LayerNotAWholeNumber", R"({"layer": 1.5})", "/layer: expected a layer name or an integer 0..31, got 1.5"},
    {"PositionOfTwoNumbers", R"({"transform": {"position": [1, 2]}})", "/transform/position: expected [x, y, z], got 2 numbers"},
    {"RotationWithAString", R"({"transform": {"rotation": [0, "90", 0]}})", "/transform/rotation/1: expected a number, got string"},
    {"ScaleNotAnArray", R"({"transform": {"scale": 2}})", "/transform/scale: expected [x, y, z], got number"},
    {"MisspeltTransformMember", R"({"transform": {"positon": [0, 0, 0]}})", "/transform/positon: unknown member"},
    {"MisspeltNodeMember", R"({"childern": []})", "/childern: unknown member"},
    {"ChildrenNotAnArray", R"({"children": {"name": "a"}})", "/children: expected an array, got object"},
    {"ChildNotAnObject", R"({"children": [{}, "leg"]})", "/children/1: expected an object, got string"},
    {"RootNotAnObject", R"([1, 2])", "(root): expected an object, got array"},
    {"MalformedJson", "{\"name\": \"x\",\n}", "malformed JSON: parse error at line 2, column 1"},
    {"EmptyText", "", "malformed JSON"},
};
// clang-format on

class TemplateParseError : public TemplateFixture, public ::testing::WithParamInterface<ParseErrorCase> {};

// Indices in the expected pointers count from zero: in UnknownComponentType the bad entry is the
// second component of the first child, hence /children/0/components/1. When the top value itself
// is wrong, the message says (root).
TEST_P(TemplateParseError, NamesThePathAndTheMember) {
    Resources::RegisterText("items/broken", GetParam().text);
    registered_.push_back("items/broken");
    Result<std::shared_ptr<const Template>> loaded = LoadTemplate("items/broken");
    ASSERT_FALSE(loaded.has_value());
    EXPECT_THAT(loaded.error().message, StartsWith(std::string("items/broken: ") + GetParam().expected));
}
INSTANTIATE_TEST_SUITE_P(Templates, TemplateParseError, ::testing::ValuesIn(kParseErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Errors only a component can find, at Instantiate: nothing may wake and nothing may survive the frame.
struct LoadErrorCase {
    const char* name;
    // A raw JSON member, pasted as it stands into the last component of the template below.
    const char* badField;
    const char* expected;
};
void PrintTo(const LoadErrorCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const LoadErrorCase kLoadErrorCases[] = {
    {"LoadRefusesAField", R"("speed": "fast")", "items/bad: /children/1/children/0/components/1: Probe: speed: expected a number, got string"},
    {"LoadThrowsOnAField", R"("count": "many")", "items/bad: /children/1/children/0/components/1: Probe: Load threw: "},
};
// clang-format on

class TemplateInstantiateError : public TemplateFixture,
                                 public ::testing::WithParamInterface<LoadErrorCase> {};

TEST_P(TemplateInstantiateError, NamesTheComponentAndBuildsNothing) {
    // The bad component is the second one on the first child of mid, which is the root's second
    // child: /children/1/children/0/components/1. The root and sibling probes load before it, so
    // the failure strikes a half-loaded tree.
    auto tmpl = Register("items/bad", std::string(R"({"components": [{"type": "Probe", "label": "root"}],
        "children": [{"name": "ok"}, {"name": "mid", "children": [{"components": [
            {"type": "Probe", "label": "sibling"}, {"type": "Probe", "label": "bad", )") +
                                          GetParam().badField + "}]}]}]}");
    GameObject* shelf = GameObject::Create("Shelf");
    StepFrame();
    const size_t before = World::Get().ObjectCount();

    Result<GameObject*> built = Instantiate(*tmpl, shelf->GetTransform());
    ASSERT_FALSE(built.has_value());
    EXPECT_THAT(built.error().message, StartsWith(GetParam().expected));
    // The template has no name, so its root would be called bad, after the path. It must not be
    // findable even before the frame ends.
    EXPECT_EQ(GameObject::Find("Shelf/bad"), nullptr);
    StepFrame();
    EXPECT_EQ(World::Get().ObjectCount(), before);
    EXPECT_EQ(shelf->GetTransform()->ChildCount(), 0);
    // The bad probe adds no entry: Probe logs its Load as the last step, after the point where
    // these fields fail.
    for (const std::string& call : gProbeCalls) {
        EXPECT_THAT(call, ::testing::EndsWith(".Load"));  // No Awake, so no OnDestroy either.
    }
}
INSTANTIATE_TEST_SUITE_P(Templates, TemplateInstantiateError, ::testing::ValuesIn(kLoadErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

using TemplateCache = TemplateFixture;

TEST_F(TemplateCache, SharesOneParseUntilUnloaded) {
    auto first = Register("items/2308", R"({"transform": {"position": [0, 1, 0]}})");
    EXPECT_EQ(first->Name(), "2308");
    EXPECT_EQ(LoadTemplate("items/2308").value(), first);

    Resources::RegisterText("items/2308", R"({"name": "Duck"})");
    EXPECT_EQ(LoadTemplate("items/2308").value()->Name(), "2308");  // Still the cached parse.
    // Drops only the cache's own reference; first still owns the old parse.
    UnloadTemplate("items/2308");
    EXPECT_EQ(LoadTemplate("items/2308").value()->Name(), "Duck");
    EXPECT_EQ(first->Name(), "2308");  // Holders keep their copy.
}

TEST_F(TemplateCache, ForgetsFailuresSoAFixedTemplateLoads) {
    Resources::RegisterText("items/7", "{");
    registered_.push_back("items/7");
    ASSERT_FALSE(LoadTemplate("items/7").has_value());
    // Nothing is unloaded between the two attempts, so the second can succeed only if the first
    // failure was not cached. An empty object is a valid template, since every member is optional.
    Resources::RegisterText("items/7", "{}");
    EXPECT_TRUE(LoadTemplate("items/7").has_value());
}

TEST_F(TemplateCache, NamesAMissingPath) {
    Result<std::shared_ptr<const Template>> loaded = LoadTemplate("items/no-such-toy");
    ASSERT_FALSE(loaded.has_value());
    EXPECT_THAT(loaded.error().message, HasSubstr("items/no-such-toy"));
}

// The registry is process-wide, so the test works on a type name of its own and leaves it
// unregistered.
TEST(ComponentRegistryLookup, CreatesRegisteredTypesOnlyAndForgetsUnregisteredOnes) {
    ComponentRegistry::Register<Probe>("TemporaryProbe");
    ComponentRegistry::Register<Probe>("TemporaryProbe");  // Again, as idempotent start-up code does.
    EXPECT_TRUE(ComponentRegistry::IsRegistered("TemporaryProbe"));
    std::unique_ptr<Component> made = ComponentRegistry::Create("TemporaryProbe");
    EXPECT_NE(dynamic_cast<Probe*>(made.get()), nullptr);

    // One Unregister undoes both Register calls: repeats are not counted.
    ComponentRegistry::Unregister("TemporaryProbe");
    EXPECT_FALSE(ComponentRegistry::IsRegistered("TemporaryProbe"));
    // An unknown name gives null, and a name once registered is treated the same as one never
    // seen.
    EXPECT_EQ(ComponentRegistry::Create("TemporaryProbe"), nullptr);
    EXPECT_EQ(ComponentRegistry::Create("NeverRegistered"), nullptr);
}

}  // namespace
}  // namespace eng
