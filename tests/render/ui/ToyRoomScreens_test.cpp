// Screenshots of the toy room through the GL renderer off-screen at phone size: the room by day
// and by night under the miracle list, and the upgrade window open, locked and at its last level.
// PNGs go to <build>/artifacts/toyroom-*.png and miracle-*.png for a person to look at; the checks
// make sure the room, its labels and the windows' panels are really drawn.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/features/MiracleUI.h"
#include "game/features/MiracleUpgradeUI.h"
#include "game/features/ToyRoomAdapter.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneManager.h"
#include "tests/render/support/Pixels.h"
#include "tests/render/support/ShellWindow.h"

namespace game {
namespace {

using eng::test::Area;
using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;
using eng::test::RegionOf;

constexpr int64_t kMidnightChinaMs = 1798761600000LL - 8LL * 3600 * 1000;

// The frame's summed channels: a dimmer room sums lower.
double Brightness(const eng::CapturedImage& img) {
    double sum = 0;
    for (size_t i = 0; i + 3 < img.rgba.size(); i += 4) {
        sum += img.rgba[i] + img.rgba[i + 1] + img.rgba[i + 2];
    }
    return sum;
}

class ToyRoomScreenshot : public test::ShellWindow {
protected:
    void TearDown() override {
        ShellWindow::TearDown();
        eng::WallClock::UseSystem();
    }
    void Enter(int stage, int hour, int coins = 12000) {
        eng::WallClock::SetFake(kMidnightChinaMs + hour * 3600LL * 1000, 8 * 3600);
        PlayerData::serverData()->stage = stage;
        PlayerData::SetCoin(coins);
        SceneManager::LoadScene("toyroom");
        ASSERT_TRUE(app_.StepUntil(
            [] { return ToyRoomAdapter::instance() != nullptr && !eng::SceneLoader::IsLoading(); }, 30));
        app_.StepSeconds(0.5f);
    }
    MiracleUpgradeUI* OpenUpgrade(int type) {
        auto* list = dynamic_cast<MiracleUI*>(UIManager::instance()->GetShowInstance(eUIType::MiracleUI));
        EXPECT_NE(list, nullptr);
        eng::Vec2 at{-1, -1};
        for (const auto& item : list->items) {
            if (item->id == type) {
                at = item->GetComponent<eng::RectTransform>()->ScreenCenter();
            }
        }
        app_.Tap(at);
        app_.StepSeconds(1.2f);  // The camera's flight to the corner.
        return dynamic_cast<MiracleUpgradeUI*>(
            UIManager::instance()->GetShowInstance(eUIType::MiracleUpgradeUI));
    }
    // The four labels float over the room, each a white card with its orange name band.
    static void ExpectLabels(const eng::CapturedImage& img) {
        auto* list = dynamic_cast<MiracleUI*>(UIManager::instance()->GetShowInstance(eUIType::MiracleUI));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->items.size(), 4u);
        for (const auto& item : list->items) {
            const Region r = RegionOf(item.Get());
            EXPECT_GT(r.x0, -1) << item->id << " on screen";
            EXPECT_LT(r.x1, 751) << item->id << " on screen";
            EXPECT_GT(CountNear(img, eng::Color::White(), 10, r), Area(r) / 12) << item->id << "'s card";
        }
    }
};

TEST_F(ToyRoomScreenshot, TheRoomByDayAndByNight) {
    PlayerData::SetMiracleData({{101, 3}, {102, 2}, {103, 0}, {104, 0}});
    ASSERT_NO_FATAL_FAILURE(Enter(22, 12));
    const eng::CapturedImage day = Shoot("toyroom-day.png");
    ExpectLabels(day);
    EXPECT_GT(CountNear(day, Hex("#F3D9A4"), 60), 750 * 1334 / 50) << "the wooden floor";
    UIManager::instance()->CloseAll();
    app_.StepFrames(2);
    ASSERT_NO_FATAL_FAILURE(Enter(22, 22));
    const eng::CapturedImage night = Shoot("toyroom-night.png");
    ExpectLabels(night);
    EXPECT_LT(Brightness(night), Brightness(day) * 0.92) << "the night light dims the room";
}

TEST_F(ToyRoomScreenshot, TheUpgradeWindowOpenLockedAndAtItsLastLevel) {
    PlayerData::SetMiracleData({{101, 3}, {102, 0}, {103, 0}, {104, 5}});
    ASSERT_NO_FATAL_FAILURE(Enter(22, 12));
    MiracleUpgradeUI* up = OpenUpgrade(101);
    ASSERT_NE(up, nullptr);
    eng::CapturedImage img = Shoot("miracle-upgrade.png");
    const Region button = RegionOf(up->UpgradeButton.Get());
    EXPECT_GT(CountNear(img, Hex("#FFBB2B"), 45, button), Area(button) / 4) << "the upgrade button";
    EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 40, RegionOf(up->curDesc.Get())), 150) << "the effect now";
    up->Close();
    app_.StepSeconds(1.2f);

    up = OpenUpgrade(104);  // Its first level opens at 30.
    ASSERT_NE(up, nullptr);
    img = Shoot("miracle-upgrade-locked.png");
    EXPECT_GT(CountNear(img, Hex("#5E6B80"), 40, RegionOf(up->lockdesc.Get())), 150) << "第30关开启";
    EXPECT_FALSE(up->UpgradeButton->GetGameObject()->ActiveInHierarchy());
    up->Close();
    app_.StepSeconds(1.2f);

    PlayerData::serverData()->stage = 80;
    up = OpenUpgrade(104);
    ASSERT_NE(up, nullptr);
    img = Shoot("miracle-upgrade-max.png");
    const Region badge = RegionOf(up->maxLevel.Get());
    EXPECT_GT(CountNear(img, Hex("#FFD23C"), 50, badge), Area(badge) / 4) << "the max-level badge";
}

}  // namespace
}  // namespace game
