// Screenshots of the guide overlay through the GL renderer in an offscreen window: the dark mask
// with its soft hole over the target and the finger beside it, over a button of a window
// (<build>/artifacts/guide-button.png) and over the tutorial level's first toy
// (guide-tutorial.png), for a person to look at. The checks make sure the mask darkens the screen,
// the hole lets the target through undimmed and the finger is drawn next to it.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Window.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/ProcessReset.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "game/battlefront/BattleComponents.h"
#include "game/battlefront/GuideUI.h"
#include "game/shell/UIManager.h"
#include "tests/game/battle/support/BattleFixture.h"
#include "tests/render/support/Pixels.h"

namespace game {
namespace {

using eng::Vec2;
using eng::test::CountNear;
using eng::test::Region;

eng::Color Hex(const char* hex) {
    return *eng::Color::FromHex(hex);
}

// A square of side 2 * half around a screen point.
Region Around(eng::Vec3 p, int half) {
    return {int(p.x) - half, int(p.y) - half, int(p.x) + half, int(p.y) + half};
}

std::optional<eng::CapturedImage> Shoot(eng::Renderer& renderer, const char* name) {
    renderer.RenderFrame();
    eng::Result<eng::CapturedImage> img = renderer.ReadPixels();
    EXPECT_TRUE(img.has_value()) << img.error().message;
    if (!img) {
        return std::nullopt;
    }
    std::filesystem::path dir = std::filesystem::path(BRIGHTLAKE_BINARY_DIR) / "artifacts";
    std::filesystem::create_directories(dir);
    eng::Result<void> saved = eng::WritePng((dir / name).string(), img->width, img->height, img->rgba);
    EXPECT_TRUE(saved.has_value()) << saved.error().message;
    renderer.Present();
    return std::move(*img);
}

class GuideOverAButton : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
        eng::RegisterEngineComponents();
        RegisterBattleComponents();
        auto window = eng::Window::Open(
            {.width = 750, .height = 1334, .resizable = false, .vsync = false, .hidden = true});
        ASSERT_TRUE(window.has_value()) << window.error().message;
        window_ = std::move(*window);
        auto renderer = eng::CreateGlRenderer(*window_);
        ASSERT_TRUE(renderer.has_value()) << renderer.error().message;
        renderer_ = std::move(*renderer);
    }
    void TearDown() override {
        eng::ProcessReset::All();
        eng::PlayerPrefs::Close();
    }

    eng::Headless app_{{.screenWidth = 750, .screenHeight = 1334}};
    std::unique_ptr<eng::Window> window_;
    std::unique_ptr<eng::Renderer> renderer_;
};

TEST_F(GuideOverAButton, DarkensTheScreenAndLeavesTheButtonInItsHoleWithTheFingerBeside) {
    eng::Camera* cam = eng::GameObject::Create("Main Camera")->AddComponent<eng::Camera>();
    cam->backgroundColor = Hex("#4A9BF0");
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
    std::optional<eng::CapturedImage> img = Shoot(*renderer_, "guide-button.png");
    ASSERT_TRUE(img.has_value());

    const eng::Vec3 p = guide->TargetScreenPoint();
    EXPECT_GT(CountNear(*img, Hex("#FFD23C"), 12, Around(p, 50)), 80 * 80) << "the button shows undimmed";
    EXPECT_EQ(CountNear(*img, Hex("#7FD3FF"), 12, {0, 0, 750, 200}), 0) << "the sky far away is dimmed";
    // The mask is black at 72 %: the sky shows through at 28 %, dimmed, not gone.
    EXPECT_GT(CountNear(*img, Hex("#243B47"), 6, {0, 0, 750, 200}), 700 * 190);
    const eng::Vec2 tip = guide->signFinger->GetComponent<eng::RectTransform>()->ScreenCenter();
    EXPECT_GT(CountNear(*img, Hex("#FFE0BD"), 12, Around({tip.x + 60, tip.y + 60, 0}, 80)), 800)
        << "the hand is drawn beside the fingertip";
}

// The tutorial level as a new player first sees it: the table under the mask, the first toy to
// pick in the hole, the finger beside it and the explanation above.
class GuideOverTheTutorial : public battle_test::BattleFixture {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        auto window = eng::Window::Open(
            {.width = 750, .height = 1334, .resizable = false, .vsync = false, .hidden = true});
        ASSERT_TRUE(window.has_value()) << window.error().message;
        window_ = std::move(*window);
        auto renderer = eng::CreateGlRenderer(*window_);
        ASSERT_TRUE(renderer.has_value()) << renderer.error().message;
        renderer_ = std::move(*renderer);
    }
    void TearDown() override {
        BattleFixture::TearDown();
        renderer_.reset();
        window_.reset();
    }
    std::unique_ptr<eng::Window> window_;
    std::unique_ptr<eng::Renderer> renderer_;
};

TEST_F(GuideOverTheTutorial, ShowsTheFirstToyInTheHoleWithTheFingerAndTheText) {
    Open(1);
    app_.StepSeconds(1);
    auto* guide = dynamic_cast<GuideUI*>(UIManager::instance()->GetShowInstance(eUIType::GuideUI));
    ASSERT_NE(guide, nullptr);
    std::optional<eng::CapturedImage> img = Shoot(*renderer_, "guide-tutorial.png");
    ASSERT_TRUE(img.has_value());

    // The table's wood shows undimmed round the first toy, and only dimmed far from it.
    const eng::Vec3 p = guide->TargetScreenPoint();
    const Region hole = Around(p, 70);
    const Region corner{600, 560, 700, 620};  // The table far from the toy, clear of the panel.
    // The lit table's wood, as the theme draws it: bright beside the toy, nowhere far from it.
    const eng::Color wood = Hex("#E4C48C");
    EXPECT_GT(CountNear(*img, wood, 40, hole), 1500) << "the table in the hole";
    EXPECT_EQ(CountNear(*img, wood, 40, corner), 0) << "the table far away is dimmed";
    const eng::Vec2 tip = guide->signFinger->GetComponent<eng::RectTransform>()->ScreenCenter();
    EXPECT_GT(CountNear(*img, Hex("#FFE0BD"), 12, Around({tip.x + 60, tip.y + 60, 0}, 80)), 800)
        << "the hand beside the toy";
    eng::Transform* text = guide->mesRoot->Find("finger");
    ASSERT_NE(text, nullptr);
    Vec2 c[4];
    text->GetGameObject()->GetComponent<eng::RectTransform>()->GetWorldCorners(c);
    EXPECT_GT(CountNear(*img, Hex("#5A3A1A"), 40, {int(c[0].x), int(c[0].y), int(c[2].x), int(c[2].y)}), 300)
        << "the explanation's text";
}

}  // namespace
}  // namespace game
