// The small display components: tweens and routines on their own object.
#include "game/battle/DisplayComponents.h"

#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace game {
namespace {

// Drives the small display effects, either by a routine that issues tweens and waits for them or
// by a change each frame. OnEnable starts the fade and jump loops, and Start the delayed
// appearance; the other components work directly in Update, LateUpdate or Start. The waits are
// matched by hand to the tween lengths, so a changed duration needs its wait changed too. The
// routines receive weak references, since their targets can vanish while they wait.
eng::Routine FadeLoop(eng::ObjRef<eng::Image> image) {
    for (;;) {
        if (eng::Image* img = image.Get()) {
            eng::Tweens::Fade(img, 1, 1);
        }
        co_await eng::Wait::Seconds(1);
        if (eng::Image* img = image.Get()) {
            eng::Tweens::Fade(img, 0, 1);
        }
        co_await eng::Wait::Seconds(1);
    }
}

eng::Routine JumpLoop(eng::ObjRef<JumpAnimation> self) {
    JumpAnimation* j = self.Get();
    if (j == nullptr) {
        co_return;
    }
    eng::Transform* t = j->GetTransform();
    // The rest height is taken once and both moves aim at absolute heights, so repeated jumps do
    // not drift.
    const float startY = t->LocalPosition().y;
    auto scaleY = [t](float y, float sec) {
        // x and z are read at the moment of the call, so only the height is squashed or stretched.
        const eng::Vec3 s = t->LocalScale();
        return eng::Tweens::Scale(t, eng::Vec3{s.x, y, s.z}, sec);
    };
    j->_tween = scaleY(0.8f, 0.1f);
    co_await eng::Wait::Seconds(0.1);
    for (;;) {
        j = self.Get();
        if (j == nullptr) {
            co_return;
        }
        // One pass takes 1.75 s: up during the first 0.2 s, down from 0.3 s to 0.55 s, wobbling
        // until 0.75 s, then resting and squashing for the next jump.
        j->_tween = eng::Tweens::LocalMoveY(t, startY + j->_jumpHeight, 0.2f).SetEase(eng::Ease::OutSine);
        co_await eng::Wait::Seconds(0.1);
        scaleY(1.3f, 0.2f);
        co_await eng::Wait::Seconds(0.2);
        eng::Tweens::LocalMoveY(t, startY, 0.25f).SetEase(eng::Ease::InSine);
        co_await eng::Wait::Seconds(0.15);
        scaleY(0.9f, 0.1f);
        co_await eng::Wait::Seconds(0.1);
        scaleY(1.1f, 0.1f);
        co_await eng::Wait::Seconds(0.1);
        scaleY(1.0f, 0.1f);
        co_await eng::Wait::Seconds(1);
        j = self.Get();
        if (j == nullptr) {
            co_return;
        }
        // Tested after the one-second rest, so a single jump ends at its start height and at full
        // y scale.
        if (j->_playOnce) {
            j->_tween.Kill();
            co_return;
        }
        scaleY(0.8f, 0.1f);
        co_await eng::Wait::Seconds(0.1);
    }
}

eng::Routine ShowLater(eng::ObjRef<eng::Transform> t, float due) {
    // Real time, so a changed time scale does not alter the delay.
    co_await eng::Wait::RealSeconds(due);
    if (eng::Transform* tr = t.Get()) {
        tr->SetLocalScale(eng::Vec3::One());
    }
}

}  // namespace

void AlphaFadeOut::OnEnable() {
    if (!image) {
        image = GetComponent<eng::Image>();
    }
    StartRoutine(FadeLoop(image));
}

void FloatMove::Update() {
    if (!text) {
        text = GetComponent<eng::Text>();
    }
    const float dt = eng::Time::DeltaTime();
    time += dt;
    // Two seconds of motion at 200 units a second make about 400 units. Alpha drops by 1 a second,
    // so an opaque text is invisible about 2 s after the start.
    if (time > 1) {
        if (auto* rt = GetComponent<eng::RectTransform>()) {
            rt->anchoredPosition.y += 200 * dt;
        } else {
            GetTransform()->Translate({0, 200 * dt, 0});
        }
        if (eng::Text* t = text.Get()) {
            t->color.a -= dt;
        }
    }
    if (time > 3) {
        eng::Object::Destroy(GetGameObject());
    }
}

void JumpAnimation::OnEnable() {
    StartRoutine(JumpLoop(this));
}

void MoveUpper::Start() {
    eng::Tweens::LocalMoveY(GetTransform(), 100, 1);
    // The delay equals the tween's length, so the object goes as it arrives.
    eng::Object::Destroy(GetGameObject(), 1);
}

void UIRotate::Update() {
    // Derived again every frame, so a value written to dir from outside has no effect; isPositive
    // decides.
    dir = isPositive ? -1 : 1;
    GetTransform()->Rotate({0, 0, static_cast<float>(dir) * speed * eng::Time::DeltaTime()});
}

void DelayShow::Start() {
    GetTransform()->SetLocalScale({0, 0, 0});
    StartRoutine(ShowLater(GetTransform(), due));
}

void LookAtCamera::LateUpdate() {
    if (eng::Camera* camera = eng::Camera::Main()) {
        // Aims along the camera's forward direction and not at the camera's position, so objects
        // away from the screen's centre are not turned inwards.
        GetTransform()->LookAt(GetTransform()->Position() + camera->GetTransform()->Forward());
    }
}

}  // namespace game
