// Screenshots of the menu's side windows through the GL renderer in an offscreen window, each over
// the main menu as its button opens it: the settings (settings.png), the offline earnings after an
// hour and a half away (offline.png), the tasks with one to collect and one collected (tasks.png),
// the shop (shop.png), and the menu with the notice lamp's banner forced on (lamp_banner.png), in
// <build>/artifacts for a person to look at. The checks make sure the panels, their texts, icons
// and buttons are really drawn where the templates put them.
#include <string>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battlefront/MainUI.h"
#include "game/features/DailyTaskUI.h"
#include "game/features/LampTipsScrollView.h"
#include "game/features/OfflineManager.h"
#include "game/features/OfflineUI.h"
#include "game/features/SettingUI.h"
#include "game/features/ShopItem.h"
#include "game/features/ShopUI.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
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

class SideWindowsScreenshot : public test::ShellWindow {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShellWindow::SetUp());  // The menu's requests ask nobody.
        AddMainCamera("#7FD3FF");
        PlayerData::serverData()->stage = 16;
        PlayerData::serverData()->hasSignInToday = true;
        PlayerData::serverData()->_id = "5f3a9c2e7b1d4a6f8e0c2b4d6f8a0c2e";
        PlayerData::SetName("快乐小熊");
        PlayerData::SetCoin(12850);
    }
    void OpenMenu() {
        ASSERT_NE(UIManager::instance()->Show<MainUI>(eUIType::MainUI, true), nullptr);
        app_.StepSeconds(0.5f);
    }
    template <typename T>
    T* Over(eUIType type) {
        T* w = UIManager::instance()->Show<T>(type);
        EXPECT_NE(w, nullptr);
        app_.StepSeconds(0.6f);
        return w;
    }
    // The white panel fills most of its rectangle, and the header carries the white title.
    void ExpectPanel(const eng::CapturedImage& img, const UIBase* w, const char* what) {
        const Region panel = RegionOf(w, "panel");
        EXPECT_GT(CountNear(img, eng::Color::White(), 8, panel), Area(panel) / 6)
            << what << ": the white panel";
        const Region header = RegionOf(w, "panel/header");
        EXPECT_GT(CountNear(img, Hex("#FF9A2C"), 40, header), Area(header) / 4)
            << what << ": the orange header";
        EXPECT_GT(CountNear(img, eng::Color::White(), 10, RegionOf(w, "panel/header/title")), 400)
            << what << ": the title";
    }
};

TEST_F(SideWindowsScreenshot, TheSettings) {
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    PlayerData::SetInt(ePlayerKey::haptic, 0);
    auto* w = Over<SettingUI>(eUIType::SettingUI);
    ASSERT_NE(w, nullptr);
    const eng::CapturedImage img = screen_.Shoot("settings.png");
    ExpectPanel(img, w, "settings");
    EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 40, RegionOf(w->nameText.Get())), 300) << "the name";
    EXPECT_GT(CountNear(img, Hex("#9A7A5A"), 40, RegionOf(w->info.Get())), 150) << "the id's head";
    EXPECT_GT(CountNear(img, Hex("#3FAE2A"), 50, RegionOf(w, "panel/soundToggle/ClickButton")), 1500)
        << "sound on: green";
    EXPECT_GT(CountNear(img, Hex("#9AA8BC"), 40, RegionOf(w, "panel/hapticToggle/ClickButton")), 1500)
        << "haptic off: grey";
}

TEST_F(SideWindowsScreenshot, TheOfflineEarnings) {
    PlayerData::SetString(
        ePlayerKey::lastOfflineEarning,
        Utils::ConverDT2Secs(Utils::LocalDateTime(Utils::LocalSeconds(eng::WallClock::NowLocal()) - 5430)));
    eng::GameObject::Create("LoadingController")->AddComponent<OfflineManager>();
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    auto* w = Over<OfflineUI>(eUIType::OfflineUI);
    ASSERT_NE(w, nullptr);
    const eng::CapturedImage img = screen_.Shoot("offline.png");
    ExpectPanel(img, w, "offline");
    EXPECT_GT(CountNear(img, Hex("#FF8A1F"), 40, RegionOf(w->totalTime.Get())), 800) << "01:30:30";
    EXPECT_GT(CountNear(img, Hex("#FFC629"), 40, RegionOf(w->normalGainGold.Get())), 300) << "the gold";
    EXPECT_GT(CountNear(img, Hex("#FFBB2B"), 50, RegionOf(w->normalFetch.Get())), 4000) << "collect";
    EXPECT_GT(CountNear(img, Hex("#5FC441"), 50, RegionOf(w->AdsButton.Get())), 4000) << "the video";
}

TEST_F(SideWindowsScreenshot, TheTasks) {
    PlayerData::SetInt(TaskItem::GetStorageKey(TaskItem::kLevelsStarted), 3);
    PlayerData::SetInt(TaskItem::GetStorageKey(TaskItem::kVideosWatched), 3);
    PlayerData::SetInt(TaskItem::TaskFetchedKey(TaskItem::kVideosWatched), 1);
    PlayerData::SetInt(TaskItem::GetStorageKey(TaskItem::kItemsUsed), 1);
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    auto* w = Over<DailyTaskUI>(eUIType::TaskUI);
    ASSERT_NE(w, nullptr);
    const eng::CapturedImage img = screen_.Shoot("tasks.png");
    ExpectPanel(img, w, "tasks");
    ASSERT_EQ(w->items.size(), 4u);
    for (const auto& row : w->items) {
        const Region r = RegionOf(row.Get());
        EXPECT_GT(CountNear(img, Hex("#FFF6E5"), 10, r), Area(r) / 4)
            << row->GetGameObject()->Name() << ": the card";
        EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 40, RegionOf(row->title.Get())), 250)
            << row->GetGameObject()->Name() << ": the title";
    }
    EXPECT_GT(CountNear(img, Hex("#3FAE2A"), 40, RegionOf(w->items[2]->fetched.Get())), 300) << "the stamp";
}

TEST_F(SideWindowsScreenshot, TheShop) {
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    auto* w = Over<ShopUI>(eUIType::ShopUI);
    ASSERT_NE(w, nullptr);
    const eng::CapturedImage img = screen_.Shoot("shop.png");
    ExpectPanel(img, w, "shop");
    const auto rows = w->itemContent->GetGameObject()->GetComponentsInChildren<ShopItem>();
    ASSERT_EQ(rows.size(), 6u);
    for (ShopItem* row : rows) {
        const Region r = RegionOf(row);
        EXPECT_GT(CountNear(img, Hex("#FFF6E5"), 10, r), Area(r) / 5) << "row " << row->data.id;
        const Region icon = RegionOf(row->icon.Get());
        EXPECT_LT(CountNear(img, eng::Color::White(), 6, icon), Area(icon) * 3 / 4)
            << "row " << row->data.id << ": its icon";
    }
}

TEST_F(SideWindowsScreenshot, TheMenuWithTheNoticeLamp) {
    ASSERT_NO_FATAL_FAILURE(OpenMenu());
    auto* menu = dynamic_cast<MainUI*>(UIManager::instance()->GetShowInstance(eUIType::MainUI));
    ASSERT_NE(menu, nullptr);
    auto* lamp = menu->GetGameObject()->GetComponentInChildren<LampTipsScrollView>(true);
    ASSERT_NE(lamp, nullptr);
    EXPECT_FALSE(lamp->GetGameObject()->ActiveSelf()) << "hidden with red packets off";
    // Forced on, as with red packets on (a record taken in never has them).
    lamp->GetGameObject()->SetActive(true);
    // The first line waits up to 2 s and slides in over 1 s; it stays 1 s.
    ASSERT_TRUE(app_.StepUntil(
        [&] {
            return !lamp->lampTipsItems.empty() && lamp->lampTipsItems.back() &&
                   lamp->lampTipsItems.back()->root->anchoredPosition.x == 0;
        },
        200));
    const eng::CapturedImage img = screen_.Shoot("lamp_banner.png");
    const Region banner = RegionOf(lamp);
    EXPECT_GT(CountNear(img, Hex("#FF0000"), 60, banner), 200) << "the red name and amount";
    EXPECT_GT(CountNear(img, eng::Color::White(), 20, banner), 300) << "the white words";
}

}  // namespace
}  // namespace game
