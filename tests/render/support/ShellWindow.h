// ShellWindow: the hidden phone screen for shots of the game's windows outside a level (the menu,
// its side windows, the cash and sign-in windows, the toy room): a frame loop at phone size, the
// store in memory, silent audio, the engine's and the game's components, the shipped tables, an
// empty server record, and a server address where nothing listens, so a window's requests fail
// without reaching anyone. A screen that does not open fails the test, as in BattleWindow.h.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/ProcessReset.h"
#include "engine/render/Camera.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/battlefront/BattleComponents.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "tests/render/support/Pixels.h"
#include "tests/support/PhoneScreen.h"

namespace game::test {

class ShellWindow : public ::testing::Test {
protected:
    // The frame loop has reset the process as a fresh one has it; TearDown drops the settings too.
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
        eng::RegisterEngineComponents();
        RegisterBattleComponents();  // With the windows of the shell, the cash and the features.
        Configs::Update();
        eng::Settings::Set("serverBaseUrl", "https://127.0.0.1:9/");
        PlayerData::serverData() = protocol::RedPacketServerData{};
        screen_ = eng::test::OpenPhoneScreen();
        ASSERT_TRUE(screen_.Ready()) << screen_.error;
    }
    void TearDown() override {
        eng::ProcessReset::All();
        eng::PlayerPrefs::Close();
        screen_ = {};
    }

    eng::CapturedImage Shoot(const std::string& name) { return screen_.Shoot(name); }

    // The scene's camera, clearing to the colour the window is seen over.
    static eng::Camera* AddMainCamera(const char* background) {
        eng::Camera* cam = eng::GameObject::Create("Main Camera")->AddComponent<eng::Camera>();
        cam->backgroundColor = eng::test::Hex(background);
        return cam;
    }

    eng::Headless app_;
    eng::test::PhoneScreen screen_;
};

}  // namespace game::test
