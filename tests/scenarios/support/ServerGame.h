// ServerGame: the game played run by run against the real local server, as a player meets it:
// each run is a fresh game process on the same device store, started up to the loading window,
// and a first run can make a certified player at a level of the test's choice. The derived
// fixture starts the server (server_), points the settings at it and picks the device; the
// helpers tap what a player taps and find the menu and the windows that are open.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/ProcessReset.h"
#include "engine/net/HttpClient.h"
#include "engine/ui/RectTransform.h"
#include "game/battlefront/MainUI.h"
#include "game/platform/AndroidHost.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/StartupComponents.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/scenarios/support/GameProcess.h"
#include "tests/scenarios/support/NewPlayer.h"
#include "tests/scenarios/support/RecordingHost.h"
#include "tests/support/StepUntilReal.h"
#include "tests/support/TempDir.h"

namespace game::test {

class ServerGame : public ::testing::Test {
protected:
    explicit ServerGame(const char* tempName) : temp_(tempName) {}

    void TearDown() override {
        StopGame();
        eng::ProcessReset::All();
        server_.reset();
    }

    // The next runs are on this device: its own data folder, so its own device id and player.
    void UsePlayer(const std::string& device) {
        gameDir_ = dataDir_ / device;
        std::filesystem::create_directories(gameDir_);
        eng::Settings::Set("dataDir", gameDir_.string());
    }

    // What each run installs once its process is up, before the start-up scene is built (a
    // platform, an observer): each run starts from a fresh process.
    virtual void InstallForRun() {}

    // One run of the game process at the wall-clock time wallMs, up to the loading window.
    void StartGame(int64_t wallMs = eng::HeadlessDef{}.wallUtcMs) {
        ASSERT_NO_FATAL_FAILURE(BeginGameProcess(app_, gameDir_ / "prefs.db", wallMs));
        RegisterStartupComponents();
        InstallForRun();
        AndroidHost::SetCurrent(std::make_unique<RecordingHost>(&hostCalls_));
        ASSERT_NO_FATAL_FAILURE(OpenLoadingWindow(*app_));
    }
    void StopGame() {
        if (!app_) {
            return;
        }
        eng::HttpClient::Get().Reset();
        EndGameProcess(app_);
    }
    // The first run: a new player logs in from the loading window, passes the identity check and
    // reaches `stage` on the server; then `more` runs (more requests of that run) and the game
    // stops. The host calls of the run are forgotten.
    void MakePlayer(int stage, const std::function<void()>& more = {}) {
        ASSERT_NO_FATAL_FAILURE(StartGame());
        ASSERT_NO_FATAL_FAILURE(LogInNewPlayer(
            *app_, [this] { return server_->Stderr(); }, identity_.first, identity_.second));
        HttpAdapter::instance().StageUpdate(stage);
        ASSERT_TRUE(StepUntil([] { return HttpAdapter::PendingStage() == 0; })) << server_->Stderr();
        if (more) {
            ASSERT_NO_FATAL_FAILURE(more());
        }
        StopGame();
        hostCalls_.clear();
    }

    // Frames until the condition holds; the network is real, so the bound is real time.
    bool StepUntil(const std::function<bool()>& condition, double maxRealSec = 60) {
        return eng::test::StepUntilReal(*app_, condition, maxRealSec);
    }
    // A tap on a control the player sees.
    void Tap(const eng::Component* control) {
        ASSERT_NE(control, nullptr);
        ASSERT_TRUE(control->GetGameObject()->ActiveInHierarchy()) << control->GetGameObject()->Name();
        app_->Tap(control->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    }
    static MainUI* Menu() {
        return dynamic_cast<MainUI*>(UIManager::instance()->GetShowInstance(eUIType::MainUI));
    }
    // The window of that type that is open now, or null.
    template <typename T>
    static T* Window(eUIType type) {
        return dynamic_cast<T*>(UIManager::instance()->GetShowInstance(type));
    }

    eng::test::TempDir temp_;
    const std::filesystem::path dataDir_{temp_.Path()};
    std::filesystem::path gameDir_ = dataDir_ / "game";
    std::pair<std::string, std::string> identity_{kNewPlayerName, kNewPlayerNumber};  // Name, number.
    std::unique_ptr<srv::test::ServerProcess> server_;
    std::unique_ptr<eng::Headless> app_;
    std::vector<std::string> hostCalls_;
};

}  // namespace game::test
