// OpenPhoneScreen: the hidden phone-sized window and its GL renderer that screenshot tests draw
// into, on SDL's off-screen video driver unless SDL_VIDEODRIVER names another (x11 under Xvfb).
// It says which step failed; a test that draws fails when either is missing, as every machine the
// tests run on can draw (see tests/render/support/BattleWindow.h).
#pragma once

#include <memory>
#include <string>

#include "engine/app/Window.h"
#include "engine/render/Renderer.h"

namespace eng::test {

struct PhoneScreen {
    enum class Step { None, Window, Renderer };

    Step failed = Step::None;  // The step that failed; None when both are there.
    std::string error;         // Names the step and gives SDL's or the renderer's reason.
    std::unique_ptr<Window> window;
    std::unique_ptr<Renderer> renderer;  // Declared after the window: it goes first.

    bool Ready() const { return failed == Step::None; }
    // Draws the frame the last step recorded, reads it back and shows it. Records a failure (and
    // returns an empty image) when it cannot be read.
    CapturedImage Frame();
    // Frame(), also kept as <build>/artifacts/<name> for a person to look at.
    CapturedImage Shoot(const std::string& name);
};

// Keeps an image as <build>/artifacts/<name>; records a failure when it cannot be written.
void SaveArtifact(const CapturedImage& img, const std::string& name);

// The 750 x 1334 portrait phone the game is laid out for, unless a test draws another size.
PhoneScreen OpenPhoneScreen(int width = 750, int height = 1334);

}  // namespace eng::test
