// The frame loop.
#include "engine/app/FrameLoop.h"

#include <exception>

#include "engine/app/Clock.h"
#include "engine/app/Device.h"
#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/net/HttpClient.h"
#include "engine/net/SntpClient.h"
#include "engine/resources/SceneLoader.h"

namespace eng {

// Runs one game frame per Tick. Real time goes into Time, and the scaled delta that comes out
// feeds an accumulator that pays for whole fixed steps. Network replies, updates, routines,
// tweens, late updates and scene loading follow in a set order, with hooks called between them by
// phase. The first loop constructed holds the shared current_ slot until it is destroyed; a later
// one does not displace it.
FrameLoop::FrameLoop(const FrameLoopDef& def) : def_(def) {
    Time::SetFixedDeltaTime(def_.fixedStepSec);
    if (current_ == nullptr) {
        current_ = this;
    }
}

FrameLoop::~FrameLoop() {
    if (current_ == this) {
        current_ = nullptr;
    }
}

uint64_t FrameLoop::AddHook(FramePhase phase, std::function<void()> hook) {
    hooks_.push_back({++nextHookId_, phase, std::move(hook)});
    return nextHookId_;
}

void FrameLoop::RemoveHook(uint64_t id) {
    for (Hook& h : hooks_) {
        if (h.id == id) {
            h.fn = nullptr;  // Swept lazily: a hook may remove itself while it runs.
        }
    }
}

void FrameLoop::RunHooks(FramePhase phase) {
    // The count is taken up front, so a hook added during this pass first runs the next time its
    // phase comes round.
    size_t n = hooks_.size();
    for (size_t i = 0; i < n; ++i) {
        if (hooks_[i].phase == phase && hooks_[i].fn) {
            auto fn = hooks_[i].fn;  // hooks_ may grow while it runs.
            fn();
        }
    }
}

bool FrameLoop::QuitRequested() const {
    return quitRequested_ || Device::Get().QuitRequested();
}

void FrameLoop::Tick() {
    try {
        World& world = World::Get();
        Time::BeginFrame(RealClock::NowSec());
        Input::BeginFrame();
        RunHooks(FramePhase::Input);

        // Physics runs on scaled time: a paused game (time scale 0) stops the pile too.
        fixedAccumulator_ += Time::DeltaTime();
        int steps = 0;
        while (fixedAccumulator_ >= def_.fixedStepSec && steps < def_.maxStepsPerFrame) {
            // Paid for before the step runs, so a step that throws is not repeated next frame.
            // With a 0.02 s step, 0.05 s accumulated gives two steps and carries 0.01 s over.
            fixedAccumulator_ -= def_.fixedStepSec;
            world.RunFixedUpdate();
            RunHooks(FramePhase::FixedStep);
            ++steps;
        }
        // Hitting the cap with less than one step left keeps that remainder; only a backlog of a
        // full step or more is dropped.
        if (steps == def_.maxStepsPerFrame && fixedAccumulator_ >= def_.fixedStepSec) {
            fixedAccumulator_ = 0;  // Drop the backlog rather than spiral.
        }
        fixedStepsLastFrame_ = steps;

        HttpClient::PollIfCreated();  // Replies and their callbacks land here, before Update sees the frame.
        SntpClient::PollIfCreated();
        RunHooks(FramePhase::Network);
        RunHooks(FramePhase::PreUpdate);
        world.RunUpdate();
        Routines::Tick();
        Tweens::Tick();
        world.RunLateUpdate();
        SceneLoader::Tick();
        RunHooks(FramePhase::EndOfFrame);
        world.EndOfFrame();
        RunHooks(FramePhase::Render);
    } catch (const std::exception& e) {
        ENG_LOG_ERROR("frame", "frame {} threw: {}; the frame was cut short", Time::FrameCount(), e.what());
    } catch (...) {
        ENG_LOG_ERROR("frame", "frame {} threw a non-standard exception", Time::FrameCount());
    }
    // Outside the try, so removed hooks are swept even after a frame that threw, and after the
    // phase passes that index hooks_ have ended.
    std::erase_if(hooks_, [](const Hook& h) { return !h.fn; });
}

}  // namespace eng
