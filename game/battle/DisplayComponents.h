// Small display components that battle and reward screens attach to their objects: a pulsing
// image, a rising and fading text, a jumping icon, a rise-and-vanish, a spinner, a late appearance,
// and a billboard. All on scaled time unless noted. Game thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Tween.h"

namespace eng {
class Image;
class Text;
}  // namespace eng

namespace game {

// Fades its image in and out over 1 s each while active.
class AlphaFadeOut final : public eng::Component {
public:
    eng::ObjRef<eng::Image> image;  // Its own image when not set.

protected:
    void OnEnable() override;
};

// After 1 s rises 200 units a second and fades; gone after 3 s.
class FloatMove final : public eng::Component {
public:
    float time = 0;
    eng::ObjRef<eng::Text> text;  // Its own text when not set.

protected:
    void Update() override;
};

// A squash-and-jump loop (once when _playOnce).
class JumpAnimation final : public eng::Component {
public:
    bool _playOnce = false;
    float _jumpHeight = 25;
    eng::TweenRef _tween;

protected:
    void OnEnable() override;
};

// Rises to local y 100 over 1 s and destroys itself.
class MoveUpper final : public eng::Component {
protected:
    void Start() override;
};

// Spins about its forward axis at `speed` degrees a second (clockwise when isPositive).
class UIRotate final : public eng::Component {
public:
    bool isPositive = true;
    float speed = 90;
    int dir = -1;

protected:
    void Update() override;
};

// Hidden (scale 0) for `due` seconds of real time, then shown.
class DelayShow final : public eng::Component {
public:
    float due = 3;

protected:
    void Start() override;
};

// Faces the main camera every frame.
class LookAtCamera final : public eng::Component {
protected:
    void LateUpdate() override;
};

}  // namespace game
