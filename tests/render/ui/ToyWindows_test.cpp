// Screenshots of the toy windows through the GL renderer off-screen at phone size, over the level
// they follow: the toy-unlock window with the new kind's four toys and its skill toy spinning in
// the window's 3-D view. PNGs go to <build>/artifacts/unlock-toy.png for a person to look at; the
// checks make sure the view really holds the toys' colours on their markers and the panel is drawn.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/battlefront/UnlockToy.h"
#include "tests/game/battle/support/BattleFixture.h"
#include "tests/render/support/Pixels.h"
#include "tests/support/PhoneScreen.h"

namespace game::battle_test {
namespace {

using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;
using eng::test::RegionOf;

class ToyWindowsScreenshot : public BattleFixture {
protected:
    void SetUp() override {
        eng::Settings::Set("serverBaseUrl", "test://brightlake/");
        screen_ = eng::test::OpenPhoneScreen();
        ASSERT_TRUE(screen_.Ready()) << screen_.error;
    }
    void TearDown() override {
        eng::HttpClient::Get().Reset();
        BattleFixture::TearDown();
        screen_ = {};
    }
    eng::CapturedImage Shoot(const std::string& name) { return screen_.Shoot(name); }

    eng::test::PhoneScreen screen_;
};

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

}  // namespace
}  // namespace game::battle_test
