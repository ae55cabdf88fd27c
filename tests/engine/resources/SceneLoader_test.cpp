// Tests for scenes by name: a load replaces the active scene's objects and keeps the persistent ones,
// code builders win over templates, broken or unknown scenes leave the current scene alone, and
// asynchronous loads advance one step per frame.
#include "engine/resources/SceneLoader.h"

#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/World.h"
#include "engine/resources/Resources.h"
#include "tests/engine/resources/support/Probe.h"

namespace eng {
namespace {

using restest::gProbeCalls;
using restest::Probe;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The root's own name and object do not appear in the loaded scene: its children Board and Sky
// become the scene's roots, so a load of this text adds three objects, Slot being the third.
const char* const kLevel = R"({"name": "Level", "children": [
    {"name": "Board", "components": [{"type": "Probe", "label": "board"}],
     "children": [{"name": "Slot"}]},
    {"name": "Sky"}]})";

// Keeps the order the scene gives its roots in, which matters because the callers compare with
// ElementsAre, where "Sky", "Board" would fail.
std::vector<std::string> RootNames(Scene* scene) {
    std::vector<std::string> names;
    for (GameObject* root : scene->GetRootGameObjects()) {
        names.push_back(root->Name());
    }
    return names;
}

// Registers scene texts under names and records what a load does in two logs: events_ for the
// loader's notifications and the global gProbeCalls for component callbacks. Tests drive
// asynchronous loads by calling StepFrame, since the test itself stands in for the frame loop.
class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        restest::RegisterProbe();
        // The log is global, so calls left by an earlier test would otherwise show up in this
        // one's exact comparisons.
        gProbeCalls.clear();
        RegisterScene("Level", kLevel);
        loaded_ = SceneLoader::onSceneLoaded.Subscribe(
            [this](const std::string& name) { events_.push_back("loaded " + name); });
    }
    void TearDown() override {
        ProcessReset::All();
        // The registered texts are taken out one by one here, so a "Broken" or "Refused" scene
        // cannot be found by a later test.
        for (const std::string& path : registered_) {
            Resources::UnregisterText(path);
        }
    }
    void RegisterScene(const std::string& name, const std::string& text) {
        // The loader looks a scene up by bare name but its text lives under "scenes/", the path
        // its error messages quote; registered_ must hold that full path for TearDown.
        Resources::RegisterText("scenes/" + name, text);
        registered_.push_back("scenes/" + name);
    }
    // The current scene: one object with a Probe, and one kept across loads.
    void BuildMenu() {
        GameObject::Create("Menu")->AddComponent<Probe>("menu");
        // Keeper is not among the active scene's roots after a load, though World's ObjectCount
        // still includes it.
        GameObject::DontDestroyOnLoad(GameObject::Create("Keeper"));
    }
    // Tick comes after the updates, so a scene swapped in during a frame gets Awake and OnEnable
    // in that frame, but Start only in the next one.
    static void StepFrame() {
        World& world = World::Get();
        world.RunUpdate();
        world.RunLateUpdate();
        SceneLoader::Tick();
        world.EndOfFrame();
    }

    std::vector<std::string> registered_;
    std::vector<std::string> events_;
    Connection loaded_;
};

using SceneLoadByName = SceneFixture;

TEST_F(SceneLoadByName, ReplacesTheSceneWithTheTemplatesChildrenAndKeepsPersistentObjects) {
    BuildMenu();
    ASSERT_TRUE(SceneLoader::LoadScene("Level").has_value());

    EXPECT_EQ(SceneLoader::ActiveSceneName(), "Level");
    EXPECT_THAT(RootNames(World::Get().ActiveScene()), ElementsAre("Board", "Sky"));
    EXPECT_EQ(GameObject::Find("Menu"), nullptr);
    EXPECT_NE(GameObject::Find("Keeper"), nullptr);
    EXPECT_NE(GameObject::Find("Board/Slot"), nullptr);
    // The old scene is taken down before the new one is built, and a component's fields are loaded
    // before its Awake. No Start appears on either side because no frame has run yet.
    EXPECT_THAT(gProbeCalls, ElementsAre("menu.Awake", "menu.OnEnable", "menu.OnDisable", "menu.OnDestroy",
                                         "board.Load", "board.Awake", "board.OnEnable"));
    EXPECT_THAT(events_, ElementsAre("loaded Level"));
    StepFrame();
    EXPECT_EQ(World::Get().ObjectCount(), 4u);  // Board, Slot, Sky, Keeper.
}

TEST_F(SceneLoadByName, PrefersACodeBuilderToATemplateOfTheSameName) {
    // Built is expected as the only root, so the template must be passed over entirely and not
    // added to what the builder makes.
    SceneLoader::RegisterBuilder("Level", [] { GameObject::Create("Built"); });
    ASSERT_TRUE(SceneLoader::LoadScene("Level").has_value());
    EXPECT_THAT(RootNames(World::Get().ActiveScene()), ElementsAre("Built"));

    SceneLoader::UnregisterBuilder("Level");
    ASSERT_TRUE(SceneLoader::LoadScene("Level").has_value());
    EXPECT_THAT(RootNames(World::Get().ActiveScene()), ElementsAre("Board", "Sky"));
}

// Scenes that cannot load: the current scene must survive, and the message must name the scene.
struct BrokenSceneCase {
    const char* name;
    const char* sceneText;  // Null: no such scene at all.
    // Matched as a substring, so it may stop before the end of the message, as the case for
    // components on the root does.
    const char* expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const BrokenSceneCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const BrokenSceneCase kBrokenScenes[] = {
    {"UnknownName", nullptr, "LoadScene('Broken'): no such scene"},
    {"MalformedJson", R"({"children": [)", "LoadScene('Broken'): scenes/Broken: malformed JSON"},
    {"UnknownComponentType", R"({"children": [{"components": [{"type": "Nope"}]}]})",
     "LoadScene('Broken'): scenes/Broken: /children/0/components/0: unknown component type 'Nope'"},
    {"ComponentsOnTheRoot", R"({"components": [{"type": "Probe"}], "children": []})",
     "LoadScene('Broken'): scenes/Broken: /components: a scene's root holds only"},
};
// clang-format on

class SceneLoadOfABrokenScene : public SceneFixture, public ::testing::WithParamInterface<BrokenSceneCase> {
protected:
    // Makes Level the current scene and then empties both logs, so that any entry found later
    // comes from the broken load.
    void SetUp() override {
        SceneFixture::SetUp();
        if (GetParam().sceneText != nullptr) {
            RegisterScene("Broken", GetParam().sceneText);
        }
        ASSERT_TRUE(SceneLoader::LoadScene("Level").has_value());
        StepFrame();  // Board's Start, so that only the broken load could add calls.
        events_.clear();
        gProbeCalls.clear();
    }
    // Empty logs matter as much as the names: they show that Board was not torn down and rebuilt,
    // which would leave the same roots behind.
    void ExpectLevelIntact() {
        EXPECT_EQ(SceneLoader::ActiveSceneName(), "Level");
        EXPECT_THAT(RootNames(World::Get().ActiveScene()), ElementsAre("Board", "Sky"));
        EXPECT_TRUE(gProbeCalls.empty());
        EXPECT_TRUE(events_.empty());
    }
};

TEST_P(SceneLoadOfABrokenScene, FailsAtOnceAndKeepsTheCurrentScene) {
    LogCapture log;
    Result<void> loaded = SceneLoader::LoadScene("Broken");
    ASSERT_FALSE(loaded.has_value());
    EXPECT_THAT(loaded.error().message, HasSubstr(GetParam().expected));
    // The failure is both returned and logged, and logged just once.
    EXPECT_EQ(log.Count("LoadScene('Broken')"), 1);
    ExpectLevelIntact();
}

TEST_P(SceneLoadOfABrokenScene, CompletesAsynchronouslyWithTheErrorAndKeepsTheCurrentScene) {
    LogCapture log;
    std::shared_ptr<AsyncOperation> op = SceneLoader::LoadSceneAsync("Broken");
    int completions = 0;
    Connection done = op->onCompleted.Subscribe([&](const AsyncOperation&) { ++completions; });
    // One frame is enough here, where a good load takes two: the error ends the operation at its
    // first step, before any swap.
    StepFrame();

    EXPECT_TRUE(op->IsDone());
    EXPECT_TRUE(op->HasError());
    EXPECT_THAT(op->Error().message, HasSubstr(GetParam().expected));
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(log.Count("LoadScene('Broken')"), 1);
    // A failed load must also leave the queue, or it would hold up those behind it.
    EXPECT_FALSE(SceneLoader::IsLoading());
    ExpectLevelIntact();
}
INSTANTIATE_TEST_SUITE_P(Scenes, SceneLoadOfABrokenScene, ::testing::ValuesIn(kBrokenScenes),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike the broken scenes above, this fault shows only while the objects are being built, when
// Menu is already gone. The half-built scene is dropped whole, including the valid Fine. The path
// counts children from zero, so Bad is /children/1.
TEST_F(SceneLoadByName, WithARefusedFieldLeavesTheNewSceneEmptyAndSaysSo) {
    RegisterScene("Refused", R"({"children": [{"name": "Fine"},
        {"name": "Bad", "components": [{"type": "Probe", "speed": "fast"}]}]})");
    BuildMenu();
    LogCapture log;
    Result<void> loaded = SceneLoader::LoadScene("Refused");
    ASSERT_FALSE(loaded.has_value());
    EXPECT_THAT(loaded.error().message, HasSubstr("scenes/Refused: /children/1/components/0: Probe: speed"));
    EXPECT_THAT(loaded.error().message, HasSubstr("left empty"));
    StepFrame();
    EXPECT_TRUE(World::Get().ActiveScene()->GetRootGameObjects().empty());
    EXPECT_EQ(World::Get().ObjectCount(), 1u);  // Only Keeper.
    EXPECT_TRUE(events_.empty());
}

using SceneLoadAsync = SceneFixture;

TEST_F(SceneLoadAsync, ReadsInOneFrameAndSwapsTheSceneInTheNext) {
    BuildMenu();
    std::shared_ptr<AsyncOperation> op = SceneLoader::LoadSceneAsync("Level");
    // Writes to the same log as the fixture's handler, so the order of the two notifications can
    // be checked: the scene is announced first, then the operation completes.
    Connection done = op->onCompleted.Subscribe(
        [&](const AsyncOperation& completed) { events_.push_back("completed " + completed.SceneName()); });
    EXPECT_EQ(op->Progress(), 0.0f);
    EXPECT_TRUE(SceneLoader::IsLoading());

    StepFrame();
    EXPECT_EQ(op->Progress(), 0.5f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_NE(GameObject::Find("Menu"), nullptr);
    EXPECT_EQ(GameObject::Find("Board"), nullptr);

    // Drops Menu's earlier Awake, OnEnable and Start, leaving only the calls made by the swap.
    gProbeCalls.clear();
    StepFrame();
    EXPECT_EQ(op->Progress(), 1.0f);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FALSE(op->HasError());
    EXPECT_EQ(GameObject::Find("Menu"), nullptr);
    EXPECT_NE(GameObject::Find("Keeper"), nullptr);
    EXPECT_NE(GameObject::Find("Board"), nullptr);
    EXPECT_THAT(events_, ElementsAre("loaded Level", "completed Level"));
    EXPECT_THAT(gProbeCalls, ElementsAre("menu.OnDisable", "menu.OnDestroy", "board.Load", "board.Awake",
                                         "board.OnEnable"));

    StepFrame();
    EXPECT_EQ(gProbeCalls.back(), "board.Start");
    EXPECT_THAT(events_, ElementsAre("loaded Level", "completed Level"));  // Once only.
}

// Each load takes two frames, even Shop, which comes from a builder and has no text to read, so
// the pair needs four.
TEST_F(SceneLoadAsync, RunsQueuedLoadsOneAfterAnother) {
    SceneLoader::RegisterBuilder("Shop", [] { GameObject::Create("Counter"); });
    std::shared_ptr<AsyncOperation> level = SceneLoader::LoadSceneAsync("Level");
    std::shared_ptr<AsyncOperation> shop = SceneLoader::LoadSceneAsync("Shop");

    StepFrame();
    StepFrame();
    EXPECT_TRUE(level->IsDone());
    // The second load does not begin in the frame that finishes the first; had it done so, its
    // progress would already be above zero.
    EXPECT_EQ(shop->Progress(), 0.0f);
    EXPECT_EQ(SceneLoader::ActiveSceneName(), "Level");

    StepFrame();
    StepFrame();
    EXPECT_TRUE(shop->IsDone());
    EXPECT_EQ(SceneLoader::ActiveSceneName(), "Shop");
    EXPECT_THAT(RootNames(World::Get().ActiveScene()), ElementsAre("Counter"));
    EXPECT_THAT(events_, ElementsAre("loaded Level", "loaded Shop"));
}

}  // namespace
}  // namespace eng
