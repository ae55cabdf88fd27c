// Screenshots of the main menu through the GL renderer in an offscreen window, as the main scene
// opens it: a new player at level 1 (every side feature behind a padlock), a player at level 16
// (everything open) and one at level 5 who signed in today (the week guide's finger on the start
// button). PNGs go to <build>/artifacts/main_menu_level1.png, main_menu_level16.png and
// main_menu_level5_finger.png for a person to look at; the checks make sure the sky, the level badge
// and its digits, the gold start button, the drawn icons, the padlocks and the finger are really
// drawn where the template puts them.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/battlefront/MainUI.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/UIManager.h"
#include "tests/render/support/Pixels.h"
#include "tests/render/support/ShellWindow.h"

namespace game {
namespace {

using eng::test::Area;
using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;
using eng::test::RegionOf;

class MainMenuScreenshot : public test::ShellWindow {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShellWindow::SetUp());  // The ranking reward asks nobody.
        AddMainCamera("#7FD3FF");
    }

    MainUI* Open(int stage) {
        PlayerData::serverData() = protocol::RedPacketServerData{};
        PlayerData::serverData()->stage = stage;
        PlayerData::serverData()->hasSignInToday = true;
        MainUI* menu = UIManager::instance()->Show<MainUI>(eUIType::MainUI, true);
        EXPECT_NE(menu, nullptr);
        app_.StepSeconds(0.5f);
        return menu;
    }

    // The drawn parts every menu shows.
    void ExpectTheMenu(const eng::CapturedImage& img, MainUI* menu, const char* what) {
        Region sky{0, 1250, 750, 1334};
        EXPECT_GT(CountNear(img, Hex("#7FD3FF"), 30, sky), Area(sky) / 3) << what << ": sky at the top";
        Region badge = RegionOf(menu, "level/disc");
        EXPECT_GT(CountNear(img, Hex("#FFC629"), 60, badge), Area(badge) / 4)
            << what << ": the gold level badge";
        Region digits = RegionOf(menu, "level/stage");
        EXPECT_GT(CountNear(img, eng::Color::White(), 20, digits), 1500) << what << ": the level's digits";
        Region start = RegionOf(menu, "startGameButton");
        EXPECT_GT(CountNear(img, Hex("#FFBB2B"), 50, start), Area(start) / 3)
            << what << ": the gold start button";
        EXPECT_GT(CountNear(img, eng::Color::White(), 20, start), 1500) << what << ": its label";
        for (const char* icon :
             {"SignInButton/icon", "ShopButton/icon", "CollectButton/icon", "RankBtn/icon"}) {
            Region r = RegionOf(menu, icon);
            EXPECT_GT(CountNear(img, eng::Color::White(), 250, r) - CountNear(img, eng::Color::White(), 8, r),
                      Area(r) / 6)
                << what << ": the drawn " << icon;
        }
        Region coins = RegionOf(menu, "CoinCounter/icon");
        EXPECT_GT(CountNear(img, Hex("#FFC629"), 50, coins), Area(coins) / 4) << what << ": the coin counter";
    }
};

TEST_F(MainMenuScreenshot, ANewPlayerAtLevel1SeesTheFeaturesBehindPadlocks) {
    MainUI* menu = Open(1);
    ASSERT_NE(menu, nullptr);
    eng::CapturedImage img = screen_.Shoot("main_menu_level1.png");
    ExpectTheMenu(img, menu, "level 1");
    EXPECT_EQ(menu->stage->text, "01");
    for (const char* lock : {"SignInButton/lock", "ShopButton/lock", "TaskButton/lock", "CollectButton/lock",
                             "EndlessBtn/lock", "RankBtn/lock"}) {
        Region r = RegionOf(menu, lock);
        EXPECT_GT(CountNear(img, Hex("#FFBB2B"), 50, r), Area(r) / 6) << "the gold padlock " << lock;
    }
}

TEST_F(MainMenuScreenshot, APlayerAtLevel16SeesEverythingOpen) {
    PlayerData::SetInt(ePlayerKey::weekguide1, 1);
    PlayerData::SetInt(ePlayerKey::weekguide2, 1);
    PlayerData::SetStarNum(135);
    MainUI* menu = Open(16);
    ASSERT_NE(menu, nullptr);
    eng::CapturedImage img = screen_.Shoot("main_menu_level16.png");
    ExpectTheMenu(img, menu, "level 16");
    EXPECT_EQ(menu->stage->text, "16");
    EXPECT_EQ(menu->starProgess->text, "135/200");
    Region lock = RegionOf(menu, "EndlessBtn/icon");
    EXPECT_FALSE(menu->EndlessBtn->GetTransform()->Find("lock")->GetGameObject()->ActiveSelf());
    EXPECT_GT(CountNear(img, Hex("#BD56EC"), 70, lock), Area(lock) / 8) << "the endless mode's violet sign";
    EXPECT_FALSE(menu->startGameButton->GetTransform()->Find("signFinger")->GetGameObject()->ActiveSelf())
        << "the start finger is for level 5 and below";
}

TEST_F(MainMenuScreenshot, APlayerAtLevel5WhoSignedInTodaySeesTheFingerOnStart) {
    PlayerData::SetInt(ePlayerKey::weekguide1, 1);
    PlayerData::SetInt(ePlayerKey::weekguide2, 1);
    MainUI* menu = Open(5);
    ASSERT_NE(menu, nullptr);
    eng::CapturedImage img = screen_.Shoot("main_menu_level5_finger.png");
    ExpectTheMenu(img, menu, "level 5");
    Region finger = RegionOf(menu, "startGameButton/signFinger");
    EXPECT_GT(CountNear(img, eng::Color::White(), 12, finger), Area(finger) / 6) << "the white finger";
}

}  // namespace
}  // namespace game
