// The off-screen phone screen.
#include "tests/support/PhoneScreen.h"

#include <cstdlib>
#include <filesystem>
#include <utility>

#include <gtest/gtest.h>

#include "engine/render/Texture.h"

namespace eng::test {

PhoneScreen OpenPhoneScreen(int width, int height) {
    // Set before the window opens, because SDL reads the variable when its video subsystem starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);  // An explicit choice wins.
    PhoneScreen screen;
    Result<std::unique_ptr<Window>> window =
        Window::Open({.width = width, .height = height, .resizable = false, .vsync = false, .hidden = true});
    if (!window) {
        screen.failed = PhoneScreen::Step::Window;
        screen.error = "no window could be opened: " + window.error().message;
        return screen;
    }
    screen.window = std::move(*window);
    Result<std::unique_ptr<Renderer>> renderer = CreateGlRenderer(*screen.window);
    if (!renderer) {
        // The window already opened stays in the returned screen, so a non-null window does not
        // mean Ready().
        screen.failed = PhoneScreen::Step::Renderer;
        screen.error = "the window opened but no renderer could be made: " + renderer.error().message;
        return screen;
    }
    screen.renderer = std::move(*renderer);
    return screen;
}

CapturedImage PhoneScreen::Frame() {
    // Tests the pointer, not Ready(): a renderer reset after a good start leaves `failed` at None
    // and `error` empty, hence the "closed" text.
    if (!renderer) {
        ADD_FAILURE() << "no frame: " << (error.empty() ? "the screen is closed" : error);
        return {};
    }
    renderer->RenderFrame();
    Result<CapturedImage> img = renderer->ReadPixels();
    // Presenting comes after the read, since a buffer swap may leave the back buffer undefined; it
    // also happens when the read failed.
    renderer->Present();
    if (!img) {
        ADD_FAILURE() << "no frame: " << img.error().message;
        return {};
    }
    return std::move(*img);
}

CapturedImage PhoneScreen::Shoot(const std::string& name) {
    CapturedImage img = Frame();
    // Frame() has already recorded the failure behind an empty image, so nothing is written.
    if (img.width > 0) {
        SaveArtifact(img, name);
    }
    return img;
}

void SaveArtifact(const CapturedImage& img, const std::string& name) {
    const std::filesystem::path dir = std::filesystem::path(BRIGHTLAKE_BINARY_DIR) / "artifacts";
    std::error_code made;
    // With an error code this does not throw on a filesystem error; a folder that could not be
    // made surfaces as the failed PNG write below.
    std::filesystem::create_directories(dir, made);
    Result<void> saved = WritePng((dir / name).string(), img.width, img.height, img.rgba);
    EXPECT_TRUE(saved.has_value()) << saved.error().message;
}

}  // namespace eng::test
