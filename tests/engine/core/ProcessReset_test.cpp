// Tests for ProcessReset: the order resets run in, that one entry runs once, and that the engine's
// own process-wide state (settings, input, typed text, the UI press, objects, scene builders) is
// fresh after a reset, with Headless keeping only the settings.
#include "engine/core/ProcessReset.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/input/TextInput.h"
#include "engine/resources/SceneLoader.h"

namespace eng {
namespace {

// Entries of this test, registered like any other; they only write down that they ran, and only
// while a test listens, so the other tests' resets are not disturbed.
std::vector<std::string>* gRan = nullptr;

void Note(const char* name) {
    if (gRan != nullptr) {
        gRan->push_back(name);
    }
}

const ProcessReset::Entry kLate{"test.settings", ResetStage::Settings, [] { Note("settings"); }};
const ProcessReset::Entry kObjects{"test.objects", ResetStage::Objects, [] { Note("objects"); }};
const ProcessReset::Entry kScreens{"test.screens", ResetStage::Screens, [] { Note("screens"); }};
const ProcessReset::Entry kTwice{"test.twice", ResetStage::Engine, [] { Note("twice"); }};
const ProcessReset::Entry kTwiceAgain{"test.twice", ResetStage::Engine, [] { Note("twice again"); }};

class ProcessResetOrder : public ::testing::Test {
protected:
    void SetUp() override { gRan = &ran_; }
    void TearDown() override { gRan = nullptr; }
    std::vector<std::string> ran_;
};

TEST_F(ProcessResetOrder, RunsScreensThenObjectsThenTheRestAndSettingsLast) {
    ProcessReset::All();
    EXPECT_THAT(ran_, ::testing::ElementsAre("screens", "objects", "twice", "settings"));
}

TEST_F(ProcessResetOrder, AllButSettingsLeavesOutOnlyTheSettingsStage) {
    ProcessReset::AllButSettings();
    EXPECT_THAT(ran_, ::testing::ElementsAre("screens", "objects", "twice"));
}

TEST_F(ProcessResetOrder, ASecondEntryOfANameIsIgnored) {
    ProcessReset::All();
    EXPECT_EQ(std::count(ran_.begin(), ran_.end(), "twice"), 1);
    EXPECT_EQ(std::count(ran_.begin(), ran_.end(), "twice again"), 0);
    const std::vector<std::string> names = ProcessReset::Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "test.twice"), 1);
}

// Every engine piece of state is registered, in the order that keeps a reset safe: scene loads
// and objects before the services their OnDestroy may call, settings last.
TEST(ProcessResetOfTheEngine, RegistersEachEngineSingletonInStageOrder) {
    const std::vector<std::string> names = ProcessReset::Names();
    std::vector<std::string> engine;
    for (const char* name : {"SceneLoader", "World", "Device", "EventSystem", "Haptics", "HttpClient",
                             "Input", "SntpClient", "TextInput", "Settings"}) {
        if (std::find(names.begin(), names.end(), name) != names.end()) {
            engine.push_back(name);
        }
    }
    EXPECT_THAT(engine, ::testing::ElementsAre("SceneLoader", "World", "Device", "EventSystem", "Haptics",
                                               "HttpClient", "Input", "SntpClient", "TextInput", "Settings"));
}

TEST(ProcessResetOfTheEngine, LeavesAFreshProcess) {
    Settings::Set("processResetTest", "set");
    TextInput::Start();
    TextInput::QueueText("你好");
    Input::QueuePointer({PointerEvent::Type::Down, {10, 10}, 0});
    SceneLoader::RegisterBuilder("processResetTest", [] {});
    GameObject::Create("left behind");
    ASSERT_EQ(World::Get().ObjectCount(), 1u);

    ProcessReset::All();

    EXPECT_EQ(Settings::GetString("processResetTest", "fresh"), "fresh");
    EXPECT_FALSE(TextInput::IsActive());
    TextInput::BeginFrame();
    EXPECT_EQ(TextInput::FrameText(), "");
    Input::BeginFrame();
    EXPECT_FALSE(Input::GetMouseButtonDown(0));
    EXPECT_EQ(World::Get().ObjectCount(), 0u);
    LogCapture quiet;
    EXPECT_FALSE(SceneLoader::LoadScene("processResetTest").has_value()) << "the builder is gone";
}

// A run of the game ends with everything but the settings fresh: a test restarting the game
// keeps its data folder, and the next run never sees the last one's typed text or objects.
TEST(ProcessResetOfTheEngine, AHeadlessRunKeepsTheSettingsAndResetsTheRest) {
    Settings::Set("processResetTest", "kept");
    {
        Headless app;
        TextInput::Start();
        GameObject::Create("from the run");
    }
    EXPECT_FALSE(TextInput::IsActive());
    EXPECT_EQ(World::Get().ObjectCount(), 0u);
    EXPECT_EQ(Settings::GetString("processResetTest"), "kept");
    ProcessReset::All();
    EXPECT_EQ(Settings::GetString("processResetTest"), "");
}

}  // namespace
}  // namespace eng
