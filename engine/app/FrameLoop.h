// FrameLoop: one frame of the game, in a fixed order:
//   input -> fixed physics steps -> network -> Update -> routines -> tweens -> LateUpdate
//   -> scene loads (SceneLoader::Tick) -> end-of-frame hooks -> destroy queue -> render.
// Modules that are not the object model (physics, network, scene loader, renderer) join through
// hooks of their phase. Exceptions never escape Tick: they are logged and the frame goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace eng {

enum class FramePhase { Input, FixedStep, Network, PreUpdate, EndOfFrame, Render };

struct FrameLoopDef {
    float fixedStepSec = 1.0f / 60.0f;  // Simulated time per physics step.
    int maxStepsPerFrame = 4;           // Cap after a long stall, so one slow frame cannot snowball.
};

class FrameLoop {
public:
    explicit FrameLoop(const FrameLoopDef& def = {});
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    // Runs one frame, reading the real clock (RealClock::NowSec) for the frame time.
    void Tick();

    // Adds a hook; FixedStep hooks run once per fixed step with Time::FixedDeltaTime().
    uint64_t AddHook(FramePhase phase, std::function<void()> hook);
    void RemoveHook(uint64_t id);

    int FixedStepsLastFrame() const { return fixedStepsLastFrame_; }
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const;  // Also true after Device's Quit().

    // The loop that is running the process, or null (modules register their hooks on it).
    static FrameLoop* Current() { return current_; }

private:
    void RunHooks(FramePhase phase);

    struct Hook {
        uint64_t id;
        FramePhase phase;
        std::function<void()> fn;
    };
    FrameLoopDef def_;
    std::vector<Hook> hooks_;
    uint64_t nextHookId_ = 0;
    double fixedAccumulator_ = 0;
    int fixedStepsLastFrame_ = 0;
    bool quitRequested_ = false;
    static inline FrameLoop* current_ = nullptr;
};

}  // namespace eng
