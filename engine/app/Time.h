// Time: the frame clock the game reads (Unity's Time). FrameLoop advances it once per frame;
// headless runs feed it a fixed frame time and a fake real-time clock, so tests are exact.
#pragma once

namespace eng {

class Time {
public:
    static float DeltaTime() { return delta_; }                  // Scaled seconds of this frame.
    static float UnscaledDeltaTime() { return unscaledDelta_; }  // Real seconds of this frame.
    static float TimeScale() { return timeScale_; }
    static void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
    static double Elapsed() { return elapsed_; }                  // Scaled seconds since start.
    static double UnscaledElapsed() { return unscaledElapsed_; }  // Frame-clock real seconds.
    static double RealtimeSinceStartup() { return realtime_; }    // Real clock, also mid-frame.
    static int FrameCount() { return frameCount_; }
    static float FixedDeltaTime() { return fixedDelta_; }
    static void SetFixedDeltaTime(float sec) { fixedDelta_ = sec; }
    static float MaximumDeltaTime() { return maxDelta_; }  // A long stall counts as this much.

    // Driver side: FrameLoop calls this at the start of each frame with the real clock's reading.
    static void BeginFrame(double realNowSec);
    // Keeps RealtimeSinceStartup current between frames (fake clocks in tests).
    static void SetRealtime(double realNowSec) { realtime_ = realNowSec; }
    // Back to frame 0. originRealSec is the real-clock reading the first frame's delta counts from;
    // negative makes the first frame's delta 0.
    static void Reset(double originRealSec = -1);

private:
    static inline float delta_ = 0;
    static inline float unscaledDelta_ = 0;
    static inline float timeScale_ = 1;
    static inline double elapsed_ = 0;
    static inline double unscaledElapsed_ = 0;
    static inline double realtime_ = 0;
    static inline double lastReal_ = -1;
    static inline int frameCount_ = 0;
    static inline float fixedDelta_ = 1.0f / 60.0f;
    static inline float maxDelta_ = 1.0f / 3.0f;
};

}  // namespace eng
