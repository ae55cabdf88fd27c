// The start-up flow's small windows and controllers, each opened the way the game opens it: the
// update window (forced or not), the waiting mask's delayed indicator, the exit confirmation from
// the back key, the login button's face, and the scene loader's one-shot action for "battle".
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Device.h"
#include "engine/app/Headless.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/SceneLoader.h"
#include "engine/resources/Template.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "game/features/OfflineManager.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"
#include "game/shell/GameApp.h"
#include "game/shell/NotBuiltYet.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/ExitConfirmUI.h"
#include "game/shell/startup/LoadingController.h"
#include "game/shell/startup/LoadingMaskUI.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/StartupComponents.h"
#include "game/shell/startup/UpdateAPKUI.h"

namespace game {
namespace {

// The device as a recorder of the pages it was asked to open.
class RecordingDevice final : public eng::DeviceServices {
public:
    // Keeps a pointer to the caller's list without owning it, so the list has to outlive the
    // device.
    explicit RecordingDevice(std::vector<std::string>* opened) : opened_(opened) {}
    std::string PersistentDataPath() override { return "/tmp"; }
    std::string DeviceModel() override { return "test"; }
    std::string OperatingSystem() override { return "test"; }
    std::string DeviceUniqueId() override { return "0123456789abcdef0123456789abcdef"; }
    bool OpenURL(const std::string& url) override {
        // Each request is recorded, also one that is then refused.
        opened_->push_back(url);
        return url.rfind("https://", 0) == 0;
    }
    std::string NewGuid() override { return "00000000-0000-4000-8000-000000000000"; }
    void SetClipboard(const std::string&) override {}
    std::string GetClipboard() override { return {}; }

private:
    std::vector<std::string>* opened_;
};

// Runs the real startup windows, with their shipped templates, in a headless world. The device is
// replaced by a recorder, so pressing the update button leaves an address in opened_ instead of
// opening a page.
class StartupWindows : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Audio::Init(true);
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::RegisterEngineComponents();
        ASSERT_TRUE(eng::PhysicsWorld::Get().LoadLayerSettings());
        RegisterStartupComponents();
        eng::Device::Set(std::make_unique<RecordingDevice>(&opened_));
        NotBuiltYet::SetObserver([this](const std::string& call) { seams_.push_back(call); });
        ui_ = UIManager::instance();
    }
    void TearDown() override {
        // Gives destruction requested by a test's last lines a frame to happen before the managers
        // are reset.
        app_.StepFrames(1);
        eng::ProcessReset::All();
        eng::PlayerPrefs::Close();
        eng::Audio::Close();
    }
    // Gives null for a path that does not exist, so Tap can fail with the path in its message
    // instead of crashing.
    static eng::GameObject* At(eng::Component* root, const char* path) {
        eng::Transform* t = root->GetTransform()->Find(path);
        return t != nullptr ? t->GetGameObject() : nullptr;
    }
    // Taps the centre of the object on the screen, so the window has to be in place: callers step
    // half a second after opening it. The ASSERT leaves just this helper, and the calling test
    // goes on.
    void Tap(eng::Component* root, const char* path) {
        eng::GameObject* o = At(root, path);
        ASSERT_NE(o, nullptr) << path;
        app_.Tap(o->GetComponent<eng::RectTransform>()->ScreenCenter());
    }

    eng::LogCapture log_;
    eng::Headless app_;
    UIManager* ui_ = nullptr;
    std::vector<std::string> opened_;
    std::vector<std::string> seams_;
};

TEST_F(StartupWindows, TheUpdateWindowOffersTheNewPackageAndAForcedUpdateCannotBeDismissed) {
    struct Case {
        bool force;
        bool cancelShown;
    };
    // The second case opens the same type again, which needs the first window to be gone; Show
    // would otherwise return the old one.
    for (Case c : {Case{false, true}, Case{true, false}}) {
        auto* w = ui_->Show<UpdateAPKUI>(eUIType::UpdateAPKUI);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->GetTransform()->Parent(), ui_->windowRoot.Get()) << "above every other window";
        w->SetData({.needUpdate = true,
                    .forceUpdate = c.force,
                    .apkUrl = "https://dl.example.com/b.apk",
                    .log = "修复问题"});
        app_.StepSeconds(0.5f);
        EXPECT_EQ(At(w, "panel/cancelBtn")->ActiveSelf(), c.cancelShown) << c.force;
        EXPECT_EQ(At(w, "panel/log")->GetComponent<eng::Text>()->text, "修复问题");
        EXPECT_EQ(w->URL(), "https://dl.example.com/b.apk");

        // Both ways of asking are tried, by type and for all windows, and also for the update that
        // is not forced. The refusal therefore does not depend on forceUpdate.
        ui_->Close(eUIType::UpdateAPKUI);
        ui_->CloseAll();
        app_.StepSeconds(1);
        ASSERT_EQ(ui_->GetShowInstance(eUIType::UpdateAPKUI), w) << "the close request does nothing";

        // Opening the page does not close the window: it is still there to be dismissed below.
        Tap(w, "panel/updateBtn");
        EXPECT_EQ(opened_.back(), "https://dl.example.com/b.apk");
        if (c.cancelShown) {
            Tap(w, "panel/cancelBtn");
        } else {
            // A forced update shows no cancel button to tap, so the test removes the window
            // itself.
            w->DestroySelf();
        }
        app_.StepFrames(1);
        EXPECT_EQ(ui_->GetShowInstance(eUIType::UpdateAPKUI), nullptr);
    }
}

TEST_F(StartupWindows, TheVersionCheckReplyIsReadByNameAndRefusedWhenItIsNotAnObject) {
    auto d = UpdateData::Parse(
        R"({"needUpdate":true,"forceUpdate":false,"apkUrl":"https://x/a.apk","log":"新版本"})");
    ASSERT_TRUE(d.has_value());
    EXPECT_TRUE(d->needUpdate);
    EXPECT_EQ(d->log, "新版本");
    // An object without the expected fields is accepted, and needUpdate stays false: an error
    // reply reads as "no update".
    EXPECT_FALSE(UpdateData::Parse(R"({"code":"404","message":"none"})")->needUpdate);
    // Empty text, text that is not JSON, an array instead of an object, and a field of the wrong
    // type: each gives no value at all, unlike the missing fields above.
    for (const char* bad : {"", "not json", "[1]", R"({"needUpdate":"yes"})"}) {
        EXPECT_FALSE(UpdateData::Parse(bad).has_value()) << bad;
    }
}

TEST_F(StartupWindows, TheWaitingMaskShowsItsIndicatorOnlyAfterHalfASecond) {
    auto* mask = ui_->Show<LoadingMaskUI>(eUIType::LoadingMaskUI);
    ASSERT_NE(mask, nullptr);
    app_.StepSeconds(0.4f);
    EXPECT_FALSE(mask->loading->ActiveSelf()) << "a quick call never flashes the indicator";
    // Brings the total to 0.6 seconds, past the half second.
    app_.StepSeconds(0.2f);
    EXPECT_TRUE(mask->loading->ActiveSelf());

    ui_->Close(eUIType::LoadingMaskUI);
    app_.StepSeconds(1);
    mask = ui_->Show<LoadingMaskUI>(eUIType::LoadingMaskUI);
    ASSERT_NE(mask, nullptr);
    // A delay carried over from the first showing would have run out long ago, so a hidden
    // indicator means the count began anew.
    app_.StepSeconds(0.2f);
    EXPECT_FALSE(mask->loading->ActiveSelf()) << "shown again: the half second starts over";
    ui_->Close(eUIType::LoadingMaskUI);
    // Also covers a mask closed before its indicator was due.
    app_.StepSeconds(1);
    EXPECT_EQ(ui_->GetShowInstance(eUIType::LoadingMaskUI), nullptr);
}

// Opens the exit window three times in one run: the cancel and close buttons return to the screen
// without a quit request, and only the confirm button makes one. The second after each dismissal
// lets the window finish closing, so the next key press opens a fresh one.
TEST_F(StartupWindows, TheBackKeyAsksBeforeQuittingAndCancellingReturnsToTheScreen) {
    ASSERT_TRUE(eng::SceneLoader::LoadScene("loading"));
    app_.StepFrames(2);
    ASSERT_NE(LoadingController::instance(), nullptr);
    EXPECT_EQ(eng::Device::Get().TargetFrameRate(), 60);
    EXPECT_FALSE(eng::Device::Get().MultiTouchEnabled());
    EXPECT_NE(OfflineManager::instance(), nullptr) << "the offline earnings run with the controller";

    app_.PressKey(eng::KeyCode::Escape);
    UIBase* exit = ui_->GetShowInstance(eUIType::ExitConfirmUI);
    ASSERT_NE(exit, nullptr);
    app_.StepSeconds(0.5f);
    Tap(exit, "panel/cancelBtn");
    app_.StepSeconds(1);
    EXPECT_EQ(ui_->GetShowInstance(eUIType::ExitConfirmUI), nullptr);
    EXPECT_FALSE(eng::Device::Get().QuitRequested());
    ASSERT_NE(LoadingController::instance()->loadingUI.Get(), nullptr) << "the same screen";

    app_.PressKey(eng::KeyCode::Escape);
    exit = ui_->GetShowInstance(eUIType::ExitConfirmUI);
    ASSERT_NE(exit, nullptr);
    app_.StepSeconds(0.5f);
    Tap(exit, "panel/closeBtn");
    app_.StepSeconds(1);
    EXPECT_FALSE(eng::Device::Get().QuitRequested());

    app_.PressKey(eng::KeyCode::Escape);
    exit = ui_->GetShowInstance(eUIType::ExitConfirmUI);
    app_.StepSeconds(0.5f);
    Tap(exit, "panel/confirmBtn");
    EXPECT_TRUE(eng::Device::Get().QuitRequested());

    LoadingController::instance()->DestroyLoadingUI();
    LoadingController::instance()->DestroyLoadingUI();  // Safe again.
    app_.StepFrames(1);
    EXPECT_EQ(LoadingUI::Current(), nullptr);
}

TEST_F(StartupWindows, InATesterLevelTheBackKeyAsksBeforeQuittingToo) {
    StartTesterLevel(5);
    // The level's scene loads over several frames, so the checks wait until the loader is done,
    // for 30 frames at most.
    ASSERT_TRUE(app_.StepUntil([] { return !eng::SceneLoader::IsLoading(); }, 30));
    EXPECT_EQ(eng::SceneLoader::ActiveSceneName(), "battle");
    EXPECT_EQ(LoadingController::instance(), nullptr) << "a tester level skips the loading flow";
    app_.StepSeconds(0.5f);
    // No LoadingController exists here, so the key has to be handled by something other than in
    // the loading scene.
    app_.PressKey(eng::KeyCode::Escape);
    UIBase* exit = ui_->GetShowInstance(eUIType::ExitConfirmUI);
    ASSERT_NE(exit, nullptr) << "Escape opens the exit confirmation";
    app_.StepSeconds(0.5f);
    Tap(exit, "panel/confirmBtn");
    EXPECT_TRUE(eng::Device::Get().QuitRequested());
}

TEST_F(StartupWindows, TheLoginButtonShowsTheWeChatFaceOnThisPlatform) {
    ASSERT_TRUE(eng::SceneLoader::LoadScene("loading"));
    app_.StepFrames(1);
    LoadingUI* loading = LoadingUI::Current();
    ASSERT_NE(loading, nullptr);
    // Both faces are in the template under the button; the platform decides which one is active.
    EXPECT_TRUE(At(loading, "loginButton/wechat")->ActiveSelf());
    EXPECT_FALSE(At(loading, "loginButton/ios")->ActiveSelf());
}

TEST_F(StartupWindows, LoadingBattleClearsTheLastBattleAndOpensTheBattleScreenOnceTheSceneIsThere) {
    // Leaves a trace of an earlier battle for the load to clear.
    GlobalData::InBattle = true;
    ui_->Show(eUIType::ExitConfirmUI);
    SceneManager::LoadScene("battle");
    // Checked before any frame has run: the state is cleared by the LoadScene call itself, while
    // closing the windows waits for the scene.
    EXPECT_FALSE(GlobalData::InBattle) << "the battle state is cleared before the load";
    EXPECT_FALSE(GlobalData::battleInfo);
    EXPECT_NE(ui_->GetShowInstance(eUIType::ExitConfirmUI), nullptr)
        << "windows stay until the scene is there";
    ASSERT_TRUE(app_.StepUntil([] { return !eng::SceneLoader::IsLoading(); }, 10));
    EXPECT_EQ(eng::SceneLoader::ActiveSceneName(), "battle");
    // The closing animation may or may not have ended by now, so both states are accepted. The
    // order matters: the null test protects the call after it.
    EXPECT_TRUE(ui_->GetShowInstance(eUIType::ExitConfirmUI) == nullptr ||
                ui_->GetShowInstance(eUIType::ExitConfirmUI)->isClosing())
        << "every window closes";
    EXPECT_NE(ui_->GetShowInstance(eUIType::BattleUI), nullptr) << "the battle screen opens";
    EXPECT_THAT(seams_, ::testing::Not(::testing::Contains("UIManager::Show(BattleUI)")));
    // Lets the exit window finish closing. While it closes, Show would return that same window,
    // which would then vanish and spoil the check at the end.
    app_.StepSeconds(1);

    // The action was one-shot: the next scene change opens nothing by itself.
    // A scene with no script of its own: what stays open is up to the action alone.
    eng::SceneLoader::RegisterBuilder("plain", [] {});
    ui_->Show(eUIType::ExitConfirmUI);
    SceneManager::LoadScene("plain");
    ASSERT_TRUE(app_.StepUntil([] { return !eng::SceneLoader::IsLoading(); }, 10));
    app_.StepSeconds(0.5f);
    eng::SceneLoader::UnregisterBuilder("plain");
    // Had the action for "battle" run a second time, it would have closed this window as it did
    // the first.
    EXPECT_NE(ui_->GetShowInstance(eUIType::ExitConfirmUI), nullptr);
}

TEST_F(StartupWindows, AFailedSceneLoadLeavesTheSceneAndOffersToTryAgain) {
    // A load that fails still ends: IsLoading turns false, the scene's name is logged, and the
    // confirm dialog opens to offer another try.
    SceneManager::LoadScene("no-such-scene");
    ASSERT_TRUE(app_.StepUntil([] { return !eng::SceneLoader::IsLoading(); }, 10));
    app_.StepFrames(1);
    EXPECT_NE(ui_->GetShowInstance(eUIType::ConfirmUI), nullptr);
    EXPECT_TRUE(log_.Contains("场景加载失败 no-such-scene"));
}

}  // namespace
}  // namespace game
