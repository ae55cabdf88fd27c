// The login road headless against the real brightlake-server, as a new player walks it: the
// agreement, WeChat through the desktop host, the identity check (a wrong check digit refused on
// the spot with nothing sent, then a valid number), the first scene; then a restart that logs the
// same player in by itself. The run's log never holds the identity number or the name.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/net/HttpClient.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/SceneLoader.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/AnalyticsSDK.h"
#include "game/platform/AndroidHost.h"
#include "game/platform/SDKManager.h"
#include "game/server/CertificateUI.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/EventCenter.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/StartUp.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/scenarios/support/GameProcess.h"
#include "tests/scenarios/support/RecordingHost.h"
#include "tests/support/StepUntilReal.h"
#include "tests/support/TempDir.h"

namespace game {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kName = "王 小明";
constexpr const char* kWrongNumber = "110105199003070052";  // Remainder 2 needs "x".
constexpr const char* kNumber = "11010519900307005X";

using game::test::RecordingHost;

class LoginFlow : public ::testing::Test {
protected:
    void SetUp() override {
        auto server = srv::test::ServerProcess::Start({.dataDir = (dataDir_ / "server").string()});
        ASSERT_TRUE(server.has_value()) << server.error().message;
        server_ = std::move(*server);
        eng::Settings::Set("dataDir", (dataDir_ / "game").string());
        eng::Settings::Set("serverBaseUrl", server_->Url("/"));
        eng::Settings::Set("caFile", server_->CaFile());
        eng::Log::OpenFile((dataDir_ / "game.log").string());
        StartGame();
    }
    void TearDown() override {
        StopGame();
        eng::Log::CloseFile();
        eng::ProcessReset::All();
        server_.reset();
    }

    // One run of the game process, up to the loading window on screen.
    void StartGame() {
        std::filesystem::create_directories(dataDir_ / "game");
        ASSERT_NO_FATAL_FAILURE(game::test::BeginGameProcess(app_, dataDir_ / "game" / "prefs.db"));
        hostCalls_.clear();
        AndroidHost::SetCurrent(std::make_unique<RecordingHost>(&hostCalls_));
        toasts_ =
            EventCenter::ShowMessage.Subscribe([this](const std::string& m) { toasts_seen_.push_back(m); });
        eng::HttpClient::Get().SetSendObserver([this](const eng::HttpRequest& r) { sent_.push_back(r.url); });
        ASSERT_NO_FATAL_FAILURE(game::test::OpenLoadingWindow(*app_));
    }
    void StopGame() {
        toasts_.Disconnect();
        game::test::EndGameProcess(app_);
    }

    bool StepUntil(const std::function<bool()>& condition, double maxRealSec = 60) {
        return eng::test::StepUntilReal(*app_, condition, maxRealSec);
    }
    static eng::GameObject* At(eng::Component* root, const char* path) {
        eng::Transform* t = root->GetTransform()->Find(path);
        return t != nullptr ? t->GetGameObject() : nullptr;
    }
    // Taps the screen where the player sees the control.
    void Tap(eng::Component* root, const char* path) {
        eng::GameObject* o = At(root, path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->ActiveInHierarchy()) << path;
        app_->Tap(o->GetComponent<eng::RectTransform>()->ScreenCenter());
    }
    CertificateUI* CertificateWindow() const {
        return dynamic_cast<CertificateUI*>(UIManager::instance()->GetShowInstance(eUIType::CertificateUI));
    }
    int Sent(const std::string& part) const {
        int n = 0;
        for (const std::string& url : sent_) {
            n += url.find(part) != std::string::npos ? 1 : 0;
        }
        return n;
    }
    std::string LogFileText() const {
        std::ifstream in(dataDir_ / "game.log", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    eng::test::TempDir temp_{"brightlake-login"};
    const std::filesystem::path dataDir_{temp_.Path()};
    std::unique_ptr<srv::test::ServerProcess> server_;
    std::unique_ptr<eng::Headless> app_;
    eng::LogCapture log_;
    std::vector<std::string> hostCalls_, toasts_seen_, sent_;
    eng::Connection toasts_;
};

TEST_F(LoginFlow, ANewPlayerIsCheckedOnceAndReturnsByThemselvesAsTheSamePlayer) {
    // The agreement first: a tap without it shows the hint and the pop-up, whose OK logs in.
    LoadingUI* loading = LoadingUI::Current();
    ASSERT_NE(loading, nullptr);
    Tap(loading, "loginButton");
    EXPECT_THAT(toasts_seen_, ElementsAre("请勾选用户协议与隐私政策"));
    UIBase* popup = UIManager::instance()->GetShowInstance(eUIType::CertificatePopupUI);
    ASSERT_NE(popup, nullptr);
    app_->StepSeconds(0.5f);
    Tap(popup, "panel/buttonOK");
    EXPECT_TRUE(PlayerData::Agree());

    // WeChat (the desktop's stand-in) answers; the new record is not certificated: the check opens.
    ASSERT_TRUE(StepUntil([&] { return CertificateWindow() != nullptr; })) << server_->Stderr();
    EXPECT_THAT(hostCalls_, ElementsAre("weiLogin"));
    const std::string id = PlayerData::Unicode();
    ASSERT_FALSE(id.empty());
    EXPECT_FALSE(PlayerData::serverData()->certificated);
    app_->StepSeconds(0.5f);  // The pop-in.
    CertificateUI* check = CertificateWindow();

    // A wrong check digit: the toast, and nothing goes to the server.
    int checksBefore = Sent("&type=10");
    check->Inputname.Get()->SetText(kName);
    check->inputidNo.Get()->SetText(kWrongNumber);
    toasts_seen_.clear();
    Tap(check, "panel/SubmitButton");
    app_->StepFrames(2);
    EXPECT_THAT(toasts_seen_, ElementsAre("身份证号码无效"));
    EXPECT_EQ(Sent("&type=10"), checksBefore);
    EXPECT_EQ(CertificateWindow(), check);

    // The right number: certified, the window goes and the first scene loads.
    check->inputidNo.Get()->SetText(kNumber);
    Tap(check, "panel/SubmitButton");
    ASSERT_TRUE(StepUntil([&] { return CertificateWindow() == nullptr; })) << server_->Stderr();
    EXPECT_EQ(Sent("&type=10"), checksBefore + 1);
    EXPECT_THAT(toasts_seen_, Contains("认证成功！"));
    EXPECT_TRUE(PlayerData::serverData()->certificated);
    EXPECT_THAT(hostCalls_, ElementsAre("weiLogin", "LogAction"));
    ASSERT_TRUE(StepUntil([] { return eng::SceneLoader::ActiveSceneName() == "battle"; }));
    app_->StepSeconds(6.0f);
    EXPECT_EQ(eng::SceneLoader::ActiveSceneName(), "battle") << "stage 1: the tutorial level";
    // The level's screen takes the loading window down as it opens (in "main", the menu does).
    ASSERT_TRUE(StepUntil([] { return LoadingUI::Current() == nullptr; }))
        << "the loading window is gone once the first scene shows";

    // A restart: the stored id logs the same player in with no tap and no WeChat; no second check.
    StopGame();
    sent_.clear();
    StartGame();
    ASSERT_TRUE(StepUntil([] { return PlayerData::serverData().has_value(); })) << server_->Stderr();
    EXPECT_EQ(PlayerData::Unicode(), id);
    EXPECT_EQ(PlayerData::serverData()->_id, id);
    EXPECT_TRUE(PlayerData::serverData()->certificated);
    ASSERT_TRUE(StepUntil([] { return eng::SceneLoader::ActiveSceneName() == "battle"; }));
    EXPECT_THAT(hostCalls_, Not(Contains("weiLogin")));
    EXPECT_EQ(CertificateWindow(), nullptr);
    EXPECT_EQ(Sent("&type=11"), 0);
    int logins = 0;
    for (const std::string& url : sent_) {
        logins += url.ends_with("&type=1") ? 1 : 0;
    }
    EXPECT_EQ(logins, 1);

    // Neither the number nor the name reached the log, in any spelling; the id only shortened.
    std::string file = LogFileText();
    ASSERT_FALSE(file.empty());
    for (const std::string& secret : {std::string("11010519900307005"), std::string(kWrongNumber),
                                      std::string("王"), std::string("%E7%8E%8B"), id}) {
        EXPECT_THAT(file, Not(HasSubstr(secret))) << secret;
        for (const std::string& line : log_.Lines()) {
            EXPECT_THAT(line, Not(HasSubstr(secret))) << secret;
        }
    }
    EXPECT_THAT(file, HasSubstr(id.substr(0, 6) + "…"));
}

}  // namespace
}  // namespace game
