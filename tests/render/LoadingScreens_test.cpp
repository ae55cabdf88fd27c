// Screenshots of the start-up flow's windows as a player sees them, drawn by the GL renderer
// off-screen from the game's own templates and flow: the loading window, the privacy pop-up a
// login tap without the agreement opens, a confirm dialog over the loading window, the exit
// confirmation and the update window. PNGs go to <build>/artifacts/ for a person to look at; the
// checks make sure each is the finished window (colours where the look puts them, text drawn).
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/input/TextInput.h"
#include "engine/net/HttpClient.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/SceneLoader.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/shell/EventCenter.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/MessageUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/StartUp.h"
#include "game/shell/startup/UpdateAPKUI.h"
#include "tests/render/support/Pixels.h"
#include "tests/scenarios/support/GameProcess.h"
#include "tests/support/PhoneScreen.h"
#include "tests/support/TempDir.h"

namespace game {
namespace {

using eng::test::Area;
using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;
using eng::test::RegionOf;

// Starts the game's start-up flow headless for each test, brings it to a window's state, takes a
// screenshot and counts pixels close to expected colours. SetUp steps the app until the loading
// window exists and keeps a plain pointer to it in `loading_`. Tests then tap, show windows
// through UIManager or set fields directly, step frames or time so that the change gets drawn, and
// only then shoot. Regions come mostly from the windows' own layout, and the thresholds are
// fractions of an area or modest counts, so small drawing differences do not fail a test.
class LoadingScreens : public ::testing::Test {
protected:
    void SetUp() override {
        eng::Settings::Set("dataDir", dataDir_.string());
        eng::Settings::Set("serverBaseUrl", "https://127.0.0.1:9/");
        screen_ = eng::test::OpenPhoneScreen();
        ASSERT_TRUE(screen_.Ready()) << screen_.error;
        // A fatal failure inside a helper only returns from that helper; the macro makes it end
        // SetUp as well.
        ASSERT_NO_FATAL_FAILURE(game::test::BeginGameProcess(app_, dataDir_ / "prefs.db"));
        auto built = BuildStartupScene();
        ASSERT_TRUE(built.has_value()) << built.error().message;
        // Building the scene does not yet mean that the loading window is there, so the app is
        // stepped until Current() returns it, and the test fails if that does not happen within
        // the limit.
        ASSERT_TRUE(app_->StepUntil([] { return LoadingUI::Current() != nullptr; }, 30));
        app_->StepSeconds(0.5f);
        loading_ = LoadingUI::Current();
        ASSERT_NE(loading_, nullptr);
    }
    // gtest also calls this after a SetUp that failed fatally, so the fixture may be only half
    // built. The game ends before the screen it draws on is released, and the process-wide state
    // is reset last.
    void TearDown() override {
        game::test::EndGameProcess(app_);
        screen_ = {};
        eng::ProcessReset::All();
    }

    void Tap(eng::Component* root, const char* path) {
        eng::Transform* t = root->GetTransform()->Find(path);
        // This ends only Tap, not the calling test, which carries on without the tap having
        // happened.
        ASSERT_NE(t, nullptr) << path;
        app_->Tap(t->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    }

    // A pop-up in the look: white panel, orange header with white title glyphs, brown body text.
    void ExpectPopUp(const eng::CapturedImage& img, eng::Component* window, const char* what) {
        Region panel = RegionOf(window, "panel");
        Region header = RegionOf(window, "panel/header");
        // An absolute floor, 62500 pixels, because the checks below are mostly relative: a panel
        // shrunk to a few pixels could still be one third white.
        EXPECT_GT(Area(panel), 250 * 250) << what;
        EXPECT_GT(CountNear(img, eng::Color::White(), 6, panel), Area(panel) / 3) << what << ": white panel";
        EXPECT_GT(CountNear(img, Hex("#FF9F2D"), 40, header), Area(header) / 3) << what << ": orange header";
        // The tolerance is wider than for the flat panel because the glyphs' smoothed edges blend
        // into the orange.
        EXPECT_GT(CountNear(img, eng::Color::White(), 30, header), 300) << what << ": title glyphs";
        EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 50, panel), 300) << what << ": body text";
        // The colour expected here is #4A9BF0 at half brightness: dividing by 510 instead of 255
        // halves each channel, so 0x4A (74) becomes about 0.145, as under a half-black backdrop.
        // The corner has 900 pixels, of which more than 500 must match.
        Region corner{0, 0, 30, 30};
        EXPECT_GT(CountNear(img, {0x4A / 510.0f, 0x9B / 510.0f, 0xF0 / 510.0f, 1}, 14, corner), 500)
            << what << ": the sky dimmed behind the backdrop";
    }

    eng::test::TempDir temp_{"brightlake-loading-shots"};
    // Has to be declared after `temp_`, whose path it reads. Members are destroyed in reverse
    // order, so the temporary directory outlives the app and the screen.
    const std::filesystem::path dataDir_{temp_.Path()};
    eng::test::PhoneScreen screen_;
    std::unique_ptr<eng::Headless> app_;
    eng::LogCapture quiet_;
    LoadingUI* loading_ = nullptr;
};

TEST_F(LoadingScreens, TheLoadingWindowShowsTheNameTheLoginButtonAndTheAgreementLine) {
    app_->StepFrames(1);
    eng::CapturedImage img = screen_.Shoot("loading_window.png");
    // Screen y grows upwards, so 1250 to 1334 is the top strip. It covers 750 * 84 = 63000 pixels,
    // and more than 31500 of them must be sky.
    Region sky{0, 1250, 750, 1334};
    EXPECT_GT(CountNear(img, Hex("#7FD3FF"), 24, sky), Area(sky) / 2) << "sky at the top";
    Region title = RegionOf(loading_, "logo/title");
    EXPECT_GT(CountNear(img, eng::Color::White(), 10, title), 4000) << "the game's name";
    Region button = RegionOf(loading_, "loginButton");
    EXPECT_GT(CountNear(img, Hex("#5FC441"), 40, button), Area(button) / 3) << "the green WeChat button";
    EXPECT_GT(CountNear(img, eng::Color::White(), 30, button), 500) << "its label and icon";
    Region agreement = RegionOf(loading_, "agreement");
    EXPECT_GT(CountNear(img, Hex("#FFE45C"), 40, agreement), 200) << "the policy links";
    EXPECT_GT(CountNear(img, eng::Color::White(), 10, RegionOf(loading_, "agreement/toggle")), 600)
        << "the empty check box";

    // From here the same box is checked in its other state: the tap must both store the agreement
    // and change the picture. Green over a third of the box tells the tick from the white, empty
    // box.
    Tap(loading_, "agreement/toggle");
    EXPECT_TRUE(PlayerData::Agree()) << "the tap stores the agreement";
    eng::CapturedImage ticked = screen_.Shoot("loading_agreed.png");
    Region box = RegionOf(loading_, "agreement/toggle");
    EXPECT_GT(CountNear(ticked, Hex("#3FAE2A"), 30, box), Area(box) / 3) << "the green tick";
    EXPECT_GT(CountNear(ticked, eng::Color::White(), 30, box), 80) << "its white check mark";
}

TEST_F(LoadingScreens, TheLoadingWindowFillsItsGoldBarOnceLoggedIn) {
    // The state a successful login leaves: the bar in the button's place, part-way through the load.
    loading_->loginButton->GetGameObject()->SetActive(false);
    loading_->progressGo->SetActive(true);
    loading_->percent = 0.42f;
    app_->StepFrames(1);
    eng::CapturedImage img = screen_.Shoot("loading_progress.png");
    EXPECT_EQ(loading_->loadTxt->text, "加载中42%");
    Region track = RegionOf(loading_, "progressGo/track");
    // The regions stop at 40 % and start again at 50 %, leaving a gap around the bar's end at 42
    // %. For a track from x = 100 to 600 the bar ends at 310, `filled` covers 100 to 300 and
    // `empty` 350 to 600. Multiplying comes first because 40 / 100 in whole numbers would be 0.
    Region filled{track.x0, track.y0, track.x0 + (track.x1 - track.x0) * 40 / 100, track.y1};
    Region empty{track.x0 + (track.x1 - track.x0) * 50 / 100, track.y0, track.x1, track.y1};
    EXPECT_GT(CountNear(img, Hex("#FFBB2B"), 40, filled), Area(filled) / 3) << "gold up to 42 %";
    EXPECT_LT(CountNear(img, Hex("#FFBB2B"), 40, empty), Area(empty) / 20) << "the track beyond it";
    EXPECT_GT(CountNear(img, eng::Color::White(), 20, RegionOf(loading_, "progressGo/loadTxt")), 300)
        << "the percentage text";
}

TEST_F(LoadingScreens, APrivacyPopUpOverTheLoadingWindow) {
    Tap(loading_, "loginButton");
    app_->StepSeconds(0.6f);
    // Looked up and not created here, so the test fails if the login tap did not open the pop-up
    // itself.
    UIBase* popup = UIManager::instance()->GetShowInstance(eUIType::CertificatePopupUI);
    ASSERT_NE(popup, nullptr);
    eng::CapturedImage img = screen_.Shoot("privacy_popup.png");
    ExpectPopUp(img, popup, "privacy pop-up");
    Region ok = RegionOf(popup, "panel/buttonOK");
    EXPECT_GT(CountNear(img, Hex("#FFBB2B"), 40, ok), Area(ok) / 3) << "the gold OK button";
}

TEST_F(LoadingScreens, AConfirmDialogOverTheLoadingWindow) {
    UIBase* confirm = UIManager::instance()->Show(eUIType::ConfirmUI);
    ASSERT_NE(confirm, nullptr) << "the confirm dialog is the window manager's";
    app_->StepSeconds(0.6f);
    eng::CapturedImage img = screen_.Shoot("confirm_over_loading.png");
    Region panel = RegionOf(confirm, "panel");
    // The white-panel check applies only when the dialog's panel has an area; the dimmed title
    // below is checked in either case.
    if (Area(panel) > 0) {
        EXPECT_GT(CountNear(img, eng::Color::White(), 6, panel), Area(panel) / 3) << "white panel";
    }
    Region title = RegionOf(loading_, "logo/title");
    // White (1.0) under a half-black backdrop comes out as 0.5 grey, so this shows both that the
    // title is still drawn and that it is dimmed.
    EXPECT_GT(CountNear(img, {0.5f, 0.5f, 0.5f, 1}, 12, title), 1000) << "the dimmed title shows through";
}

TEST_F(LoadingScreens, TheExitConfirmationAndTheUpdateWindow) {
    UIBase* exit = UIManager::instance()->Show(eUIType::ExitConfirmUI);
    ASSERT_NE(exit, nullptr);
    app_->StepSeconds(0.6f);
    ExpectPopUp(screen_.Shoot("exit_confirm.png"), exit, "exit confirmation");
    // Removed before the next window opens, so that the second picture shows one pop-up. Two
    // half-black backdrops on top of each other would leave the sky at a quarter of its
    // brightness, and ExpectPopUp looks for half.
    exit->DestroySelf();

    auto* update = UIManager::instance()->Show<UpdateAPKUI>(eUIType::UpdateAPKUI);
    ASSERT_NE(update, nullptr);
    update->SetData({.needUpdate = true,
                     .forceUpdate = false,
                     .apkUrl = "https://example.com/brightlake-1.2.0.apk",
                     .log = "1. 新增20个玩具关卡\n2. 新增无尽模式排行榜\n3. 优化加载速度，修复已知问题"});
    app_->StepSeconds(0.6f);
    ExpectPopUp(screen_.Shoot("update_apk.png"), update, "update window");
}

bool Overlap(Region a, Region b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

TEST_F(LoadingScreens, AFloatingMessageCoversNothingThePrivacyPopUpAsksOfThePlayer) {
    Tap(loading_, "loginButton");  // Without the tick: the hint and the pop-up.
    app_->StepSeconds(1.1f);       // The message has risen to its place.
    UIBase* popup = UIManager::instance()->GetShowInstance(eUIType::CertificatePopupUI);
    ASSERT_NE(popup, nullptr);
    MessageUI* messages =
        UIManager::instance()->messageRoot->GetGameObject()->GetComponentInChildren<MessageUI>(true);
    ASSERT_NE(messages, nullptr);
    // The message has to be visible at this moment; otherwise the overlap checks would compare the
    // place of something the player does not see.
    ASSERT_TRUE(messages->MsgGo->ActiveInHierarchy());
    EXPECT_EQ(messages->MsgContent->text, "请勾选用户协议与隐私政策");
    screen_.Shoot("privacy_popup_with_hint.png");
    const Region message = RegionOf(messages->MsgGo.Get()->GetComponent<eng::RectTransform>(), "");
    // The parts are checked one by one because the message may lie over the panel itself, just not
    // over what the player has to read or tap.
    for (const char* part :
         {"panel/icon", "panel/content", "panel/links", "panel/agreement", "panel/buttonOK"}) {
        EXPECT_FALSE(Overlap(message, RegionOf(popup, part))) << "the message covers " << part;
    }
}

TEST_F(LoadingScreens, TheIdentityFormShowsTheFocusedFieldWithItsCaretOverTheDimmedProgress) {
    // The state a new player's login leaves: the progress group shown, the form over it.
    loading_->loginButton->GetGameObject()->SetActive(false);
    loading_->progressGo->SetActive(true);
    UIBase* form = UIManager::instance()->Show(eUIType::CertificateUI);
    ASSERT_NE(form, nullptr);
    app_->StepSeconds(0.6f);
    Tap(form, "panel/inputidNo");
    // The order matters: the tap gives the field the focus, the queued text then goes to the
    // focused field, and the frame lets it arrive and be drawn before the shot.
    eng::TextInput::QueueText("1101051990");
    app_->StepFrames(1);
    eng::CapturedImage img = screen_.Shoot("certificate_focused.png");
    auto* number =
        form->GetTransform()->Find("panel/inputidNo")->GetGameObject()->GetComponent<eng::InputField>();
    ASSERT_TRUE(number->IsFocused());
    // Checked before the caret is measured, since the next lines go through this pointer.
    ASSERT_NE(number->Caret(), nullptr);
    ASSERT_TRUE(number->Caret()->ActiveInHierarchy());
    const Region caret = RegionOf(number->Caret()->GetComponent<eng::RectTransform>(), "");
    // Widened by one pixel on each side: regions are whole pixels, so a narrow caret at a
    // fractional position could otherwise fall partly outside.
    EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 60, {caret.x0 - 1, caret.y0, caret.x1 + 1, caret.y1}), 40)
        << "the caret is drawn after the typed digits";
    const Region field = RegionOf(form, "panel/inputidNo");
    const Region name = RegionOf(form, "panel/Inputname");
    // The same colour is counted in both fields, so the pair shows that the outline follows the
    // focus. The other field may have up to 199 matches because the tolerance of 40 also admits
    // similar shades.
    EXPECT_GT(CountNear(img, number->focusColor, 40, field), 1500) << "the focused field's outline";
    EXPECT_LT(CountNear(img, number->focusColor, 40, name), 200) << "the other field keeps its quiet look";
    // White glyphs under the form's half-black backdrop.
    EXPECT_GT(CountNear(img, {0.5f, 0.5f, 0.5f, 1}, 30, RegionOf(loading_, "progressGo/loadTxt")), 100)
        << "the progress text shows, dimmed, behind the form";
}

}  // namespace
}  // namespace game
