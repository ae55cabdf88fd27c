// Tweens: delayed calls and values animated over time (DOTween-like), ticked once per frame after
// the routines. A tween bound to a target object dies silently with it; Kill(target) ends them all.
//
//   Tweens::Scale(icon, 1.2f, 0.25f).SetEase(Ease::OutBack).OnComplete([] { ... });
//   Tweens::DelayedCall(1.5f, [] { ... }, /*realTime=*/true);
//
// A tween starts advancing on the frame after it is made and captures its start value then.
// Game thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/core/ObjRef.h"
#include "engine/math/Vec.h"

namespace eng {

class Component;
class Transform;
struct TweenAccess;

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InBack,
    OutBack,
    InOutBack,
    OutBounce,
    OutElastic
};
float EaseValue(Ease ease, float t);  // t in [0, 1]; back and elastic eases overshoot.

enum class LoopType { Restart, Yoyo };

// Something with an alpha a Fade tween can drive (canvas groups, images, texts).
class Fadeable {
public:
    virtual ~Fadeable() = default;
    virtual float Alpha() const = 0;
    virtual void SetAlpha(float alpha) = 0;
};

// A handle to one tween; stale handles are harmless no-ops.
class TweenRef {
public:
    TweenRef() = default;
    TweenRef SetEase(Ease ease);
    TweenRef SetDelay(float delaySec);
    TweenRef SetUpdate(bool realTime);                                // true: ignores the time scale.
    TweenRef SetLoops(int loops, LoopType type = LoopType::Restart);  // -1 loops forever.
    TweenRef SetTarget(Object* target);  // Kill(target) reaches it; dies with the target.
    TweenRef OnComplete(std::function<void()> callback);
    TweenRef OnUpdate(std::function<void()> callback);
    void Kill(bool complete = false);  // complete: jump to the end and call OnComplete.
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }

private:
    friend struct TweenAccess;
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
};

class Tweens {
public:
    static TweenRef DelayedCall(float delaySec, std::function<void()> callback, bool realTime = false);
    static TweenRef Float(float from, float to, float durationSec, std::function<void(float)> setter);
    static TweenRef Move(Transform* t, Vec3 worldTarget, float durationSec);
    static TweenRef LocalMove(Transform* t, Vec3 localTarget, float durationSec);
    static TweenRef LocalMoveY(Transform* t, float localY, float durationSec);
    static TweenRef Rotate(Transform* t, Vec3 worldEulerTarget, float durationSec);
    static TweenRef LocalRotate(Transform* t, Vec3 localEulerTarget, float durationSec);
    static TweenRef Scale(Transform* t, Vec3 target, float durationSec);
    static TweenRef Scale(Transform* t, float target, float durationSec) {
        return Scale(t, {target, target, target}, durationSec);
    }
    // Shakes the scale around its start by punch, fading out, and ends exactly at the start.
    static TweenRef PunchScale(Transform* t, Vec3 punch, float durationSec, int vibrato = 10,
                               float elasticity = 1);
    // target must implement Fadeable; otherwise a warning and an inactive handle.
    static TweenRef Fade(Component* target, float toAlpha, float durationSec);

    static int Kill(const Object* target, bool complete = false);  // Returns how many ended.
    static void Tick();
    static int ActiveCount();
    static void Reset();  // Drops every tween without callbacks (tests).
};

}  // namespace eng
