// One run of the whole game process inside a test: what the process has set up before start-up
// builds its first scene, and what a test must undo afterwards so that the next run (or test)
// starts from a clean process. The caller keeps the Headless app, its data folder and whatever
// it subscribed to.
#pragma once

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/audio/Audio.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/SceneLoader.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/AnalyticsSDK.h"
#include "game/platform/AndroidHost.h"
#include "game/platform/SDKManager.h"
#include "game/shell/EventCenter.h"
#include "game/shell/startup/SceneManager.h"

namespace game::test {

// A new frame loop with silent audio, the device store at prefsFile, the configuration loaded
// and the game's process-wide state fresh. Records a fatal failure when something cannot load.
inline void BeginGameProcess(std::unique_ptr<eng::Headless>& app, const std::filesystem::path& prefsFile) {
    app = std::make_unique<eng::Headless>();
    eng::Audio::Init(true);
    ASSERT_TRUE(eng::PlayerPrefs::Open(prefsFile.string()));
    eng::RegisterEngineComponents();
    ASSERT_TRUE(eng::PhysicsWorld::Get().LoadLayerSettings());
    Configs::Update();
    ASSERT_TRUE(Configs::LoadAll());
    PlayerData::ResetProcessState();
    ItemsManager::Unload();
    SDKManager::ResetProcessState();
    AnalyticsSDK::ResetProcessState();
    GlobalData::ResetProcessState();
    SceneManager::ResetProcessState();
}

// Ends the run: the app and its scenes first, then the state they leave in the process.
inline void EndGameProcess(std::unique_ptr<eng::Headless>& app) {
    app.reset();
    eng::SceneLoader::Reset();
    EventCenter::ClearAll();
    AndroidHost::SetCurrent(nullptr);
    SceneManager::ResetProcessState();
    SDKManager::ResetProcessState();
    PlayerData::ResetProcessState();
    ItemsManager::Unload();
    eng::PlayerPrefs::Close();
    eng::Audio::Close();
}

}  // namespace game::test
