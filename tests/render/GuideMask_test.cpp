// Screenshots of the guide overlay through the GL renderer in an offscreen window: the dark mask
// with its soft hole over the target and the finger beside it, over a button of a window
// (<build>/artifacts/guide-button.png) and over the tutorial level's first toy
// (guide-tutorial.png), for a person to look at. The checks make sure the mask darkens the screen,
// the hole lets the target through undimmed and the finger is drawn next to it.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "game/battlefront/GuideUI.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/UIManager.h"
#include "tests/render/support/BattleWindow.h"
#include "tests/render/support/Pixels.h"
#include "tests/render/support/ShellWindow.h"

namespace game {
namespace {

using eng::Vec2;
using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;

// A square of side 2 * half around a screen point.
Region Around(eng::Vec3 p, int half) {
    return {int(p.x) - half, int(p.y) - half, int(p.x) + half, int(p.y) + half};
}

using GuideOverAButton = test::ShellWindow;

TEST_F(GuideOverAButton, DarkensTheScreenAndLeavesTheButtonInItsHoleWithTheFingerBeside) {
    AddMainCamera("#4A9BF0");
    auto* canvas = eng::GameObject::Create("SceneCanvas")->AddComponent<eng::Canvas>();
    auto* sky = eng::GameObject::Create("sky", canvas->GetTransform())->AddComponent<eng::RectTransform>();
    sky->Stretch();
    sky->GetGameObject()->AddComponent<eng::Image>()->color = Hex("#7FD3FF");
    auto* button =
        eng::GameObject::Create("start", canvas->GetTransform())->AddComponent<eng::RectTransform>();
    button->anchoredPosition = {0, -300};
    button->sizeDelta = {150, 150};
    auto* face = button->GetGameObject()->AddComponent<eng::Image>();
    face->color = Hex("#FFD23C");
    face->radius = 75;

    auto* guide = UIManager::instance()->Show<GuideUI>(eUIType::GuideUI);
    ASSERT_NE(guide, nullptr);
    guide->SetData(button->GetTransform(), false, {120, 120}, false, GuideType::qiandao);
    app_.StepFrames(2);
    const eng::CapturedImage img = screen_.Shoot("guide-button.png");
    ASSERT_GT(img.width, 0);

    const eng::Vec3 p = guide->TargetScreenPoint();
    EXPECT_GT(CountNear(img, Hex("#FFD23C"), 12, Around(p, 50)), 80 * 80) << "the button shows undimmed";
    EXPECT_EQ(CountNear(img, Hex("#7FD3FF"), 12, {0, 0, 750, 200}), 0) << "the sky far away is dimmed";
    // The mask is black at 72 %: the sky shows through at 28 %, dimmed, not gone.
    EXPECT_GT(CountNear(img, Hex("#243B47"), 6, {0, 0, 750, 200}), 700 * 190);
    const eng::Vec2 tip = guide->signFinger->GetComponent<eng::RectTransform>()->ScreenCenter();
    EXPECT_GT(CountNear(img, Hex("#FFE0BD"), 12, Around({tip.x + 60, tip.y + 60, 0}, 80)), 800)
        << "the hand is drawn beside the fingertip";
}

// The tutorial level as a new player first sees it: the table under the mask, the first toy to
// pick in the hole, the finger beside it and the explanation above.
using GuideOverTheTutorial = battle_test::BattleWindow;

TEST_F(GuideOverTheTutorial, ShowsTheFirstToyInTheHoleWithTheFingerAndTheText) {
    Open(1);
    app_.StepSeconds(1);
    auto* guide = dynamic_cast<GuideUI*>(UIManager::instance()->GetShowInstance(eUIType::GuideUI));
    ASSERT_NE(guide, nullptr);
    const eng::CapturedImage img = screen_.Shoot("guide-tutorial.png");
    ASSERT_GT(img.width, 0);

    // The table's wood shows undimmed round the first toy, and only dimmed far from it.
    const eng::Vec3 p = guide->TargetScreenPoint();
    const Region hole = Around(p, 70);
    const Region corner{600, 560, 700, 620};  // The table far from the toy, clear of the panel.
    // The lit table's wood, as the theme draws it: bright beside the toy, nowhere far from it.
    const eng::Color wood = Hex("#E4C48C");
    EXPECT_GT(CountNear(img, wood, 40, hole), 1500) << "the table in the hole";
    EXPECT_EQ(CountNear(img, wood, 40, corner), 0) << "the table far away is dimmed";
    const eng::Vec2 tip = guide->signFinger->GetComponent<eng::RectTransform>()->ScreenCenter();
    EXPECT_GT(CountNear(img, Hex("#FFE0BD"), 12, Around({tip.x + 60, tip.y + 60, 0}, 80)), 800)
        << "the hand beside the toy";
    eng::Transform* text = guide->mesRoot->Find("finger");
    ASSERT_NE(text, nullptr);
    Vec2 c[4];
    text->GetGameObject()->GetComponent<eng::RectTransform>()->GetWorldCorners(c);
    EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 40, {int(c[0].x), int(c[0].y), int(c[2].x), int(c[2].y)}), 300)
        << "the explanation's text";
}

}  // namespace
}  // namespace game
