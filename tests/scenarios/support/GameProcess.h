// One run of the whole game process inside a test: what the process has set up before start-up
// builds its first scene, and what a test must undo afterwards so that the next run (or test)
// starts from a clean process. The caller sets the settings first and keeps the Headless app, its
// data folder and whatever it subscribed to.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/audio/Audio.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/gamedata/Configs.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/startup/StartUp.h"

namespace game::test {

// A new frame loop with silent audio, the device store at prefsFile, the configuration loaded
// and the process-wide state but the settings fresh (the Headless resets it). The fake wall clock
// starts at wallUtcMs: a test restarts the game hours or days later by passing a later time for
// the same store. Records a fatal failure when something cannot load.
inline void BeginGameProcess(std::unique_ptr<eng::Headless>& app, const std::filesystem::path& prefsFile,
                             int64_t wallUtcMs = eng::HeadlessDef{}.wallUtcMs) {
    app = std::make_unique<eng::Headless>(eng::HeadlessDef{.wallUtcMs = wallUtcMs});
    eng::Audio::Init(true);
    ASSERT_TRUE(eng::PlayerPrefs::Open(prefsFile.string()));
    eng::RegisterEngineComponents();
    ASSERT_TRUE(eng::PhysicsWorld::Get().LoadLayerSettings());
    Configs::Update();
    ASSERT_TRUE(Configs::LoadAll());
}

// Builds the start-up scene, as the game's own start does, and steps until the loading window
// stands on screen and has drawn for a tenth of a second. Records a fatal failure otherwise.
inline void OpenLoadingWindow(eng::Headless& app) {
    auto built = BuildStartupScene();
    ASSERT_TRUE(built.has_value()) << (built ? "" : built.error().message);
    ASSERT_TRUE(app.StepUntil([] { return LoadingUI::Current() != nullptr; }, 30));
    app.StepSeconds(0.1f);
}

// Ends the run: the app and its scenes first (the Headless resets the process state but the
// settings, which a restarted game keeps), then the store and the sound. A test's TearDown ends
// with eng::ProcessReset::All(), which drops the settings too.
inline void EndGameProcess(std::unique_ptr<eng::Headless>& app) {
    app.reset();
    eng::PlayerPrefs::Close();
    eng::Audio::Close();
}

}  // namespace game::test
