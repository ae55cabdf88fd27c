// Headless: drives the real frame loop with no window, no sound and fixed time, for tests, the
// autoplay bot and `brightlake --headless`. It fakes the real-time and (unless told not to) the
// wall clock, advancing both by exactly one frame time per frame, and injects pointer and key
// events. One at a time.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/app/FrameLoop.h"
#include "engine/input/Input.h"
#include "engine/math/Vec.h"

namespace eng {

struct HeadlessDef {
    float frameSec = 1.0f / 60.0f;
    int screenWidth = 750;
    int screenHeight = 1334;
    uint32_t seed = 12345;              // Seeds eng::Random.
    int64_t wallUtcMs = 1798761600000;  // 2027-01-01 00:00 UTC.
    int wallOffsetSec = 8 * 3600;       // China time.
    // False: the wall clock is the system's (wallUtcMs and wallOffsetSec unused), for a run whose
    // stored dates must be true ones, such as a headless run on the player's own data.
    bool fakeWallClock = true;
};

class Headless {
public:
    explicit Headless(const HeadlessDef& def = {});
    // Both reset the process state but the settings (ProcessReset); this also restores the system
    // clocks.
    ~Headless();
    Headless(const Headless&) = delete;
    Headless& operator=(const Headless&) = delete;

    void StepFrames(int frames);
    void StepSeconds(float seconds);  // Whole frames, rounded up.
    // Steps until the condition holds or maxFrames pass; returns whether it held.
    bool StepUntil(const std::function<bool()>& condition, int maxFrames = 600);

    // Screen pixels, origin bottom-left. Events take effect in the next stepped frame.
    void PointerDown(Vec2 pos) { Input::QueuePointer({PointerEvent::Type::Down, pos, 0}); }
    void PointerMove(Vec2 pos) { Input::QueuePointer({PointerEvent::Type::Move, pos, 0}); }
    void PointerUp(Vec2 pos) { Input::QueuePointer({PointerEvent::Type::Up, pos, 0}); }
    void Tap(Vec2 pos);          // Down, one frame, up, one frame.
    void PressKey(KeyCode key);  // Down, one frame, up, one frame.

    FrameLoop& Loop() { return loop_; }
    float FrameSec() const { return def_.frameSec; }

private:
    HeadlessDef def_;
    FrameLoop loop_;
};

}  // namespace eng
