// The start-up flow headless, as a player meets it: the loading window with its agreement box, a
// login tap without the agreement (the hint and the privacy pop-up, whose OK stores the agreement
// and starts the WeChat login), a returning player whose server cannot be reached (login rounds
// that back off and never stall a frame), and a new player's whole way in against the real local
// server, with the progress texts the bar shows while the first scene loads. Also: the agreement
// links open our own privacy page (or are hidden when its address is cleared), and the analytics
// clock is calibrated against the time server of the settings (a fake one on loopback).
#include "game/shell/startup/StartUp.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Clock.h"
#include "engine/app/Device.h"
#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/app/Time.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/World.h"
#include "engine/net/HttpClient.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/SceneLoader.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/AnalyticsSDK.h"
#include "game/platform/AndroidHost.h"
#include "game/platform/SDKManager.h"
#include "game/shell/EventCenter.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/CertificatePopupUI.h"
#include "game/shell/startup/LoadingController.h"
#include "game/shell/startup/SceneManager.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/engine/support/FakeSntpServer.h"
#include "tests/scenarios/support/GameProcess.h"
#include "tests/scenarios/support/RecordingHost.h"
#include "tests/support/OpenerScript.h"
#include "tests/support/TempDir.h"

namespace game {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;

using game::test::RecordingHost;

class StartupScenario : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Settings::Set("dataDir", dataDir_.string());
        eng::Settings::Set("serverBaseUrl", "https://127.0.0.1:9/");  // Nothing listens there.
        ASSERT_NO_FATAL_FAILURE(game::test::BeginGameProcess(app_, dataDir_ / "prefs.db"));
        messages_ =
            EventCenter::ShowMessage.Subscribe([this](const std::string& m) { messages_seen_.push_back(m); });
    }
    void TearDown() override {
        messages_.Disconnect();
        game::test::EndGameProcess(app_);
        eng::ProcessReset::All();
    }

    void UseHost(bool answer) {
        AndroidHost::SetCurrent(std::make_unique<RecordingHost>(&hostCalls_, answer));
    }

    // The game's own way in, up to the loading window standing on screen.
    LoadingUI* Start() {
        EXPECT_NO_FATAL_FAILURE(game::test::OpenLoadingWindow(*app_));
        return LoadingUI::Current();
    }

    // Steps fake frames until the condition holds; the network is real, so the bound is real time.
    bool StepUntil(const std::function<bool()>& condition, double maxRealSec = 60) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxRealSec);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            eng::HttpClient::Get().WaitForActivity(2);
            StepFrame();
        }
        return true;
    }
    // One frame, timed: the longest frame of a test tells whether anything blocked the loop.
    void StepFrame() {
        auto t0 = std::chrono::steady_clock::now();
        app_->StepFrames(1);
        longestFrameSec_ = std::max(
            longestFrameSec_, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }

    static eng::GameObject* At(eng::Component* root, const char* path) {
        eng::Transform* t = root->GetTransform()->Find(path);
        return t != nullptr ? t->GetGameObject() : nullptr;
    }
    static bool Shown(eng::Component* root, const char* path) {
        eng::GameObject* o = At(root, path);
        return o != nullptr && o->ActiveInHierarchy();
    }
    void Tap(eng::Component* root, const char* path) {
        eng::GameObject* o = At(root, path);
        ASSERT_NE(o, nullptr) << path;
        ASSERT_TRUE(o->ActiveInHierarchy()) << path;
        app_->Tap(o->GetComponent<eng::RectTransform>()->ScreenCenter());
    }

    eng::test::TempDir temp_{"brightlake-startup"};
    const std::filesystem::path dataDir_{temp_.Path()};
    std::unique_ptr<eng::Headless> app_;
    eng::LogCapture log_;
    std::vector<std::string> hostCalls_;
    std::vector<std::string> messages_seen_;
    eng::Connection messages_;
    double longestFrameSec_ = 0;
};

TEST_F(StartupScenario, WithoutTheAgreementALoginTapShowsTheHintAndThePrivacyPopUpWhoseOkLogsIn) {
    UseHost(/*answer=*/false);
    LoadingUI* loading = Start();
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(Shown(loading, "agreement/toggle"));
    EXPECT_FALSE(loading->toggle->IsOn());
    EXPECT_TRUE(Shown(loading, "loginButton/wechat"));
    EXPECT_FALSE(Shown(loading, "progressGo")) << "the bar waits for the login";
    EXPECT_FALSE(Shown(loading, "loadingObj"));

    Tap(loading, "loginButton");
    EXPECT_THAT(messages_seen_, ElementsAre("请勾选用户协议与隐私政策"));
    UIBase* popup = UIManager::instance()->GetShowInstance(eUIType::CertificatePopupUI);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(PlayerData::Agree());
    EXPECT_TRUE(hostCalls_.empty()) << "nothing is asked of WeChat without the agreement";
    EXPECT_FALSE(loading->LoginRunning());

    app_->StepSeconds(0.5f);  // The pop-in.
    Tap(popup, "panel/buttonOK");
    EXPECT_TRUE(PlayerData::Agree());
    EXPECT_EQ(eng::PlayerPrefs::GetInt("Agree", 0), 1) << "stored at once";
    EXPECT_THAT(hostCalls_, ElementsAre("weiLogin"));
    EXPECT_TRUE(log_.Contains("开始登录"));
    app_->StepSeconds(1.0f);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::CertificatePopupUI), nullptr) << "closed";
    EXPECT_TRUE(loading->toggle->IsOn()) << "the window's box follows the stored agreement";
    EXPECT_TRUE(Shown(loading, "loadingObj"));

    // WeChat answers, but the server cannot be reached: the player is told and taps again later;
    // nothing asks WeChat again on its own.
    LoadingUI::DoWeiXinLogin("dev:0123456789abcdef0123456789abcdef");
    ASSERT_TRUE(StepUntil([&] { return !loading->LoginRunning(); }));
    EXPECT_THAT(messages_seen_, Contains("登录失败，请重试"));
    EXPECT_TRUE(Shown(loading, "loginButton"));
    app_->StepSeconds(20);
    EXPECT_THAT(hostCalls_, ElementsAre("weiLogin"));
    EXPECT_EQ(loading->LoginRounds(), 1);
}

// The device's browser as a script that writes down each address it is handed, so the whole way
// from a tap to the opener runs as shipped (the address check included).
class BrowserLog {
public:
    explicit BrowserLog(const std::filesystem::path& dir) : script_(dir / "browser.sh") {
        eng::Device::Set(std::make_unique<eng::DesktopDevice>(
            eng::DesktopDeviceDef{.dataDir = dir.string(), .openCommand = script_.Path()}));
    }
    ~BrowserLog() { eng::Device::Set(nullptr); }
    // The addresses, once `count` are there.
    std::vector<std::string> Opened(size_t count) const { return script_.Opened(count); }

private:
    eng::test::OpenerScript script_;
};

TEST_F(StartupScenario, BothAgreementLinksOpenOurOwnPrivacyPageInTheBrowser) {
    BrowserLog browser(dataDir_);
    UseHost(/*answer=*/false);
    LoadingUI* loading = Start();
    ASSERT_NE(loading, nullptr);
    Tap(loading, "agreement/UserPolicy");
    Tap(loading, "agreement/PrivatePolicy");
    Tap(loading, "loginButton");  // Without the agreement: the pop-up with its own two links.
    UIBase* popup = UIManager::instance()->GetShowInstance(eUIType::CertificatePopupUI);
    ASSERT_NE(popup, nullptr);
    app_->StepSeconds(0.5f);
    Tap(popup, "panel/links/PrivatePolicy");
    Tap(popup, "panel/links/UserPolicy");

    const std::filesystem::path page = std::filesystem::canonical(
        std::filesystem::path(BRIGHTLAKE_SOURCE_RESOURCES) / "privacy/privacy.html");
    const std::string url = eng::FileUrl(page.string());
    EXPECT_THAT(browser.Opened(4), ElementsAre(url, url, url, url));
    // A page a player can read: Chinese, both documents, nothing fetched from elsewhere.
    std::ifstream in(page);
    const std::string html((std::istreambuf_iterator<char>(in)), {});
    EXPECT_THAT(html, ::testing::HasSubstr("<meta charset=\"utf-8\">"));
    EXPECT_THAT(html, ::testing::HasSubstr("id=\"agreement\">\n  <h2>用户协议</h2>"));
    EXPECT_THAT(html, ::testing::HasSubstr("id=\"privacy\">\n  <h2>隐私政策</h2>"));
    EXPECT_THAT(html, ::testing::HasSubstr("身份证号码"));
    EXPECT_THAT(html, ::testing::Not(::testing::HasSubstr("http")));
    EXPECT_THAT(html, ::testing::Not(::testing::HasSubstr("<script")));
}

TEST_F(StartupScenario, AClearedPrivacyAddressHidesBothLinksOnBothWindows) {
    eng::Settings::Set("privacyPolicyUrl", "");
    UseHost(/*answer=*/false);
    LoadingUI* loading = Start();
    ASSERT_NE(loading, nullptr);
    EXPECT_FALSE(Shown(loading, "agreement/PrivatePolicy"));
    EXPECT_FALSE(Shown(loading, "agreement/UserPolicy"));
    EXPECT_FALSE(Shown(loading, "agreement/and")) << "no dangling \"与\" between two missing links";
    EXPECT_TRUE(Shown(loading, "agreement/toggle")) << "the agreement itself is still asked for";
    Tap(loading, "loginButton");
    UIBase* popup = UIManager::instance()->GetShowInstance(eUIType::CertificatePopupUI);
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(Shown(popup, "panel/links/PrivatePolicy"));
    EXPECT_FALSE(Shown(popup, "panel/links/UserPolicy"));
    EXPECT_TRUE(Shown(popup, "panel/buttonOK"));
}

TEST_F(StartupScenario, TheAnalyticsClockIsCalibratedAgainstTheTimeServerWithoutHoldingAFrame) {
    // The phone's clock is 90 s slow against the time server.
    eng::test::FakeSntpServer timeServer(eng::WallClock::NowUtcMs() + 90'000);
    eng::Settings::Set("timeServer", timeServer.Address());
    UseHost(/*answer=*/false);
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(StepUntil([] { return AnalyticsSDK::instance().IsCalibrated(); }, 10));
    EXPECT_EQ(timeServer.Requests(), 1);
    EXPECT_TRUE(log_.Contains("时间校准完成"));
    AnalyticsSDK::instance().Track("probe", {});
    std::ifstream events(dataDir_ / "analytics-events.jsonl");
    std::string line, last;
    while (std::getline(events, line)) {
        last = line;
    }
    ASSERT_THAT(last, ::testing::HasSubstr("\"probe\""));
    const int64_t eventTime = nlohmann::json::parse(last)["#time"].get<int64_t>();
    // Off by at most half the exchange's round trip in frames of the fake clock.
    EXPECT_NEAR(static_cast<double>(eventTime - eng::WallClock::NowUtcMs()), 90'000.0, 1'000.0);
    EXPECT_LT(longestFrameSec_, 0.5) << "a frame waited for the time server";
}

TEST_F(StartupScenario, WithoutATimeServerTheDeviceClockStaysAndThatIsSaidOnce) {
    UseHost(/*answer=*/false);
    ASSERT_NE(Start(), nullptr);
    app_->StepSeconds(0.5f);
    AnalyticsSDK::instance().CalibrateTimeFromServer();  // A second ask says nothing new.
    EXPECT_EQ(log_.Count("nothing calibrates the analytics clock"), 1);
    EXPECT_FALSE(AnalyticsSDK::instance().IsCalibrated());
    EXPECT_EQ(AnalyticsSDK::instance().NowUtcMs(), eng::WallClock::NowUtcMs());
}

TEST_F(StartupScenario, ATimeServerThatNeverAnswersLeavesTheClockAsItWas) {
    eng::test::FakeSntpServer timeServer(eng::WallClock::NowUtcMs() + 90'000,
                                         eng::test::FakeSntpServer::Mode::Silent);
    eng::Settings::Set("timeServer", timeServer.Address());
    UseHost(/*answer=*/false);
    ASSERT_NE(Start(), nullptr);
    ASSERT_TRUE(StepUntil([this] { return log_.Contains("时间校准失败"); }, 10));
    EXPECT_EQ(timeServer.Requests(), 1);
    EXPECT_FALSE(AnalyticsSDK::instance().IsCalibrated());
    EXPECT_EQ(AnalyticsSDK::instance().NowUtcMs(), eng::WallClock::NowUtcMs());
    EXPECT_LT(longestFrameSec_, 0.5) << "a frame waited for the time server";
}

TEST_F(StartupScenario, AReturningPlayersLoginRetriesInRoundsThatBackOffWithoutStallingAFrame) {
    UseHost(/*answer=*/false);
    PlayerData::SetUnicode("3f9a0c2e7b5d41e8a6c90b1d2e3f4a5b");
    PlayerData::SetAgree(true);
    LoadingUI* loading = Start();
    ASSERT_NE(loading, nullptr);
    ASSERT_TRUE(StepUntil([&] { return loading->LoginRounds() == 1; }));
    EXPECT_TRUE(Shown(loading, "loadingObj")) << "logging in by itself";

    // A tap while the rounds run starts nothing new.
    Tap(loading, "loginButton");
    EXPECT_THAT(messages_seen_, ElementsAre("登录中..."));

    // When each round starts, and what the following pause will be should it fail too.
    std::vector<double> roundStarts{eng::Time::Elapsed()};
    std::vector<float> nextWaits{loading->NextRetrySec()};
    const float spinBefore = At(loading, "loadingObj/spinner")->GetTransform()->LocalEulerAngles().z;
    while (roundStarts.size() < 7) {
        const int rounds = loading->LoginRounds();
        ASSERT_TRUE(StepUntil([&] { return loading->LoginRounds() > rounds; })) << "round " << rounds + 1;
        roundStarts.push_back(eng::Time::Elapsed());
        nextWaits.push_back(loading->NextRetrySec());
    }
    EXPECT_THAT(nextWaits, ElementsAre(0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 8.0f, 8.0f)) << "0.5 s, doubling to 8 s";
    for (size_t i = 1; i < roundStarts.size(); ++i) {
        // Each round is the adapter's four attempts, 300 ms apart, then the pause.
        EXPECT_GE(roundStarts[i] - roundStarts[i - 1], nextWaits[i - 1] + 0.9 - 0.05) << i;
    }
    EXPECT_TRUE(hostCalls_.empty()) << "a returning player's rounds never ask WeChat";
    EXPECT_NE(At(loading, "loadingObj/spinner")->GetTransform()->LocalEulerAngles().z, spinBefore);
    EXPECT_LT(longestFrameSec_, 0.5) << "a frame waited for the network";
    EXPECT_TRUE(log_.Contains("登录失败 "));
}

// The player taps at once and the server answers before the window's start-up steps run: the
// id the reply brought must not start a second round as if a returning player had opened the game.
TEST_F(StartupScenario, ALoginThatCameBackBeforeTheStartUpStepsIsTheOnlyRound) {
    auto server = srv::test::ServerProcess::Start({.dataDir = (dataDir_ / "server").string()});
    ASSERT_TRUE(server.has_value()) << server.error().message;
    eng::Settings::Set("serverBaseUrl", (*server)->Url("/"));
    eng::Settings::Set("caFile", (*server)->CaFile());
    UseHost(/*answer=*/true);
    PlayerData::SetAgree(true);
    const double opened = eng::Time::UnscaledElapsed();
    LoadingUI* loading = Start();
    ASSERT_NE(loading, nullptr);

    Tap(loading, "loginButton");
    ASSERT_TRUE(StepUntil([&] { return loading->LoginRounds() == 1; })) << "WeChat answers";
    ASSERT_LT(eng::Time::UnscaledElapsed() - opened, 0.25) << "the start-up steps are still to come";
    // The reply, taken between two frames however long the server needs: no game time passes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!PlayerData::serverData().has_value() && std::chrono::steady_clock::now() < deadline) {
        eng::HttpClient::Get().WaitForActivity(10);
        eng::HttpClient::Get().Poll();
    }
    ASSERT_TRUE(PlayerData::serverData().has_value()) << (*server)->Stderr();
    ASSERT_TRUE(Shown(loading, "progressGo"));

    app_->StepSeconds(1.0f);  // Past the start-up steps.
    EXPECT_EQ(loading->LoginRounds(), 1);
    EXPECT_EQ(log_.Count("开始登录"), 1);
    EXPECT_FALSE(Shown(loading, "loadingObj"));
}

TEST_F(StartupScenario, ANewPlayerLogsInAgainstTheLocalServerAndTheBarCountsUpWhileTheTutorialLoads) {
    std::filesystem::path serverDir = dataDir_ / "server";
    auto server = srv::test::ServerProcess::Start({.dataDir = serverDir.string()});
    ASSERT_TRUE(server.has_value()) << server.error().message;
    eng::Settings::Set("serverBaseUrl", (*server)->Url("/"));
    eng::Settings::Set("caFile", (*server)->CaFile());
    UseHost(/*answer=*/true);
    PlayerData::SetAgree(true);
    LoadingUI* loading = Start();
    ASSERT_NE(loading, nullptr);

    Tap(loading, "loginButton");
    ASSERT_TRUE(StepUntil([&] { return Shown(loading, "progressGo"); })) << (*server)->Stderr();
    EXPECT_THAT(hostCalls_, ElementsAre("weiLogin"));
    EXPECT_FALSE(PlayerData::Unicode().empty()) << "the new player's id is kept for the next start";
    EXPECT_FALSE(Shown(loading, "loadingObj"));
    EXPECT_FALSE(loading->isLoading);
    ASSERT_TRUE(PlayerData::serverData().has_value());

    // The identity check passes (its window raises StartLoadScene), unless the record already says so.
    if (!PlayerData::serverData()->certificated) {
        EventCenter::StartLoadScene.Invoke();
    }
    EXPECT_THAT(hostCalls_, ElementsAre("weiLogin", "LogAction"));
    std::vector<std::string> texts;
    for (int frame = 0; frame < 6 * 60 && LoadingUI::Current() != nullptr; ++frame) {
        StepFrame();
        if (LoadingUI* w = LoadingUI::Current(); w != nullptr && w->loadTxt) {
            texts.push_back(w->loadTxt->text);
        }
    }
    ASSERT_FALSE(texts.empty());
    const std::regex shape("加载中[0-9]{1,2}%");
    for (const std::string& t : texts) {
        EXPECT_TRUE(std::regex_match(t, shape)) << t;
    }
    EXPECT_EQ(LoadingUI::Current(), nullptr)
        << "the level's screen, the next scene's first window, takes it down";
    EXPECT_TRUE(std::is_sorted(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) {
        return std::stoi(a.substr(std::string("加载中").size())) <
               std::stoi(b.substr(std::string("加载中").size()));
    }));

    // A stage-1 player goes to the tutorial level with its item counts from the design table.
    EXPECT_EQ(eng::SceneLoader::ActiveSceneName(), "battle");
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(ItemsManager::GetItemNum(3001 + i), Configs::global().at(13 + i).variable) << 3001 + i;
    }
}

}  // namespace
}  // namespace game
