// BattleWindow: the headless level of BattleFixture drawn by the GL renderer into a hidden
// phone-sized window, so a test can take frames of a real level as the player sees them and save
// them under <build>/artifacts/ for a person to look at. Skips where no GL window opens.
#pragma once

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

class BattleWindow : public BattleFixture {
protected:
    // Opens the window and then the level; call from the test's SetUp.
    void OpenInWindow(int stage) {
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
        Open(stage);
    }
    void TearDown() override {
        BattleFixture::TearDown();
        renderer_.reset();
        window_.reset();
    }
    eng::CapturedImage Frame() {
        renderer_->RenderFrame();
        eng::Result<eng::CapturedImage> img = renderer_->ReadPixels();
        EXPECT_TRUE(img.has_value()) << img.error().message;
        renderer_->Present();
        return img ? std::move(*img) : eng::CapturedImage{};
    }
    void Save(const eng::CapturedImage& img, const std::string& name) {
        const std::filesystem::path dir = std::filesystem::path(BRIGHTLAKE_BINARY_DIR) / "artifacts";
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(eng::WritePng((dir / name).string(), img.width, img.height, img.rgba));
    }

    std::unique_ptr<eng::Window> window_;
    std::unique_ptr<eng::Renderer> renderer_;
};

}  // namespace game::battle_test
