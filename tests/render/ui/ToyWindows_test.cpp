// Screenshots of the toy windows through the GL renderer off-screen at phone size: the toy-unlock
// window over the level it follows, with the new kind's four toys and its skill toy spinning in the
// window's 3-D view, and the free-use window offering toy 2308 over the sky. PNGs go to
// <build>/artifacts/unlock-toy.png and free-use.png for a person to look at; the checks make sure
// the views really hold the toys' colours and the panels, plates and buttons are drawn.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/battlefront/UnlockToy.h"
#include "game/features/FreeUseUI.h"
#include "tests/render/support/BattleWindow.h"
#include "tests/render/support/Pixels.h"
#include "tests/render/support/ShellWindow.h"

namespace game::battle_test {
namespace {

using eng::test::Area;
using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;
using eng::test::RegionOf;

using ToyWindowsScreenshot = BattleWindow;

TEST_F(ToyWindowsScreenshot, TheNewToysSpinningAfterAWin) {
    ASSERT_NO_FATAL_FAILURE(Open(2));
    for (const std::string& kind : Kinds()) {
        PickKind(kind, 3);
        app_.StepFrames(20);
    }
    ASSERT_TRUE(app_.StepUntil(
        [] { return UIManager::instance()->GetShowInstance(eUIType::UnlockToy) != nullptr; }, 400));
    app_.StepSeconds(0.8f);  // The pop-in; the toys have turned a little towards the viewer.
    auto* ui = dynamic_cast<UnlockToy*>(UIManager::instance()->GetShowInstance(eUIType::UnlockToy));
    ASSERT_NE(ui, nullptr);
    ASSERT_EQ(ui->toys.size(), 5u);
    const eng::CapturedImage img = Shoot("unlock-toy.png");
    const Region view = RegionOf(ui->renderImg.Get());
    const int area = (view.x1 - view.x0) * (view.y1 - view.y0);
    EXPECT_GT(CountNear(img, Hex("#FFF4DE"), 10, view), area / 4) << "the view's own background";
    // Every marker with a toy holds colours that are none of the view's plain ones (its cream, the
    // glow's yellows, the skill band's pink): the toy's own.
    const char* plain[] = {"#FFF4DE", "#FFD23C", "#FFE45C", "#FFF8E1",
                           "#FFF3B0", "#FFE9F7", "#F7B8E3", "#F5D9A6"};
    const auto toyPixels = [&](Region m) {
        int n = 0;
        for (int y = m.y0; y < m.y1; ++y) {
            for (int x = m.x0; x < m.x1; ++x) {
                int hits = 0;
                for (const char* c : plain) {
                    hits += CountNear(img, Hex(c), 40, {x, y, x + 1, y + 1});
                }
                n += hits == 0 ? 1 : 0;
            }
        }
        return n;
    };
    for (size_t i = 0; i < 5; ++i) {
        const Region m = RegionOf(ui->births[i].Get());
        EXPECT_GT(toyPixels(m), 600) << "toy " << ui->toys[i]->Name() << " is drawn on marker " << i;
        EXPECT_GT(CountNear(img, Hex("#FFD23C"), 40, m), 100) << "the glow behind toy " << i;
    }
    const Region empty = RegionOf(ui->births[5].Get());
    EXPECT_EQ(toyPixels(empty), 0) << "the second skill place stays empty";
    eng::Transform* panel = ui->GetTransform()->Find("panel");
    const Region p = RegionOf(panel);
    EXPECT_GT(CountNear(img, eng::Color::White(), 6, p), (p.x1 - p.x0) * (p.y1 - p.y0) / 8) << "white panel";
}

class FreeUseScreenshot : public test::ShellWindow {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ShellWindow::SetUp());
        ASSERT_TRUE(eng::PhysicsWorld::Get().LoadLayerSettings());
        PlayerData::SetString(ePlayerKey::specialToies, "2305,2306");
    }
};

TEST_F(FreeUseScreenshot, Toy2308OfferedForFreeTurningInItsView) {
    AddMainCamera("#4A9BF0")->GetGameObject()->SetTag("MainCamera");
    auto* ui = UIManager::instance()->Show<FreeUseUI>(eUIType::FreeUseUI);
    ASSERT_NE(ui, nullptr);
    app_.StepSeconds(1.0f);  // The pop-in; the toy has turned a little.
    ASSERT_EQ(ui->showId, FreeUseUI::aisha);
    const eng::CapturedImage img = screen_.Shoot("free-use.png");

    const Region panel = RegionOf(ui->GetTransform()->Find("panel"));
    EXPECT_GT(CountNear(img, eng::Color::White(), 6, panel), Area(panel) / 8) << "white panel";
    const Region plate = RegionOf(ui->title.Get());
    EXPECT_GT(CountNear(img, Hex("#4AB8F0"), 40, plate), Area(plate) / 8) << "2308's ice-blue plate";
    const Region badge = RegionOf(ui->roleImage.Get());
    EXPECT_GT(CountNear(img, Hex("#FFC629"), 50, badge), Area(badge) / 20) << "the skill badge's gold rim";
    const Region button = RegionOf(ui->VideoGet.Get());
    EXPECT_GT(CountNear(img, Hex("#3FAE2A"), 50, button), Area(button) / 4) << "the green claim button";
    // The toy: colours in the middle of the view that are none of its cream backdrop's.
    const Region view = RegionOf(ui->view.Get());
    const int w = view.x1 - view.x0, h = view.y1 - view.y0;
    const Region middle{view.x0 + w / 4, view.y0 + h / 4, view.x1 - w / 4, view.y1 - h / 4};
    const int plain = CountNear(img, Hex("#FFF4DE"), 12, middle) + CountNear(img, Hex("#FFFBEF"), 12, middle);
    EXPECT_GT(Area(middle) - plain, Area(middle) / 6) << "the toy stands in its view";
}

}  // namespace
}  // namespace game::battle_test
