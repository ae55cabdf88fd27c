// The tween pool.
//
// Tweens live in slots with generations (like ObjRef), so a handle kept after its tween ended
// reads as inactive. Tick may run callbacks that create or kill tweens: it walks a snapshot of
// the count and only sweeps dead slots after the walk.
#include "engine/core/Tween.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/detail/BlockPool.h"

namespace eng {

// Animates values over time from one shared pool of slots, shaping progress with easing curves. A
// factory such as Move has Create fill a slot with a capture, which reads the start value, and an
// apply, which writes the current one; the returned handle then adjusts the slot. Tick advances
// the time and, once the delay is over, runs capture once, then apply and onUpdate every frame,
// and onComplete after the last loop. Callbacks may create tweens and so move the slots, which
// makes a slot pointer held across a callback invalid until it is looked up again.
float EaseValue(Ease ease, float t) {
    constexpr float kPi = 3.14159265358979f;
    constexpr float kBack = 1.70158f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::InSine:
            return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine:
            return std::sin(t * kPi / 2);
        case Ease::InOutSine:
            return -(std::cos(kPi * t) - 1) / 2;
        case Ease::InQuad:
            return t * t;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InOutQuad:
            return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.0f) / 2;
        case Ease::InCubic:
            return t * t * t;
        case Ease::OutCubic:
            return 1 - std::pow(1 - t, 3.0f);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
        case Ease::InBack:
            return (kBack + 1) * t * t * t - kBack * t * t;
        case Ease::OutBack: {
            // u runs from -1 to 0, so the curve starts at 0 and ends at 1 but overshoots between:
            // t = 0.5 gives about 1.09.
            float u = t - 1;
            return 1 + (kBack + 1) * u * u * u + kBack * u * u;
        }
        case Ease::InOutBack: {
            constexpr float c = kBack * 1.525f;
            return t < 0.5f ? (std::pow(2 * t, 2.0f) * ((c + 1) * 2 * t - c)) / 2
                            : (std::pow(2 * t - 2, 2.0f) * ((c + 1) * (t * 2 - 2) + c) + 2) / 2;
        }
        case Ease::OutBounce: {
            constexpr float n = 7.5625f, d = 2.75f;
            // Four parabolas meet at 1. The first gets there at t = 1 / 2.75, as 7.5625 / 2.75² is
            // 1; each later one shifts t to its own lowest point, which rises from 0.75 to 0.9375
            // to 0.984375.
            if (t < 1 / d) {
                return n * t * t;
            }
            if (t < 2 / d) {
                t -= 1.5f / d;
                return n * t * t + 0.75f;
            }
            if (t < 2.5f / d) {
                t -= 2.25f / d;
                return n * t * t + 0.9375f;
            }
            t -= 2.625f / d;
            return n * t * t + 0.984375f;
        }
        case Ease::OutElastic:
            // The ends are pinned because the formula doesn't quite settle: at t = 1 it gives
            // about 1.0005, which would leave the animated value slightly off its target.
            if (t <= 0 || t >= 1) {
                return t <= 0 ? 0.0f : 1.0f;
            }
            return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPi / 3)) + 1;
    }
    return t;
}

namespace {

// Field order matters. Every walk over the slots reads the header (generation and flags) of
// each slot, live or free, and nothing else of a free one; a tick of a running tween reads the
// first cache line only (a yoyo also reads loopsDone, and the end of a loop the loop counts).
struct alignas(64) TweenData {
    uint32_t generation = 1;
    bool live : 1 = false;
    bool hasTarget : 1 = false;
    bool realTime : 1 = false;
    bool started : 1 = false;
    bool hasOnUpdate : 1 = false;
    bool yoyo : 1 = false;
    uint8_t ease = static_cast<uint8_t>(Ease::OutQuad);  // DOTween's default.
    // The payload from here on: poisoned in a free slot under AddressSanitizer.
    std::function<void(float)> apply;  // from + (to - from) * eased fraction (may overshoot).
    // Seconds run since the delay ended, negative while the delay lasts. Double, so 60 frames of
    // 1/60 s make a full second.
    double elapsed = 0;
    int createdFrame = 0;
    float duration = 0;
    float from = 0;
    float to = 1;
    int loops = 1;
    int loopsDone = 0;
    float delay = 0;
    ObjRef<Object> target;
    std::function<void()> onUpdate;
    std::function<void()> capture;  // Reads the start value when the tween starts.
    std::function<void()> onComplete;

    Ease GetEase() const { return static_cast<Ease>(ease); }
};

// A free slot's payload is poisoned, so a TweenData* kept past its tween's end is reported by
// AddressSanitizer instead of reading whichever tween takes the slot next. No-ops without it.
void PoisonPayload(TweenData& d) {
    auto* start = reinterpret_cast<char*>(&d.apply);
    detail::PoisonMemory(start, static_cast<size_t>(reinterpret_cast<char*>(&d + 1) - start));
}
void UnpoisonPayload(TweenData& d) {
    auto* start = reinterpret_cast<char*>(&d.apply);
    detail::UnpoisonMemory(start, static_cast<size_t>(reinterpret_cast<char*>(&d + 1) - start));
}

struct Pool {
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() { UnpoisonFree(); }  // The slots' destructors read every payload.

    void UnpoisonFree() {
        for (uint32_t index : freeList) {
            UnpoisonPayload(slots[index]);
        }
    }
    void PoisonFree() {
        for (uint32_t index : freeList) {
            PoisonPayload(slots[index]);
        }
    }

    std::vector<TweenData> slots{TweenData{}};  // Slot 0 is never used, so a default handle is stale.
    std::vector<uint32_t> freeList;
    int tickDepth = 0;
};

Pool& Tw() {
    static Pool pool;
    return pool;
}

TweenData* Lookup(uint32_t index, uint32_t generation) {
    Pool& p = Tw();
    if (index == 0 || index >= p.slots.size()) {
        return nullptr;
    }
    TweenData& d = p.slots[index];
    return (d.live && d.generation == generation) ? &d : nullptr;
}

void Release(uint32_t index) {
    TweenData& d = Tw().slots[index];
    uint32_t gen = d.generation + 1;
    d = TweenData{};
    d.generation = gen == 0 ? 1 : gen;
    Tw().freeList.push_back(index);
    PoisonPayload(d);
}

}  // namespace

// Tweens is a friend of TweenRef; these helpers need the handle's fields.
struct TweenAccess {
    static TweenRef Make(uint32_t index, uint32_t gen) {
        TweenRef r;
        SetFields(r, index, gen);
        return r;
    }
    static void SetFields(TweenRef& r, uint32_t index, uint32_t gen);
    static uint32_t Index(const TweenRef& r) { return r.index_; }
};

namespace {

TweenRef Create(float duration, Object* target, std::function<void()> capture,
                std::function<void(float)> apply) {
    Pool& p = Tw();
    uint32_t index;
    if (!p.freeList.empty()) {
        index = p.freeList.back();
        p.freeList.pop_back();
        UnpoisonPayload(p.slots[index]);
    } else {
        index = static_cast<uint32_t>(p.slots.size());
        // Growing moves every slot, the free ones too.
        bool moves = p.slots.size() == p.slots.capacity();
        if (moves) {
            p.UnpoisonFree();
        }
        p.slots.emplace_back();
        if (moves) {
            p.PoisonFree();
        }
    }
    TweenData& d = p.slots[index];
    d.live = true;
    d.duration = duration < 0 ? 0 : duration;
    d.createdFrame = Time::FrameCount();
    if (target != nullptr) {
        d.target = target;
        d.hasTarget = true;
    }
    d.capture = std::move(capture);
    d.apply = std::move(apply);
    return TweenAccess::Make(index, d.generation);
}

// Finishes a tween: final value, then the callback. The slot is freed before the callback runs,
// so a callback that starts a new tween on the same target is not killed with the old one.
void Complete(uint32_t index, bool callCallback) {
    TweenData& d = Tw().slots[index];
    // Moved to a local because Release wipes the slot, and because the callback may grow the pool
    // and leave d dangling.
    std::function<void()> done = std::move(d.onComplete);
    Release(index);
    if (callCallback && done) {
        done();
    }
}

}  // namespace

void TweenAccess::SetFields(TweenRef& r, uint32_t index, uint32_t gen) {
    r.index_ = index;
    r.generation_ = gen;
}

// Like the other setters, does nothing on a stale handle but still returns it, so a chain of calls
// needs no check.
TweenRef TweenRef::SetEase(Ease ease) {
    if (TweenData* d = Lookup(index_, generation_)) {
        d->ease = static_cast<uint8_t>(ease);
    }
    return *this;
}
TweenRef TweenRef::SetDelay(float delaySec) {
    if (TweenData* d = Lookup(index_, generation_)) {
        float delay = delaySec < 0 ? 0 : delaySec;
        // With a delay of 2 and 0.5 seconds run, elapsed is -1.5; a new delay of 1 makes it -0.5,
        // so half a second is left.
        d->elapsed += d->delay - delay;  // The time run so far counts against the new delay.
        d->delay = delay;
    }
    return *this;
}
TweenRef TweenRef::SetUpdate(bool realTime) {
    if (TweenData* d = Lookup(index_, generation_)) {
        d->realTime = realTime;
    }
    return *this;
}
TweenRef TweenRef::SetLoops(int loops, LoopType type) {
    if (TweenData* d = Lookup(index_, generation_)) {
        // A negative count loops until the tween is killed or its target dies; 0 would mean no run
        // at all and is taken as 1.
        d->loops = loops == 0 ? 1 : loops;
        d->yoyo = type == LoopType::Yoyo;
    }
    return *this;
}
TweenRef TweenRef::SetTarget(Object* target) {
    if (TweenData* d = Lookup(index_, generation_)) {
        d->target = target;
        d->hasTarget = target != nullptr;
    }
    return *this;
}
TweenRef TweenRef::OnComplete(std::function<void()> callback) {
    if (TweenData* d = Lookup(index_, generation_)) {
        d->onComplete = std::move(callback);
    }
    return *this;
}
TweenRef TweenRef::OnUpdate(std::function<void()> callback) {
    if (TweenData* d = Lookup(index_, generation_)) {
        d->onUpdate = std::move(callback);
        d->hasOnUpdate = static_cast<bool>(d->onUpdate);
    }
    return *this;
}
bool TweenRef::IsActive() const {
    return Lookup(index_, generation_) != nullptr;
}

// Without complete, the value stays where the last tick left it and onComplete is not called. With
// it, the value jumps to the end of the curve first.
void TweenRef::Kill(bool complete) {
    TweenData* d = Lookup(index_, generation_);
    if (d == nullptr) {
        return;
    }
    if (complete) {
        // A tween still in its delay hasn't read its start value, and apply may need it even for
        // the final value: PunchScale ends on its start scale.
        if (!d->started && d->capture) {
            d->capture();
        }
        if (d->apply) {
            d->apply(d->from + (d->to - d->from) * EaseValue(d->GetEase(), 1.0f));
        }
    }
    Complete(index_, complete);
}

// A tween of zero duration that animates nothing: the first tick after the delay completes it and
// so makes the call. Even with no delay that is never in the frame it was created. It has no
// target, so no object's death cancels it.
TweenRef Tweens::DelayedCall(float delaySec, std::function<void()> callback, bool realTime) {
    TweenRef r = Create(0, nullptr, nullptr, nullptr);
    return r.SetDelay(delaySec).SetUpdate(realTime).OnComplete(std::move(callback));
}

TweenRef Tweens::Float(float from, float to, float durationSec, std::function<void(float)> setter) {
    TweenRef r = Create(durationSec, nullptr, nullptr, std::move(setter));
    TweenData& d = Tw().slots[TweenAccess::Index(r)];
    d.from = from;
    d.to = to;
    return r;
}

namespace {

// A transform tween: start read at start time, value written through the setter every tick.
TweenRef TransformTween(Transform* t, float duration, Vec3 target, Vec3 (*get)(const Transform&),
                        void (*set)(Transform&, Vec3)) {
    if (t == nullptr) {
        return {};
    }
    // Shared because capture and apply are separate closures: one fills the start value, the other
    // reads it on later ticks. The transform is held by ObjRef, as it may die in the meantime.
    auto start = std::make_shared<Vec3>();
    ObjRef<Transform> ref = t;
    return Create(
        duration, t->GetGameObject(),
        [ref, start, get] {
            if (Transform* tr = ref.Get()) {
                *start = get(*tr);
            }
        },
        [ref, start, target, set](float k) {
            // k leaves the range 0 to 1 with the back and elastic curves; clamping would flatten
            // their overshoot.
            if (Transform* tr = ref.Get()) {
                set(*tr, Vec3::LerpUnclamped(*start, target, k));
            }
        });
}

}  // namespace

// Start and value are both in world space, so a parent that moves meanwhile doesn't shift the
// path.
TweenRef Tweens::Move(Transform* t, Vec3 target, float durationSec) {
    return TransformTween(
        t, durationSec, target, [](const Transform& tr) { return tr.Position(); },
        [](Transform& tr, Vec3 v) { tr.SetPosition(v); });
}
TweenRef Tweens::LocalMove(Transform* t, Vec3 target, float durationSec) {
    return TransformTween(
        t, durationSec, target, [](const Transform& tr) { return tr.LocalPosition(); },
        [](Transform& tr, Vec3 v) { tr.SetLocalPosition(v); });
}
TweenRef Tweens::LocalMoveY(Transform* t, float localY, float durationSec) {
    return TransformTween(
        t, durationSec, {0, localY, 0},
        [](const Transform& tr) {
            return Vec3{0, tr.LocalPosition().y, 0};
        },
        [](Transform& tr, Vec3 v) {
            // x and z are read afresh on each tick, so other code or another tween can move them
            // at the same time.
            Vec3 p = tr.LocalPosition();
            tr.SetLocalPosition({p.x, v.y, p.z});
        });
}
TweenRef Tweens::Scale(Transform* t, Vec3 target, float durationSec) {
    return TransformTween(
        t, durationSec, target, [](const Transform& tr) { return tr.LocalScale(); },
        [](Transform& tr, Vec3 v) { tr.SetLocalScale(v); });
}

namespace {
// Rotation tweens interpolate quaternions, so 350 -> 10 degrees turns 20 degrees, not 340.
TweenRef RotationTween(Transform* t, Vec3 euler, float duration, bool world) {
    if (t == nullptr) {
        return {};
    }
    auto start = std::make_shared<Quat>();
    Quat target = Quat::Euler(euler);
    ObjRef<Transform> ref = t;
    return Create(
        duration, t->GetGameObject(),
        [ref, start, world] {
            if (Transform* tr = ref.Get()) {
                *start = world ? tr->Rotation() : tr->LocalRotation();
            }
        },
        [ref, start, target, world](float k) {
            if (Transform* tr = ref.Get()) {
                Quat q = Quat::Slerp(*start, target, k);
                world ? tr->SetRotation(q) : tr->SetLocalRotation(q);
            }
        });
}
}  // namespace

TweenRef Tweens::Rotate(Transform* t, Vec3 euler, float durationSec) {
    return RotationTween(t, euler, durationSec, true);
}
TweenRef Tweens::LocalRotate(Transform* t, Vec3 euler, float durationSec) {
    return RotationTween(t, euler, durationSec, false);
}

TweenRef Tweens::PunchScale(Transform* t, Vec3 punch, float durationSec, int vibrato, float elasticity) {
    if (t == nullptr) {
        return {};
    }
    auto start = std::make_shared<Vec3>();
    ObjRef<Transform> ref = t;
    // Each unit of vibrato is half a wave, one swing to one side: 10 gives 5 full waves. Values
    // below 1 count as 1.
    float cycles = static_cast<float>(vibrato < 1 ? 1 : vibrato) * 0.5f;
    // A higher elasticity fades the swings sooner: halfway through, 0 leaves a factor of 0.5 and 1
    // leaves 0.25.
    float decay = elasticity < 0 ? 0 : elasticity;
    TweenRef r = Create(
        durationSec, t->GetGameObject(),
        [ref, start] {
            if (Transform* tr = ref.Get()) {
                *start = tr->LocalScale();
            }
        },
        [ref, start, punch, cycles, decay](float k) {
            if (Transform* tr = ref.Get()) {
                constexpr float kPi = 3.14159265358979f;
                // The first swing goes the full punch; later ones fade out towards the start.
                float wave = std::sin(k * cycles * 2 * kPi) * std::pow(1 - k, 1 + decay);
                // An ease set later by the caller can push k past 1, where pow of a negative base
                // with a fractional exponent is not a number.
                if (k >= 1) {
                    wave = 0;
                }
                tr->SetLocalScale(*start + punch * wave);
            }
        });
    // Linear keeps the swings evenly spaced in time.
    return r.SetEase(Ease::Linear);
}

TweenRef Tweens::Fade(Component* target, float toAlpha, float durationSec) {
    // The cast of a null target is null too, so both cases end in the warning and a stale handle.
    auto* fadeable = dynamic_cast<Fadeable*>(target);
    if (fadeable == nullptr) {
        ENG_LOG_WARN("tween", "Fade('{}'): the component has no alpha to fade; ignored",
                     target != nullptr ? target->Name() : std::string("null"));
        return {};
    }
    auto start = std::make_shared<float>(0.0f);
    ObjRef<Component> ref = target;
    return Create(
        durationSec, target,
        [ref, start] {
            if (auto* f = dynamic_cast<Fadeable*>(ref.Get())) {
                *start = f->Alpha();
            }
        },
        [ref, start, toAlpha](float k) {
            if (auto* f = dynamic_cast<Fadeable*>(ref.Get())) {
                f->SetAlpha(*start + (toAlpha - *start) * k);
            }
        });
}

int Tweens::Kill(const Object* target, bool complete) {
    // Null matches nothing, not even the tweens that have no target.
    if (target == nullptr) {
        return 0;
    }
    ObjectId id = target->Id();
    Pool& p = Tw();
    int count = 0;
    for (uint32_t i = 1; i < p.slots.size(); ++i) {
        TweenData& d = p.slots[i];
        if (d.live && d.hasTarget && d.target.Id() == id) {
            TweenAccess::Make(i, d.generation).Kill(complete);
            ++count;
        }
    }
    return count;
}

void Tweens::Tick() {
    Pool& p = Tw();
    // Callbacks may grow the pool and move the slots: a tween is looked up again after each.
    auto relook = [&p](uint32_t i, uint32_t gen) -> TweenData* {
        TweenData& d = p.slots[i];
        return (d.live && d.generation == gen) ? &d : nullptr;
    };
    int frame = Time::FrameCount();
    float scaledDelta = Time::DeltaTime();
    float realDelta = Time::UnscaledDeltaTime();
    // Slots added during the walk lie past n and wait for the next tick. A tween that reuses a
    // freed slot below n is held back by the createdFrame test instead.
    size_t n = p.slots.size();
    for (uint32_t i = 1; i < n; ++i) {
        TweenData* d = &p.slots[i];
        if (!d->live || d->createdFrame == frame) {
            continue;
        }
        if (d->hasTarget && !d->target) {
            Release(i);  // The target is gone; nothing to animate and nobody to tell.
            continue;
        }
        d->elapsed += d->realTime ? realDelta : scaledDelta;
        // Time past the delay counts towards the run: with a delay of 0.02 and frames of 0.016,
        // elapsed goes -0.02, -0.004, 0.012, so the tween starts 0.012 seconds in.
        if (d->elapsed < 0) {
            continue;
        }
        uint32_t gen = d->generation;
        if (!d->started) {
            d->started = true;
            if (d->capture) {
                d->capture();
                d = relook(i, gen);
                if (d == nullptr) {
                    continue;
                }
            }
        }
        float run = static_cast<float>(d->elapsed);
        // Frame times are floats: allow for the rounding of a whole number of frames.
        bool finishedLoop = d->duration <= 0 || run >= d->duration - 1e-5f;
        float k = d->duration <= 0 ? 1.0f : std::min(run / d->duration, 1.0f);
        // Odd passes run from to back to from. They feed 1 - k into the curve, so the way back
        // retraces the way out: at k = 0.25 it shows the value the way out had at 0.75.
        bool backwards = d->yoyo && (d->loopsDone % 2 == 1);
        if (d->apply) {
            float t = backwards ? 1 - k : k;
            // The default ease inline: most tweens never name another.
            Ease ease = d->GetEase();
            float e = ease == Ease::OutQuad ? 1 - (1 - t) * (1 - t) : EaseValue(ease, t);
            d->apply(d->from + (d->to - d->from) * e);
            d = relook(i, gen);
        }
        if (d != nullptr && d->hasOnUpdate) {
            // Called through a copy, since the callback may replace onUpdate or free the slot
            // while it is running.
            auto cb = d->onUpdate;
            cb();
            d = relook(i, gen);
        }
        if (d == nullptr || !finishedLoop) {
            continue;
        }
        ++d->loopsDone;
        if (d->loops < 0 || d->loopsDone < d->loops) {
            // With a duration of 1 and run at 1.01, the next loop begins at 0.01. One tick ends at
            // most one loop: a 0.1 second loop after a 0.25 second frame keeps 0.15 and ends its
            // next loop on the following tick.
            d->elapsed = run - d->duration;  // Keep the overshoot, as time went on.
            continue;
        }
        Complete(i, true);
    }
}

// Counts tweens still in their delay too, and walks every slot the pool has ever grown to.
int Tweens::ActiveCount() {
    int count = 0;
    for (const TweenData& d : Tw().slots) {
        count += d.live ? 1 : 0;
    }
    return count;
}

// Drops the tweens without final values or callbacks. Slots and their generations stay, so handles
// from before the reset don't match tweens made after it.
void Tweens::Reset() {
    Pool& p = Tw();
    for (uint32_t i = 1; i < p.slots.size(); ++i) {
        if (p.slots[i].live) {
            Release(i);
        }
    }
}

}  // namespace eng
