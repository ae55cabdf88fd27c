// ServerLinkFixture: one run of the game's server link for a test: a fresh data folder and device
// store, the headless frame loop with its fake clocks, and helpers that step frames until the
// network has answered. The real brightlake-server, when a suite needs one, is started once per
// suite (LocalGameServer). Header-only.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"
#include "engine/net/HttpClient.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/AnalyticsSDK.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/server/LoadImageManager.h"
#include "game/shell/EventCenter.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/support/StepUntilReal.h"
#include "tests/support/TempDir.h"

namespace game::test {

// The real server on a loopback port with its own CA, shared by the tests of one suite.
class LocalGameServer {
public:
    static srv::test::ServerProcess* Start() {
        if (!server_) {
            dir_ = std::make_unique<eng::test::TempDir>("brightlake-link-server");
            auto started = srv::test::ServerProcess::Start({.dataDir = dir_->Path()});
            if (!started) {
                ADD_FAILURE() << started.error().message;
                return nullptr;
            }
            server_ = std::move(*started);
        }
        return server_.get();
    }
    static void Stop() {
        server_.reset();
        dir_.reset();
    }
    static std::string BaseUrl() { return server_ ? server_->Url("/") : ""; }
    // Where the server keeps its files; it writes its default rules there as rules.json.
    static std::string DataDir() { return dir_ ? dir_->Path() : ""; }
    static std::string CaFile() { return server_ ? server_->CaFile() : ""; }

private:
    static inline std::unique_ptr<eng::test::TempDir> dir_;
    static inline std::unique_ptr<srv::test::ServerProcess> server_;
};

class ServerLinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Settings::Set("dataDir", dir_.Path());
        eng::Settings::Set("serverBaseUrl", "https://127.0.0.1:9/");
        StartRun();
    }
    void TearDown() override {
        StopRun();
        eng::ProcessReset::All();
    }

    // One run of the game: the frame loop (which starts from a fresh process but for the settings),
    // the device store.
    void StartRun() {
        app_ = std::make_unique<eng::Headless>();
        ASSERT_TRUE(eng::PlayerPrefs::Open(dir_.File("prefs.db")));
    }
    // The end of a run leaves the process as fresh, but for the settings a restart reads again.
    void StopRun() {
        app_.reset();
        eng::PlayerPrefs::Close();
    }

    void UseLocalServer(bool trustItsCa = true) {
        ASSERT_NE(LocalGameServer::Start(), nullptr);
        eng::Settings::Set("serverBaseUrl", LocalGameServer::BaseUrl());
        eng::Settings::Set("caFile", trustItsCa ? LocalGameServer::CaFile() : "");
    }

    // Steps frames until the condition holds. Frames are fake time; the network is real, so the
    // bound is real seconds and each frame first lets the sockets move.
    bool StepUntil(const std::function<bool()>& condition, double maxRealSec = 60) {
        return eng::test::StepUntilReal(*app_, condition, maxRealSec);
    }
    // Steps until nothing is in flight and no retry waits (a retry waits in a real-time tween).
    void StepUntilQuiet(float extraSec = 1.0f) {
        StepUntil([] { return eng::HttpClient::Get().InFlight() == 0; });
        app_->StepSeconds(extraSec);
        StepUntil([] { return eng::HttpClient::Get().InFlight() == 0; });
    }

    eng::test::TempDir dir_{"brightlake-link"};
    std::unique_ptr<eng::Headless> app_;
};

}  // namespace game::test
