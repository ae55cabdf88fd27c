// The routine scheduler.
//
// Each started routine has one record: its host, its outermost frame, the frame that is suspended
// right now (the leaf: a nested routine awaited by the outer one) and what that leaf waits for.
// A record may be stopped while its routine is running (it disabled its own host); the frame is
// then destroyed only after it suspends again, never from under its own feet.
#include "engine/core/Routine.h"

#include <cstddef>
#include <exception>
#include <memory>
#include <new>
#include <vector>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/ObjRef.h"
#include "engine/core/detail/BlockPool.h"

namespace eng {
namespace detail {

// Routine frames and records come from a pool of their own (blocks of up to 512 bytes, bigger
// ones from the global heap), so they sit together and apart from the objects. Never destroyed:
// routines may die during exit.
BlockPool& RoutinePool() {
    static BlockPool* pool = new BlockPool(512, 16 * 1024);
    return *pool;
}

// What the tick reads for every routine comes first, in the record's first 32 bytes.
struct RoutineRecord : RoutineWaitState {
    uint64_t id = 0;
    ObjRef<Component> host;
    const Component* hostPtr = nullptr;  // For identity checks only, never dereferenced.
    Routine routine;
    std::function<bool()> condition;

    static void* operator new(std::size_t size) { return RoutinePool().Allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { RoutinePool().Release(p, size); }
};

}  // namespace detail

namespace {

struct SchedulerState {
    std::vector<std::unique_ptr<detail::RoutineRecord>> records;
    uint64_t nextId = 0;
    int tickDepth = 0;
    bool anyDead = false;  // Something finished or was stopped since the last sweep.
};

SchedulerState& Scheduler() {
    static SchedulerState state;
    return state;
}

void Resume(detail::RoutineRecord& rec) {
    rec.running = true;
    rec.leaf.resume();
    rec.running = false;
}

void Sweep() {
    SchedulerState& s = Scheduler();
    if (s.tickDepth > 0 || !s.anyDead) {
        return;
    }
    s.anyDead = false;
    // Take the dead records out before destroying them: a frame's destructors may start routines.
    std::vector<std::unique_ptr<detail::RoutineRecord>> dead;
    std::erase_if(s.records, [&](std::unique_ptr<detail::RoutineRecord>& r) {
        if ((r->done || r->stopped) && !r->running) {
            dead.push_back(std::move(r));
            return true;
        }
        return false;
    });
}

}  // namespace

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation && p.root != nullptr && !p.root->stopped) {
        return p.continuation;
    }
    if (p.root != nullptr && !p.continuation) {
        p.root->done = true;
        Scheduler().anyDead = true;
    }
    return std::noop_coroutine();
}

void* Routine::promise_type::operator new(std::size_t size) {
    return detail::RoutinePool().Allocate(size);
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    detail::RoutinePool().Release(p, size);
}

void Routine::promise_type::unhandled_exception() {
    // Exceptions never cross the frame loop: log, and end the whole routine chain.
    try {
        throw;
    } catch (const std::exception& e) {
        ENG_LOG_ERROR("routine", "a routine threw and was stopped: {}", e.what());
    } catch (...) {
        ENG_LOG_ERROR("routine", "a routine threw a non-standard exception and was stopped");
    }
    if (root != nullptr) {
        root->stopped = true;
        Scheduler().anyDead = true;
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (handle_) {
            handle_.destroy();
        }
        handle_ = std::exchange(o.handle_, {});
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) {
        handle_.destroy();
    }
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) noexcept {
    promise_type& child = handle_.promise();
    child.root = parent.promise().root;
    child.continuation = parent;
    if (child.root != nullptr) {
        child.root->leaf = handle_;
    }
    return handle_;
}

void Wait::ConditionAwaiter::await_suspend(std::coroutine_handle<Routine::promise_type> h) {
    // Every root is a record made by Start.
    auto* rec = static_cast<detail::RoutineRecord*>(h.promise().root);
    if (rec == nullptr) {
        return;
    }
    rec->leaf = h;
    rec->kind = static_cast<int>(Kind::Until);
    rec->frame = Time::FrameCount();
    rec->condition = std::move(condition);
}

RoutineHandle Routines::Start(Component* host, Routine routine) {
    if (host == nullptr || !host->IsActiveAndEnabled() || !routine.Handle()) {
        ENG_LOG_WARN("routine", "StartRoutine on '{}': the host is inactive or disabled; not started",
                     host != nullptr ? host->Name() : std::string("null"));
        return {};
    }
    SchedulerState& s = Scheduler();
    auto rec = std::make_unique<detail::RoutineRecord>();
    rec->id = ++s.nextId;
    rec->host = host;
    rec->hostPtr = host;
    rec->leaf = routine.Handle();
    rec->routine = std::move(routine);
    rec->routine.Handle().promise().root = rec.get();
    detail::RoutineRecord* raw = rec.get();
    s.records.push_back(std::move(rec));
    Resume(*raw);
    RoutineHandle handle{raw->id};
    Sweep();
    return handle;
}

void Routines::Stop(const Component* host, RoutineHandle handle) {
    for (auto& r : Scheduler().records) {
        if (r->id == handle.id && r->hostPtr == host) {
            r->stopped = true;
            Scheduler().anyDead = true;
        }
    }
    Sweep();
}

void Routines::StopAll(const Component* host) {
    bool any = false;
    for (auto& r : Scheduler().records) {
        if (r->hostPtr == host && !r->done) {
            r->stopped = true;
            any = true;
        }
    }
    if (any) {
        Scheduler().anyDead = true;
        Sweep();
    }
}

void Routines::Tick() {
    SchedulerState& s = Scheduler();
    ++s.tickDepth;
    int frame = Time::FrameCount();
    // Routines started during the tick are appended and already ran to their first wait.
    size_t n = s.records.size();
    for (size_t i = 0; i < n; ++i) {
        detail::RoutineRecord& rec = *s.records[i];
        if (rec.done || rec.stopped) {
            continue;
        }
        // No host check here: disabling a host stops its routines, and so does marking it for
        // destruction (a toy on its way out must not act any more), so a live record's host is
        // always live and enabled.
        bool ready = false;
        switch (static_cast<Wait::Kind>(rec.kind)) {
            case Wait::Kind::NextFrame:
                ready = frame > rec.frame;
                break;
            case Wait::Kind::Seconds:
                ready = frame > rec.frame && Time::Elapsed() >= rec.until;
                break;
            case Wait::Kind::RealSeconds:
                ready = frame > rec.frame && Time::RealtimeSinceStartup() >= rec.until;
                break;
            case Wait::Kind::Until:
                ready = !rec.condition || rec.condition();
                if (ready) {
                    rec.condition = nullptr;  // Drop what it captured before the routine goes on.
                }
                break;
        }
        if (ready) {
            Resume(rec);
        }
    }
    --s.tickDepth;
    Sweep();
}

int Routines::RunningCount() {
    int count = 0;
    for (auto& r : Scheduler().records) {
        count += (r->done || r->stopped) ? 0 : 1;
    }
    return count;
}

bool Routines::IsRunning(RoutineHandle handle) {
    for (auto& r : Scheduler().records) {
        if (r->id == handle.id) {
            return !r->done && !r->stopped;
        }
    }
    return false;
}

void Routines::Reset() {
    for (auto& r : Scheduler().records) {
        r->stopped = true;
    }
    Scheduler().anyDead = true;
    Sweep();
}

RoutineHandle Component::StartRoutine(Routine routine) {
    hasRoutines_ = true;
    return Routines::Start(this, std::move(routine));
}
void Component::StopRoutine(RoutineHandle handle) {
    Routines::Stop(this, handle);
}
void Component::StopAllRoutines() {
    Routines::StopAll(this);
}

}  // namespace eng
