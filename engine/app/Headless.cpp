// The headless driver.
#include "engine/app/Headless.h"

#include <cmath>

#include "engine/app/Clock.h"
#include "engine/app/Screen.h"
#include "engine/app/Time.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/Random.h"

namespace eng {

// A run starts and ends with the process as a fresh one has it, but for the settings it was
// started with: a caller sets those first (a data folder, a server), and a test that restarts the
// game keeps them, as a restarted game reads the same settings file again.
Headless::Headless(const HeadlessDef& def) : def_(def), loop_(FrameLoopDef{}) {
    ProcessReset::AllButSettings();
    RealClock::SetFake(0);
    Time::Reset(0);  // The first stepped frame lasts one frame time, like every other.
    if (def.fakeWallClock) {
        WallClock::SetFake(def.wallUtcMs, def.wallOffsetSec);
    } else {
        WallClock::UseSystem();
    }
    Screen::SetSize(def.screenWidth, def.screenHeight);
    Random::Seed(def.seed);
    Screen::SetSafeArea({});
}

Headless::~Headless() {
    ProcessReset::AllButSettings();
    Time::Reset();
    RealClock::UseSystem();
    WallClock::UseSystem();
}

void Headless::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        RealClock::AdvanceFake(def_.frameSec);
        if (def_.fakeWallClock) {
            WallClock::AdvanceFake(def_.frameSec);
        }
        loop_.Tick();
    }
}

void Headless::StepSeconds(float seconds) {
    // Rounds up to whole frames: 0.05 s at 0.02 s a frame takes three. The small subtraction stops
    // float error from adding a frame to an exact multiple.
    StepFrames(static_cast<int>(std::ceil(seconds / def_.frameSec - 1e-4f)));
}

bool Headless::StepUntil(const std::function<bool()>& condition, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (condition()) {
            return true;
        }
        StepFrames(1);
    }
    // Checks the outcome of the last frame; with maxFrames 0 this is the only check.
    return condition();
}

void Headless::Tap(Vec2 pos) {
    PointerDown(pos);
    // Press and release fall in separate frames, so a tap takes two.
    StepFrames(1);
    PointerUp(pos);
    StepFrames(1);
}

void Headless::PressKey(KeyCode key) {
    Input::QueueKey(key, true);
    StepFrames(1);
    Input::QueueKey(key, false);
    StepFrames(1);
}

}  // namespace eng
