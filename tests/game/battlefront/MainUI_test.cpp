// Tests for the main menu on its shipped template, headless: the buttons behind a level and their
// messages (taps at the buttons' screen points), the level label and star progress, the week
// guide's finger, the guides to newly opened features (the real guide window), the random pop-ups
// once per run, the shortcut's reward once, the ranking reward from the endless level on, the
// start button, and "敬请期待" for a window that is not there yet. The windows of later changes
// that the menu opens are small stand-ins registered here.
#include "game/battlefront/MainUI.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/audio/Audio.h"
#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/Random.h"
#include "engine/net/HttpClient.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/resources/SceneLoader.h"
#include "engine/resources/Template.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battlefront/BattleComponents.h"
#include "game/battlefront/GuideUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/EventCenter.h"
#include "game/shell/NotBuiltYet.h"
#include "game/shell/PopUIBase.h"
#include "game/shell/RewardUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneManager.h"
#include "tests/engine/net/LocalHttpServer.h"

namespace game {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::Not;

// A stand-in pop-up with both backgrounds.
constexpr const char* kPopTemplate = R"({
  "name": "StandInPop",
  "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]}],
  "children": [{"name": "bgPop", "components": [{"type": "RectTransform"}]},
               {"name": "bgNormal", "components": [{"type": "RectTransform"}]}]
})";
// A bare root is enough for windows whose tests ask just whether they are open.
constexpr const char* kPlainTemplate = R"({"name": "StandIn", "components": [{"type": "RectTransform"}]})";

// Adds nothing to PopUIBase, so the choice between the two backgrounds that the tests read is made
// by the real base class. Its template must have children named bgPop and bgNormal.
class StandInPop : public PopUIBase {};
class StandInWindow : public UIBase {};
// The reward list as the menu uses it: it keeps what it was handed; closing runs the callback.
class StandInReward : public UIBase, public RewardReceiver {
public:
    // Takes over the list and the callback without paying anything, so a test can look at the item
    // counts before the window closes.
    void InjectRewards(std::vector<RewardElemet> arr, std::function<void(bool)> cb, bool canRepat) override {
        rewards = std::move(arr);
        callback = std::move(cb);
        video = canRepat;
    }
    void Close() override {
        UIBase::Close();
        // The callback is emptied before it runs, so a second Close, even one made from inside the
        // callback, cannot run it again.
        if (auto cb = std::exchange(callback, {})) {
            cb(false);
        }
    }
    std::vector<RewardElemet> rewards;
    std::function<void(bool)> callback;
    // Starts as true, so a test that finds false knows that the menu passed it.
    bool video = true;
};

// A platform that can make shortcuts and keeps the request until the test answers it.
class ShortCutSdk final : public SDKCoreBase {
public:
    std::string PlatformName() const override { return "test"; }
    bool CanCreateShortCut() const override { return true; }
    // Answers nothing by itself. Tests call the kept callback with true or false, and can call the
    // same one twice to play a platform that answers again.
    void CreateShortCut(BoolCallback action) override { pending.push_back(std::move(action)); }
    std::vector<BoolCallback> pending;
};

// The position in this list also indexes saved_, so SetUp must fill saved_ in this order and
// TearDown must walk both together.
constexpr std::array<eUIType, 12> kStandIns = {
    eUIType::SingInUI,
    eUIType::ShopUI,
    eUIType::TaskUI,
    eUIType::SettingUI,
    eUIType::OfflineUI,
    eUIType::StarsUI,
    eUIType::RankUI,
    eUIType::BattleEndlessStartUI,
    eUIType::ZhengDianKaiQiangUI,
    eUIType::LuckyWheelUI,
    eUIType::RedPacketRegularUI,
    eUIType::RewardUI,
};

// Chooses the windows that get the two-background template and the StandInPop class. The random
// pop-up tests cast the open window to PopUIBase, so a pop-up type left out here would fail that
// cast.
bool IsPopup(eUIType t) {
    return t == eUIType::SingInUI || t == eUIType::ZhengDianKaiQiangUI || t == eUIType::LuckyWheelUI ||
           t == eUIType::RedPacketRegularUI;
}

class MainMenu : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
        eng::RegisterEngineComponents();
        RegisterBattleComponents();
        Configs::Update();
        auto sdk = std::make_unique<ShortCutSdk>();
        // SDKManager takes ownership on the next line; sdk_ just looks at the same object, so that
        // tests can answer its pending requests.
        sdk_ = sdk.get();
        SDKManager::ResetProcessState(std::move(sdk));
        // Nothing listens at this port, so requests the menu makes while opening fail locally and
        // bring no reply data into the tests.
        eng::Settings::Set(
            "serverBaseUrl",
            "https://127.0.0.1:" + std::to_string(eng::test::LocalHttpServer::ClosedPort()) + "/");
        NotBuiltYet::SetObserver([this](const std::string& call) { seams_.push_back(call); });
        messages_ = EventCenter::ShowMessage.Subscribe([this](const std::string& m) { said_.push_back(m); });
        UIManager::instance();  // Its own windows registered first, so the stand-ins take their place.
        for (eUIType t : kStandIns) {
            // The factory is saved before StandIn replaces it. An empty one means the type had no
            // class, and TearDown then unregisters it instead of putting a factory back.
            saved_.push_back(UIRegistry::Find(t));
            StandIn(t);
        }
        // A fresh record for each test: the star, red packet and sign-in flags start at their
        // defaults, and a test sets just those it needs.
        PlayerData::serverData() = protocol::RedPacketServerData{};
    }
    void TearDown() override {
        eng::HttpClient::Get().Reset();
        UIManager::instance()->CloseAll();
        app_.StepFrames(1);
        for (size_t i = 0; i < kStandIns.size(); ++i) {
            if (saved_[i]) {
                UIRegistry::RegisterFactory(kStandIns[i], saved_[i]);
            } else {
                UIRegistry::Unregister(kStandIns[i]);
            }
            const std::string path = "ui/" + std::string(ToString(kStandIns[i]));
            // Removing the text is not enough, because a template already parsed from it would
            // still be used. Both go, so that a later test in this process loads the shipped look.
            eng::Resources::UnregisterText(path);
            eng::UnloadTemplate(path);
        }
        // The subscription's handler writes into this fixture, so it is cut before the fixture
        // goes away.
        messages_.Disconnect();
        eng::ProcessReset::All();
        eng::PlayerPrefs::Close();
    }

    static void StandIn(eUIType t) {
        const std::string path = "ui/" + std::string(ToString(t));
        // Drops a template parsed earlier under this path, so that the text registered next is the
        // one the window is built from.
        eng::UnloadTemplate(path);
        eng::Resources::RegisterText(path, IsPopup(t) ? kPopTemplate : kPlainTemplate);
        if (IsPopup(t)) {
            UIRegistry::Register<StandInPop>(t);
        } else if (t == eUIType::RewardUI) {
            UIRegistry::Register<StandInReward>(t);
        } else {
            UIRegistry::Register<StandInWindow>(t);
        }
    }
    // The window of `t` as a later change leaves it before it lands: no class behind the look.
    static void NotBuilt(eUIType t) { UIRegistry::Unregister(t); }

    protocol::RedPacketServerData& Record() { return *PlayerData::serverData(); }

    // The menu as the main scene opens it, for a player at `stage`.
    MainUI* Open(int stage) {
        // The stage is written before the window shows, because the locks, the level label and the
        // guides all depend on it at opening.
        Record().stage = stage;
        MainUI* menu = UIManager::instance()->Show<MainUI>(eUIType::MainUI, true);
        EXPECT_NE(menu, nullptr) << "the menu opens on its template";
        // These frames let the new menu run its start-up, so guides and pop-ups are already open
        // when a test looks.
        app_.StepFrames(2);
        return menu;
    }
    // A new menu window, as the next load of the main scene makes one.
    MainUI* Reopen() {
        // The old menu must be closed and gone before Open, or Show could return it instead of
        // building a new one. Pointers to the old menu are no longer valid afterwards. The stage
        // is kept from the record, and it also works as the first opening when no menu is open
        // yet.
        UIManager::instance()->Close(eUIType::MainUI);
        app_.StepFrames(1);
        return Open(Record().stage);
    }
    // Taps the screen point at the button's centre and does not call its handler, so a mask or
    // window lying above can catch the tap. A failed assertion here leaves just this helper; the
    // calling test goes on.
    void Tap(const eng::ObjRef<eng::Button>& button) {
        ASSERT_TRUE(button) << "the template has the button";
        ASSERT_TRUE(button->GetGameObject()->ActiveInHierarchy());
        app_.Tap(button->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    }
    // Leaves out the menu itself, so an empty result means that the menu opened nothing, and a
    // guide counts as an open window too.
    std::vector<eUIType> OpenBesidesMenu() const {
        std::vector<eUIType> out;
        for (eUIType t : UIManager::instance()->OpenTypes()) {
            if (t != eUIType::MainUI) {
                out.push_back(t);
            }
        }
        return out;
    }
    bool Seam(const std::string& call) const {
        return std::find(seams_.begin(), seams_.end(), call) != seams_.end();
    }

    eng::Headless app_;
    ShortCutSdk* sdk_ = nullptr;
    std::vector<UIRegistry::Factory> saved_;
    std::vector<std::string> seams_;
    std::vector<std::string> said_;
    eng::Connection messages_;
    eng::LogCapture log_;
};

// ---- Buttons behind a level ------------------------------------------------------------------------

struct LockCase {
    const char* name;
    int stage;
    // A pointer to member, because the table is built before there is a menu; the test applies it
    // to the opened one with menu->*c.button.
    eng::ObjRef<eng::Button> MainUI::*button;
    const char* message;  // Empty: the button opens `opens`.
    eUIType opens;
};
// clang-format off
const LockCase kLockCases[] = {
    {"SignInAtLevel1", 1, &MainUI::SignInButton, "第2关开启", {}},
    {"ShopAtLevel1", 1, &MainUI::ShopButton, "第3关开启", {}},
    {"TasksAtLevel1", 1, &MainUI::TaskButton, "第4关开启", {}},
    {"ToyRoomAtLevel1", 1, &MainUI::CollectButton, "第10关开启", {}},
    {"EndlessAtLevel1", 1, &MainUI::EndlessBtn, "关卡等级达到15开启", {}},
    {"RankingAtLevel1", 1, &MainUI::RankBtn, "关卡等级达到15开启", {}},
    {"SignInOpensAtLevel2", 2, &MainUI::SignInButton, "", eUIType::SingInUI},
    {"ShopAtLevel2", 2, &MainUI::ShopButton, "第3关开启", {}},
    {"TasksAtLevel2", 2, &MainUI::TaskButton, "第4关开启", {}},
    {"ToyRoomAtLevel2", 2, &MainUI::CollectButton, "第10关开启", {}},
    {"EndlessAtLevel2", 2, &MainUI::EndlessBtn, "关卡等级达到15开启", {}},
    {"RankingAtLevel2", 2, &MainUI::RankBtn, "关卡等级达到15开启", {}},
    {"ShopOpensAtLevel3", 3, &MainUI::ShopButton, "", eUIType::ShopUI},
    {"TasksOpenAtLevel4", 4, &MainUI::TaskButton, "", eUIType::TaskUI},
    {"EndlessOpensAtLevel15", 15, &MainUI::EndlessBtn, "", eUIType::BattleEndlessStartUI},
    {"RankingOpensAtLevel15", 15, &MainUI::RankBtn, "", eUIType::RankUI},
    {"SettingsAtLevel1", 1, &MainUI::settingButton, "", eUIType::SettingUI},
    {"OfflineEarningsAtLevel1", 1, &MainUI::OfflineButton, "", eUIType::OfflineUI},
};
// clang-format on

class MainMenuLocks : public MainMenu, public ::testing::WithParamInterface<LockCase> {};

TEST_P(MainMenuLocks, ATapSaysTheLevelOrOpensTheWindow) {
    const LockCase& c = GetParam();
    PlayerData::SetInt(ePlayerKey::guide, 3);  // Past the guides, which would cover the buttons.
    MainUI* menu = Open(c.stage);
    ASSERT_NE(menu, nullptr);
    // Drops anything said while the menu opened, so that the list holds just what the tap caused.
    said_.clear();
    Tap(menu->*c.button);
    // The message text picks the branch. For the shop, stage 2 must give the single message
    // "第3关开启" and no window, while stage 3 must give no message and ShopUI as the one window open.
    if (*c.message != '\0') {
        EXPECT_THAT(said_, ElementsAre(c.message));
        EXPECT_THAT(OpenBesidesMenu(), IsEmpty());
        // Locked buttons must have a child named "lock"; without it there would be nothing to show
        // that they are closed.
        eng::Transform* lock = (menu->*c.button)->GetTransform()->Find("lock");
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(lock->GetGameObject()->ActiveSelf()) << "the button wears its padlock";
    } else {
        EXPECT_THAT(said_, IsEmpty());
        EXPECT_THAT(OpenBesidesMenu(), ElementsAre(c.opens));
        // The padlock is optional here, since a button that is open from level 1, such as
        // settings, need not have one. If there is one, it must be hidden.
        if (eng::Transform* lock = (menu->*c.button)->GetTransform()->Find("lock")) {
            EXPECT_FALSE(lock->GetGameObject()->ActiveSelf());
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Levels, MainMenuLocks, ::testing::ValuesIn(kLockCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenu, AButtonWhoseWindowIsNotThereYetSaysItIsComing) {
    // Stage 3 is where the shop unlocks, so the message below can come just from the missing class
    // and not from the level.
    NotBuilt(eUIType::ShopUI);
    MainUI* menu = Open(3);
    said_.clear();
    Tap(menu->ShopButton);
    EXPECT_THAT(said_, ElementsAre("敬请期待"));
    // The manager's report is checked as well as the message, which shows that the menu did try to
    // open the window.
    EXPECT_THAT(seams_, Contains("UIManager::Show(ShopUI)"));
    EXPECT_THAT(OpenBesidesMenu(), IsEmpty());
}

TEST_F(MainMenu, TheToyRoomButtonLoadsTheToyRoomFromLevel10) {
    // Level 11 and not 10, because a first opening at level 10 brings up the toy room guide, which
    // has its own test below.
    MainUI* menu = Open(11);
    said_.clear();
    Tap(menu->CollectButton);
    EXPECT_THAT(said_, IsEmpty());
    // The scene loads over several frames, so the test steps until its name becomes active, for 60
    // frames at most.
    ASSERT_TRUE(app_.StepUntil([] { return eng::SceneLoader::ActiveSceneName() == "toyroom"; }, 60));
}

TEST_F(MainMenu, TheFirstSignInAndTaskVisitsAreRemembered) {
    // Level 4 is the lowest at which both buttons are open: sign-in from 2, tasks from 4.
    MainUI* menu = Open(4);
    Tap(menu->SignInButton);
    EXPECT_EQ(PlayerData::GetInt(ePlayerKey::weekguide1), 1);
    // The sign-in window is closed first, so that it cannot lie over the task button when that is
    // tapped.
    UIManager::instance()->Close(eUIType::SingInUI);
    Tap(menu->TaskButton);
    EXPECT_EQ(PlayerData::GetInt(ePlayerKey::weekguide2), 1);
}

// The counterpart of the test above: the key is written for a visit that opened the window, not
// for the tap alone. Otherwise the finger on the start button, which depends on this key, would
// appear for a player who never saw the sign-in.
TEST_F(MainMenu, AVisitToASignInThatIsNotThereYetIsNotRemembered) {
    NotBuilt(eUIType::SingInUI);
    MainUI* menu = Open(4);
    Tap(menu->SignInButton);
    EXPECT_EQ(PlayerData::GetInt(ePlayerKey::weekguide1), 0);
}

// ---- Content -----------------------------------------------------------------------------------------

struct LabelCase {
    int stage;
    const char* label;
};
class MainMenuLabel : public MainMenu, public ::testing::WithParamInterface<LabelCase> {};

// The padding is a minimum and never cuts: 9 becomes "09", 10 stays "10" and 275 keeps its three
// digits.
TEST_P(MainMenuLabel, ShowsTheLevelWithTwoDigitsAtLeast) {
    MainUI* menu = Open(GetParam().stage);
    ASSERT_TRUE(menu->stage);
    EXPECT_EQ(menu->stage->text, GetParam().label);
}
INSTANTIATE_TEST_SUITE_P(Levels, MainMenuLabel,
                         ::testing::Values(LabelCase{1, "01"}, LabelCase{9, "09"}, LabelCase{10, "10"},
                                           LabelCase{275, "275"}),
                         [](const auto& info) { return "Level" + std::to_string(info.param.stage); });

TEST_F(MainMenu, ShowsTheStarsTowardsAFullBoxAndItsNoticeOnceFull) {
    // The box needs both flags. With redOpen left off it is hidden, as the next test shows.
    Record().starOpen = true;
    Record().redOpen = true;
    // One star short of a full box, the last value at which the notice must stay hidden.
    PlayerData::SetStarNum(199);
    MainUI* menu = Open(5);
    ASSERT_TRUE(menu->starProgess);
    EXPECT_EQ(menu->starProgess->text, "199/200");
    eng::Transform* notice = menu->StarBoxButton->GetTransform()->Find("notice");
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(menu->StarBoxButton->GetGameObject()->ActiveSelf());
    EXPECT_FALSE(notice->GetGameObject()->ActiveSelf());
    PlayerData::SetStarNum(200);
    // The menu is redrawn explicitly after the count changes. At 200 of 200 the notice appears,
    // while the box itself was visible all along.
    menu->RefreshUI();
    EXPECT_TRUE(notice->GetGameObject()->ActiveSelf());
}

TEST_F(MainMenu, HidesTheStarBoxWithRedPacketsOffAndTheShortcutOnceMade) {
    // Only starOpen is set; redOpen keeps its default, which is off, and that alone must hide the
    // box.
    Record().starOpen = true;
    MainUI* menu = Open(5);
    EXPECT_FALSE(menu->StarBoxButton->GetGameObject()->ActiveSelf());
    EXPECT_TRUE(menu->ShortCutButton->GetGameObject()->ActiveSelf());
    PlayerData::SetHasShortCut(true);
    // The pointer is replaced, because the first menu is closed by Reopen.
    menu = Reopen();
    EXPECT_FALSE(menu->ShortCutButton->GetGameObject()->ActiveSelf());
}

TEST_F(MainMenu, OpensSilentlyWithTheMenuMusicAndTheCoinCounter) {
    const int before = AudioManager::index();
    MainUI* menu = Open(5);
    // The index moves when a sound effect plays, so an unchanged value shows that opening made
    // none. The music is checked apart, on its own source.
    EXPECT_EQ(AudioManager::index(), before) << "no window sound";
    ASSERT_NE(AudioManager::bgm()->Clip(), nullptr);
    EXPECT_EQ(AudioManager::bgm()->Clip()->Name(), AudioNames::mainBGM);
    ASSERT_TRUE(menu->coinTrans);
    // The counter must hang directly on the menu's own transform, so that it comes and goes with
    // this window.
    EXPECT_EQ(menu->coinTrans->Parent(), menu->GetTransform());
}

struct WeekGuideCase {
    const char* name;
    int weekguide1, weekguide2, stage;
    bool signedToday, shown;
};
// clang-format off
const WeekGuideCase kWeekGuideCases[] = {
    {"NotBeforeTheFirstSignInVisit", 0, 1, 3, true, false},
    {"AfterTheSignInVisitAtLevel3", 1, 0, 3, true, true},
    {"NotPastLevel3WithoutATaskVisit", 1, 0, 4, true, false},
    {"AtLevel5AfterBothVisits", 1, 1, 5, true, true},
    {"NotPastLevel5", 1, 1, 6, true, false},
    {"NotWithoutASignInToday", 1, 1, 5, false, false},
};
// clang-format on
class MainMenuWeekGuide : public MainMenu, public ::testing::WithParamInterface<WeekGuideCase> {};

// The finger needs a sign-in today and an earlier visit to the sign-in window. In the table it
// then shows at level 3, and at level 5 if the task window was visited too. With both visits level
// 5 shows it and level 6 does not; with the sign-in visit alone it is already gone at level 4.
TEST_P(MainMenuWeekGuide, ShowsTheStartButtonsFingerOrNot) {
    const WeekGuideCase& c = GetParam();
    // The keys and the record are set before Open, because the menu decides about the finger as it
    // opens.
    PlayerData::SetInt(ePlayerKey::weekguide1, c.weekguide1);
    PlayerData::SetInt(ePlayerKey::weekguide2, c.weekguide2);
    Record().hasSignInToday = c.signedToday;
    MainUI* menu = Open(c.stage);
    eng::Transform* finger = menu->startGameButton->GetTransform()->Find("signFinger");
    ASSERT_NE(finger, nullptr);
    EXPECT_EQ(finger->GetGameObject()->ActiveSelf(), c.shown);
}
INSTANTIATE_TEST_SUITE_P(Keys, MainMenuWeekGuide, ::testing::ValuesIn(kWeekGuideCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Guides to newly opened features ---------------------------------------------------------------

struct GuideCase {
    const char* name;
    int stage;
    // The stored key tells which guide came last: 2 after the toy room's, 3 after endless mode's.
    // A player at level 15 with 0 goes straight to 3, so the toy room guide is not made up for
    // later.
    int storedBefore;
    eng::ObjRef<eng::Button> MainUI::*target;  // Null: no guide.
    bool mask;
    int storedAfter;
};
// clang-format off
const GuideCase kGuideCases[] = {
    {"ToTheToyRoomAtLevel10", 10, 0, &MainUI::CollectButton, false, 2},
    {"ToEndlessModeAtLevel15", 15, 2, &MainUI::EndlessBtn, true, 3},
    {"ToEndlessModeAtLevel15WithoutTheToyRoomsFirst", 15, 0, &MainUI::EndlessBtn, true, 3},
    {"NoneAtLevel10OnceShown", 10, 2, nullptr, false, 2},
    {"NoneAtLevel15OnceShown", 15, 3, nullptr, false, 3},
    {"NoneForAPlayerWhoFirstArrivesAt16", 16, 0, nullptr, false, 0},
    {"NoneAtLevel11", 11, 0, nullptr, false, 0},
};
// clang-format on
class MainMenuGuides : public MainMenu, public ::testing::WithParamInterface<GuideCase> {};

// Each case opens the menu once. If a guide is expected, the test also closes it and opens a new
// menu at the same level, which must stay without a guide because the key is already stored.
TEST_P(MainMenuGuides, PointAtTheFeatureOnceAndOnlyOnItsLevel) {
    const GuideCase& c = GetParam();
    PlayerData::SetInt(ePlayerKey::guide, c.storedBefore);
    MainUI* menu = Open(c.stage);
    auto* guide = dynamic_cast<GuideUI*>(UIManager::instance()->GetShowInstance(eUIType::GuideUI));
    // Read while the guide is still open, so the key is stored when the guide shows and not when
    // the player finishes it. Leaving the game in the middle does not bring it back.
    EXPECT_EQ(PlayerData::GetInt(ePlayerKey::guide), c.storedAfter);
    if (c.target == nullptr) {
        EXPECT_EQ(guide, nullptr);
        return;
    }
    ASSERT_NE(guide, nullptr);
    // The guide must point at the button's own transform in this menu, not just be open.
    EXPECT_EQ(guide->guideObj.Get(), (menu->*c.target)->GetTransform());
    EXPECT_EQ(guide->maskBg->ActiveSelf(), c.mask);
    EXPECT_FALSE(guide->mesRoot->GetGameObject()->ActiveSelf()) << "no explanation panel";
    // The finger on the start button must not compete with the guide for the player's attention.
    EXPECT_FALSE(menu->startGameButton->GetTransform()->Find("signFinger")->GetGameObject()->ActiveSelf());

    guide->Close();
    // Half a second lets the guide's closing run out before the menu is replaced.
    app_.StepSeconds(0.5f);
    Reopen();
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::GuideUI), nullptr) << "once";
}
INSTANTIATE_TEST_SUITE_P(Levels, MainMenuGuides, ::testing::ValuesIn(kGuideCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenu, ATapOnTheGuidedEndlessButtonEndsTheGuideAndOpensEndlessMode) {
    // With 2 stored, the toy room's guide counts as seen, and at level 15 the endless guide is
    // due.
    PlayerData::SetInt(ePlayerKey::guide, 2);
    MainUI* menu = Open(15);
    ASSERT_NE(UIManager::instance()->GetShowInstance(eUIType::GuideUI), nullptr);
    // The ranking is open at level 15, so if the mask let this tap through, RankUI would appear
    // among the open windows.
    Tap(menu->RankBtn);  // On the mask, away from the hole: nothing.
    EXPECT_THAT(OpenBesidesMenu(), ElementsAre(eUIType::GuideUI));
    // One tap must do both: end the guide and reach the button under it. After the wait just the
    // endless window may be left.
    Tap(menu->EndlessBtn);
    app_.StepSeconds(0.5f);
    EXPECT_THAT(OpenBesidesMenu(), ElementsAre(eUIType::BattleEndlessStartUI));
}

TEST_F(MainMenu, ATapOnTheGuidedToyRoomButtonEndsTheGuideAndEntersTheRoom) {
    MainUI* menu = Open(10);
    ASSERT_NE(UIManager::instance()->GetShowInstance(eUIType::GuideUI), nullptr);
    // Cleared so that the check below proves the tap gave no locked message at level 10.
    said_.clear();
    Tap(menu->CollectButton);  // No mask: the tap reaches the button itself.
    app_.StepSeconds(0.5f);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::GuideUI), nullptr);
    EXPECT_THAT(said_, IsEmpty());
    ASSERT_TRUE(app_.StepUntil([] { return eng::SceneLoader::ActiveSceneName() == "toyroom"; }, 60));
}

// ---- Random pop-ups ---------------------------------------------------------------------------------

struct NoPopupCase {
    const char* name;
    bool redOpen, isNew;
    int stage;
};
class MainMenuNoPopup : public MainMenu, public ::testing::WithParamInterface<NoPopupCase> {};

// Each case breaks one of the three conditions: red packets on, not a new player, past level 1.
// For example, ForANewPlayer has red packets on and level 5, so isNew alone must stop the pop-ups.
TEST_P(MainMenuNoPopup, OpensNone) {
    Record().redOpen = GetParam().redOpen;
    Record().isNew = GetParam().isNew;
    Open(GetParam().stage);
    EXPECT_THAT(OpenBesidesMenu(), IsEmpty());
    // The flag for this run must stay unset, so that the pop-ups can still come once the player
    // meets the conditions.
    EXPECT_FALSE(MainUI::hasPopped);
}
INSTANTIATE_TEST_SUITE_P(Players, MainMenuNoPopup,
                         ::testing::Values(NoPopupCase{"WithRedPacketsOff", false, false, 5},
                                           NoPopupCase{"ForANewPlayer", true, true, 5},
                                           NoPopupCase{"AtLevel1", true, false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainMenu, WithRedPacketsOnOpensTwoDifferentPopupsOneAfterTheOtherOncePerRun) {
    Record().redOpen = true;  // The record's copy is always off; a test forces it.
    Open(5);
    std::vector<eUIType> open = OpenBesidesMenu();
    ASSERT_EQ(open.size(), 1u) << "one pop-up at a time";
    const eUIType first = open[0];
    auto* pop = dynamic_cast<PopUIBase*>(UIManager::instance()->GetShowInstance(first));
    ASSERT_NE(pop, nullptr);
    // The same window class also serves visits by button, so the background shows that it was
    // opened as a pop-up.
    EXPECT_TRUE(pop->bgPop->ActiveSelf()) << "on its pop-up background";
    EXPECT_FALSE(pop->bgNormal->ActiveSelf());

    pop->Close();
    // The second pop-up is opened by the closing of the first, and this frame lets that happen.
    app_.StepFrames(1);
    open = OpenBesidesMenu();
    ASSERT_EQ(open.size(), 1u) << "the second follows when the first closes";
    EXPECT_NE(open[0], first);
    auto* second = dynamic_cast<PopUIBase*>(UIManager::instance()->GetShowInstance(open[0]));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->bgPop->ActiveSelf());
    second->Close();
    app_.StepFrames(1);
    EXPECT_THAT(OpenBesidesMenu(), IsEmpty()) << "two, not three";

    // The new menu meets the same conditions, but the mark that the pop-ups were shown belongs to
    // the run and not to the window.
    Reopen();
    EXPECT_THAT(OpenBesidesMenu(), IsEmpty()) << "never again in this run";
}

TEST_F(MainMenu, APlayerWhoSignedInTodayNeverGetsTheSignInAmongThePopups) {
    Record().redOpen = true;
    Record().hasSignInToday = true;
    Record().stage = 5;
    // The choice is random, so one run without the sign-in could be luck. Each seed replays the
    // opening with its own draw, and both pop-ups are checked, which makes 48 looks in all.
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        eng::Random::Seed(seed);
        // Clears the once-per-run mark; without this, every seed after the first would open no
        // pop-up and fail the size check.
        MainUI::ResetProcessState();
        Reopen();
        for (int i = 0; i < 2; ++i) {
            std::vector<eUIType> open = OpenBesidesMenu();
            ASSERT_EQ(open.size(), 1u) << "seed " << seed;
            EXPECT_NE(open[0], eUIType::SingInUI) << "seed " << seed;
            UIManager::instance()->Close(open[0]);
            // Lets the next pop-up follow in the first round. In the second round it clears the
            // last one away before the menu is opened again.
            app_.StepFrames(1);
        }
    }
}

// ---- Shortcut -----------------------------------------------------------------------------------------

class MainMenuShortCut : public MainMenu, public ::testing::WithParamInterface<bool> {};

// The parameter is the platform's answer. The reward must be the same for a made and a refused
// shortcut, so both run through identical checks.
TEST_P(MainMenuShortCut, PaysFiveOfItem3003OnceWhateverThePlatformAnswers) {
    const int before = ItemsManager::GetItemNum(MainUI::kShortCutItem);
    MainUI* menu = Open(5);
    Tap(menu->ShortCutButton);
    // The handler is called directly, so the second request is attempted whatever the button's own
    // state. There must still be just one entry in pending.
    menu->ShortCutClicked();  // A second tap while the platform asks: no second request.
    ASSERT_EQ(sdk_->pending.size(), 1u);
    sdk_->pending[0](GetParam());
    auto* reward = dynamic_cast<StandInReward*>(UIManager::instance()->GetShowInstance(eUIType::RewardUI));
    ASSERT_NE(reward, nullptr) << "the reward window shows what it pays";
    ASSERT_EQ(reward->rewards.size(), 1u);
    EXPECT_EQ(reward->rewards[0].id, 3003);
    EXPECT_EQ(reward->rewards[0].amt, 5);
    EXPECT_FALSE(reward->video) << "no video button";
    // Opening the reward window must not change the count: the payment waits for the callback that
    // the window runs on closing.
    EXPECT_EQ(ItemsManager::GetItemNum(3003), before) << "paid when the window closes";
    reward->Close();
    app_.StepFrames(1);
    EXPECT_EQ(ItemsManager::GetItemNum(3003), before + 5);
    EXPECT_TRUE(PlayerData::hasShortCut());
    EXPECT_FALSE(menu->ShortCutButton->GetGameObject()->ActiveSelf());

    // The kept callback is run a second time, after the reward was paid.
    sdk_->pending[0](GetParam());  // The platform answers again.
    // A second reward window is allowed here but may not pay. It is closed if it appears, so that
    // a second payment would show in the count.
    if (UIBase* again = UIManager::instance()->GetShowInstance(eUIType::RewardUI)) {
        again->Close();
        app_.StepFrames(1);
    }
    EXPECT_EQ(ItemsManager::GetItemNum(3003), before + 5) << "once";
}
INSTANTIATE_TEST_SUITE_P(Answers, MainMenuShortCut, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Made" : "Refused"; });

TEST_F(MainMenu, TheShortcutRewardShowsOnTheRealRewardListAndIsPaidByItsFetchButtonOnce) {
    // The shipped reward list instead of the stand-in.
    const size_t at = std::find(kStandIns.begin(), kStandIns.end(), eUIType::RewardUI) - kStandIns.begin();
    ASSERT_TRUE(saved_[at]) << "the shell registers the reward list";
    UIRegistry::RegisterFactory(eUIType::RewardUI, saved_[at]);
    eng::Resources::UnregisterText("ui/RewardUI");
    eng::UnloadTemplate("ui/RewardUI");

    MainUI* menu = Open(5);
    Tap(menu->ShortCutButton);
    ASSERT_EQ(sdk_->pending.size(), 1u);
    sdk_->pending[0](false);  // The platform could not make it: paid all the same.
    // Also gives the list time to be ready for the tap on its fetch button further down.
    app_.StepSeconds(0.5f);   // The pop-in.
    auto* list = dynamic_cast<RewardUI*>(UIManager::instance()->GetShowInstance(eUIType::RewardUI));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->rewards.size(), 1u);
    EXPECT_EQ(list->rewards[0].id, 3003);
    EXPECT_EQ(list->rewards[0].amt, 5);
    // The first row is found by its path in the template; 5 pieces must read "+5" on its label.
    eng::Transform* amount = list->content->Find("RewardItem/icon/amout");
    ASSERT_NE(amount, nullptr);
    EXPECT_EQ(amount->GetGameObject()->GetComponent<eng::Text>()->text, "+5");
    EXPECT_FALSE(list->AdsButton->GetGameObject()->ActiveSelf()) << "no video button";
    EXPECT_EQ(ItemsManager::GetItemNum(3003), 0) << "paid when the list closes";

    Tap(list->FetchButton);
    app_.StepSeconds(0.5f);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::RewardUI), nullptr);
    EXPECT_EQ(ItemsManager::GetItemNum(3003), 5);
    EXPECT_TRUE(PlayerData::hasShortCut());
    EXPECT_FALSE(menu->ShortCutButton->GetGameObject()->ActiveSelf());
    sdk_->pending[0](true);  // A late second answer.
    app_.StepSeconds(0.5f);
    // If the late answer opens the list again, it is fetched too, so that a second payment would
    // be seen in the count.
    if (auto* again = dynamic_cast<RewardUI*>(UIManager::instance()->GetShowInstance(eUIType::RewardUI))) {
        Tap(again->FetchButton);
        app_.StepSeconds(0.5f);
    }
    EXPECT_EQ(ItemsManager::GetItemNum(3003), 5) << "once";
}

TEST_F(MainMenu, TheShortcutRewardIsPaidAlsoWithoutAWindowToShowItIn) {
    NotBuilt(eUIType::RewardUI);
    MainUI* menu = Open(5);
    Tap(menu->ShortCutButton);
    ASSERT_EQ(sdk_->pending.size(), 1u);
    sdk_->pending[0](false);
    // No frame is stepped between the answer and this check, so with no window to wait for the
    // payment must come within the answer itself.
    EXPECT_EQ(ItemsManager::GetItemNum(3003), 5);
    EXPECT_TRUE(PlayerData::hasShortCut());
}

// ---- Ranking reward -----------------------------------------------------------------------------------

// The adapter speaks https only and no test server here has a past ranking to report, so these
// count the requests; the reply's way to the reward window is the adapter's (HttpAdapter tests).
class MainMenuRankReward : public MainMenu {
protected:
    void SetUp() override {
        // The base set-up comes first, so that the observer is installed on a ready client and
        // before any menu opens.
        MainMenu::SetUp();
        eng::HttpClient::Get().SetSendObserver([this](const eng::HttpRequest& r) {
            // The menu may send other requests too, so just those to the reward address count.
            // They are counted when sent, and so count although the server cannot be reached.
            if (r.url.find("Brightlake_Reward") != std::string::npos) {
                ++asked_;
            }
        });
    }
    void TearDown() override {
        // The observer refers to this fixture, so it is removed before the base takes the rest
        // down.
        eng::HttpClient::Get().SetSendObserver({});
        MainMenu::TearDown();
    }
    int asked_ = 0;
};

TEST_F(MainMenuRankReward, IsNotAskedForBelowTheEndlessLevel) {
    // Level 14 is the last one below the endless level of 15.
    Open(14);
    EXPECT_EQ(asked_, 0);
}

// The count goes 1 for the first menu, still 1 when it is shown again, 2 after an hour and 3 for a
// new menu. The last step comes in the same hour as the one before, so the time of the last
// request must belong to the window and not to the process.
TEST_F(MainMenuRankReward, IsAskedForByEveryNewMenuAndOncePerHourByTheSameOne) {
    MainUI* menu = Open(15);
    EXPECT_EQ(asked_, 1);
    menu->Show();
    EXPECT_EQ(asked_, 1) << "the same window in the same hour";
    // The clock is moved by 3600 seconds, one full hour, without waiting; Show then has to see the
    // new time.
    eng::WallClock::AdvanceFake(3600);
    menu->Show();
    EXPECT_EQ(asked_, 2) << "the next hour";
    Reopen();
    EXPECT_EQ(asked_, 3) << "a new window, as every load of the main scene makes";
}

TEST_F(MainMenu, MoreStarMoneySendsTenRedPacketsFlyingToTheStarBox) {
    Record().starOpen = true;
    Record().redOpen = true;
    MainUI* menu = Open(5);
    // The box must be visible, as its position is what the packets are measured against.
    ASSERT_TRUE(menu->StarBoxButton->GetGameObject()->ActiveInHierarchy());
    const eng::Vec2 box =
        menu->StarBoxButton->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter();
    EventCenter::FlyStarRedPacket.Invoke();
    // Each packet's nearest approach to the box, by object, over the whole flight.
    std::map<std::pair<uint32_t, uint32_t>, float> nearest;
    // Four seconds at 60 frames each. The packets are sampled on each frame because one that has
    // arrived may be hidden or gone at the end.
    for (int frame = 0; frame < 4 * 60; ++frame) {
        app_.StepFrames(1);
        eng::Transform* layer = UIManager::instance()->messageRoot.Get();
        for (int i = 0; i < layer->ChildCount(); ++i) {
            eng::GameObject* obj = layer->GetChild(i)->GetGameObject();
            if (obj->Name().starts_with("redPacket") && obj->ActiveInHierarchy()) {
                const float d =
                    eng::Vec2::Distance(obj->GetComponent<eng::RectTransform>()->ScreenCenter(), box);
                // Index and generation together identify an object, so a packet that takes over
                // the slot of a destroyed one still counts as a new one. The first sighting adds
                // the entry and later ones just lower its distance.
                auto [it, added] = nearest.emplace(std::pair{obj->Id().index, obj->Id().generation}, d);
                it->second = std::min(it->second, d);
            }
        }
    }
    // Checked before the distances, because the loop below would pass without a single packet.
    ASSERT_EQ(nearest.size(), 10u) << "ten red packets flew";
    // Screen distances grow with the canvas scale, so the limit in canvas units is multiplied by
    // it. At a scale of 2, for instance, the slack of 30 units allows 60 pixels.
    const float scale = UIManager::instance()->GetGameObject()->GetComponent<eng::Canvas>()->ScaleFactor();
    for (const auto& [id, d] : nearest) {
        EXPECT_LT(d, (Utils::kFlyArriveDist + 30) * scale) << "a packet landed away from the star box";
    }
}

// ---- Start ------------------------------------------------------------------------------------------

TEST_F(MainMenu, StartPlaysANormalLevel) {
    // The other tests stop at the menu or the toy room. This one goes on into the battle scene, so
    // it loads the physics layer settings that the fixture leaves out.
    ASSERT_TRUE(eng::PhysicsWorld::Get().LoadLayerSettings());
    // Set to the opposite first, so that the normal type found after the tap must have been
    // written by the start button.
    PlayerData::battleType = BattleType::endless;
    MainUI* menu = Open(5);
    Tap(menu->startGameButton);
    EXPECT_EQ(PlayerData::battleType, BattleType::normal);
    ASSERT_NE(SceneManager::LastLoad(), nullptr);
    // The load runs on after the tap, so the test steps until the battle scene is the active one,
    // for 300 frames at most.
    EXPECT_TRUE(app_.StepUntil([] { return eng::SceneLoader::ActiveSceneName() == "battle"; }, 300));
}

}  // namespace
}  // namespace game
