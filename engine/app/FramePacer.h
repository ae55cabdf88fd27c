// FramePacer: holds a windowed game to the device's target frame rate when the buffer swap does
// not (no vsync, or a driver that ignores it): after each frame it sleeps out what is left of the
// frame's period. Deadlines follow one another by whole periods, so a sleep that wakes late is
// made up by the next frame; a frame that overran by more than a period starts the count afresh
// rather than rushing the frames after it. Headless runs do not pace: they step fixed frames.
#pragma once

#include <functional>

namespace eng {

class FramePacer {
public:
    using SleepFn = std::function<void(double sec)>;
    // `sleep` waits the given seconds; by default the thread sleeps. Time is RealClock's.
    explicit FramePacer(SleepFn sleep = {});

    // Call once a frame has been shown. fps <= 0: no pacing.
    void EndFrame(int fps);

private:
    SleepFn sleep_;
    double deadline_ = -1;
};

}  // namespace eng
