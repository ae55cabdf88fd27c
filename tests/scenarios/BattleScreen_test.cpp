// The battle screen drawn by the GL renderer off-screen while a level is played: the dealt pile on
// the table, the top bar with clock, merge count and gold, the item buttons, a merge burst at the
// middle slot with coins flying to the gold counter, and the fireworks of a win. PNGs go to
// <build>/artifacts/ for a person to look at; the checks make sure the screen is drawn, not blank.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Window.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "tests/game/battle/support/BattleFixture.h"

namespace game::battle_test {
namespace {

// Distinct colours in a region of the image, coarsely binned; a blank area has one or two.
int Colours(const eng::CapturedImage& img, int x0, int y0, int x1, int y1) {
    std::set<int> seen;
    for (int y = y0; y < y1 && y < img.height; y += 3) {
        const int row = img.height - 1 - y;
        for (int x = x0; x < x1 && x < img.width; x += 3) {
            const uint8_t* p = &img.rgba[(size_t(row) * img.width + x) * 4];
            seen.insert((p[0] / 32) * 64 + (p[1] / 32) * 8 + p[2] / 32);
        }
    }
    return static_cast<int>(seen.size());
}

class TheBattleScreen : public BattleFixture {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        auto window = eng::Window::Open(
            {.width = 750, .height = 1334, .resizable = false, .vsync = false, .hidden = true});
        if (!window) {
            GTEST_SKIP() << "no GL window here: " << window.error().message;
        }
        window_ = std::move(*window);
        auto renderer = eng::CreateGlRenderer(*window_);
        ASSERT_TRUE(renderer.has_value()) << renderer.error().message;
        renderer_ = std::move(*renderer);
        Open(5);
    }
    void TearDown() override {
        BattleFixture::TearDown();
        renderer_.reset();
        window_.reset();
    }
    eng::CapturedImage Shoot(const std::string& name) {
        renderer_->RenderFrame();
        eng::Result<eng::CapturedImage> img = renderer_->ReadPixels();
        EXPECT_TRUE(img.has_value()) << img.error().message;
        const std::filesystem::path dir = std::filesystem::path(BRIGHTLAKE_BINARY_DIR) / "artifacts";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(eng::WritePng((dir / name).string(), img->width, img->height, img->rgba));
        renderer_->Present();
        return img ? std::move(*img) : eng::CapturedImage{};
    }
    std::unique_ptr<eng::Window> window_;
    std::unique_ptr<eng::Renderer> renderer_;
};

TEST_F(TheBattleScreen, ShowsThePileTheCountersAndAMergeWithFlyingCoins) {
    const eng::CapturedImage pile = Shoot("battle-pile.png");
    EXPECT_GT(Colours(pile, 100, 400, 650, 1000), 12) << "toys of many colours on the table";
    EXPECT_GT(Colours(pile, 0, 1134, 750, 1334), 5) << "the top bar with its counters";
    EXPECT_GT(Colours(pile, 0, 0, 750, 180), 5) << "the item buttons";
    const auto kinds = Kinds();
    PickKind(kinds[0], 3);
    PickKind(kinds[1], 1);
    app_.StepUntil([&] { return B().composeCount() == 1; }, 300);
    app_.StepFrames(12);
    const eng::CapturedImage merge = Shoot("battle-merge.png");
    EXPECT_GT(Colours(merge, 0, 180, 750, 420), 6) << "the slots, the burst and the coins";
}

TEST_F(TheBattleScreen, ShowsFireworksAtTheWin) {
    for (const std::string& kind : Kinds()) {
        PickKind(kind, 3);
        app_.StepFrames(20);
    }
    app_.StepSeconds(1.0f);
    const eng::CapturedImage win = Shoot("battle-win.png");
    EXPECT_GT(Colours(win, 100, 400, 650, 1100), 6);
}

}  // namespace
}  // namespace game::battle_test
