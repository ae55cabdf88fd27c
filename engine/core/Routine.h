// Routines: multi-frame behaviour as C++20 coroutines, hosted by a Component (Unity's coroutines).
//
//   Routine Blink() {
//       co_await Wait::Seconds(1.1f);      // scaled time; never ends while the time scale is 0
//       co_await Wait::RealSeconds(0.5f);  // real time, ignores the time scale
//       co_await Wait::NextFrame();
//       co_await Wait::Until([&] { return ready; });
//       co_await OtherRoutine();           // runs it to its end, then continues here
//   }
//   RoutineHandle h = host->StartRoutine(Blink());
//
// A routine runs at once up to its first wait, then resumes in the frame loop's routine phase
// (after Update). It stops when its host is disabled or destroyed, or by StopRoutine. Pointers
// taken before a co_await may dangle after it: resolve ObjRefs again. Game thread only.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#include "engine/app/Time.h"
#include "engine/core/Component.h"

namespace eng {

namespace detail {
// What a wait writes and the scheduler's tick reads: the first bytes of every routine's record
// (the rest is in Routine.cpp). Here so that the common waits compile to a few stores.
struct RoutineWaitState {
    std::coroutine_handle<> leaf;  // The frame suspended right now (a nested routine's, maybe).
    double until = 0;
    int frame = 0;
    int kind = 0;  // A Wait::Kind.
    bool done = false;
    bool stopped = false;
    bool running = false;
};
}  // namespace detail

class [[nodiscard]] Routine {
public:
    struct promise_type {
        detail::RoutineWaitState* root = nullptr;  // The scheduler entry of the outermost routine.
        std::coroutine_handle<> continuation;      // The routine awaiting this one, if any.

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();

        // Frames come from size-class slabs: a frame of the scheduler's tick resumes hundreds of
        // routines, and frames made one after another then sit one after another.
        static void* operator new(std::size_t size);
        static void operator delete(void* p, std::size_t size) noexcept;
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    ~Routine();

    // Awaiting a routine from another routine runs it inside the same host.
    bool await_ready() const noexcept { return !handle_ || handle_.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent) noexcept;
    void await_resume() const noexcept {}

    std::coroutine_handle<promise_type> Handle() const { return handle_; }

private:
    explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
    std::coroutine_handle<promise_type> handle_;
};

// What a routine waits for; each awaits inside a Routine only.
class Wait {
public:
    enum class Kind { NextFrame, Seconds, RealSeconds, Until };

    // Time and frame waits carry no callable, so the common `co_await Wait::NextFrame()` costs a
    // few stores; only Until carries its condition.
    struct Awaiter {
        Kind kind;
        double seconds = 0;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<Routine::promise_type> h) noexcept {
            detail::RoutineWaitState* rec = h.promise().root;
            if (rec == nullptr) {
                return;  // Not started through a host: it stays suspended until its Routine dies.
            }
            rec->leaf = h;
            rec->kind = static_cast<int>(kind);
            rec->frame = Time::FrameCount();
            rec->until = kind == Kind::Seconds       ? Time::Elapsed() + seconds
                         : kind == Kind::RealSeconds ? Time::RealtimeSinceStartup() + seconds
                                                     : 0;
        }
        void await_resume() const noexcept {}
    };
    struct ConditionAwaiter {
        std::function<bool()> condition;
        bool await_ready() const { return !condition || condition(); }
        void await_suspend(std::coroutine_handle<Routine::promise_type> h);
        void await_resume() const noexcept {}
    };

    static Awaiter NextFrame() { return {Kind::NextFrame, 0}; }
    static Awaiter Seconds(double scaledSec) { return {Kind::Seconds, scaledSec}; }
    static Awaiter RealSeconds(double realSec) { return {Kind::RealSeconds, realSec}; }
    // Continues as soon as the condition holds: at once if it already does, else checked each frame.
    static ConditionAwaiter Until(std::function<bool()> condition) { return {std::move(condition)}; }
    static ConditionAwaiter While(std::function<bool()> condition) {
        return Until([c = std::move(condition)] { return !c(); });
    }
};

// The scheduler behind StartRoutine; FrameLoop ticks it once per frame.
class Routines {
public:
    static RoutineHandle Start(Component* host, Routine routine);
    static void Stop(const Component* host, RoutineHandle handle);
    static void StopAll(const Component* host);
    static void Tick();         // Resumes every routine whose wait is over.
    static int RunningCount();  // Live routines of every host.
    static bool IsRunning(RoutineHandle handle);
    static void Reset();  // Drops every routine (tests).
};

}  // namespace eng
