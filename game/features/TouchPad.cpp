// TouchPad: the drag rule.
#include "game/features/TouchPad.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"

namespace game {

// Unknown keys and values of the wrong type are passed over and leave the defaults, so loading
// does not fail on them.
eng::Result<void> TouchPad::Load(const nlohmann::json& fields) {
    for (const auto& [key, value] : fields.items()) {
        if (key == "maxHAngle" && value.is_number()) {
            maxHAngle = value.get<float>();
        } else if (key == "maxVAngle" && value.is_number()) {
            maxVAngle = value.get<float>();
        } else if (key == "rotateSelf" && value.is_boolean()) {
            rotateSelf = value.get<bool>();
        }
    }
    return {};
}

void TouchPad::Awake() {
    if (!target) {
        target = eng::ObjRef<eng::Transform>(GetTransform());
    }
}

void TouchPad::PointerDown() {
    isTouching = true;
    // Without this the first frame of a drag would turn by the distance from the end of the
    // previous one.
    lastTouchPos = eng::Input::MousePosition();
}

// With a limit of 20, 30 gives 20, while 335 becomes -25 and gives -20. Anything from 20 up to 300
// lands on the positive limit.
float TouchPad::ClampAngle(float angle, float limit) {
    if (angle > 300) {
        angle -= 360;
    }
    return std::clamp(angle, -limit, limit);
}

eng::Quat TouchPad::FromTo(eng::Vec3 from, eng::Vec3 to) {
    const eng::Vec3 a = from.Normalized();
    const eng::Vec3 b = to.Normalized();
    // Rounding can push the product slightly past 1, where acos gives NaN.
    const float dot = std::clamp(eng::Vec3::Dot(a, b), -1.0f, 1.0f);
    const eng::Vec3 axis = eng::Vec3::Cross(a, b);
    // Parallel vectors have no cross axis to normalize. A frame without pointer travel ends here
    // and turns nothing.
    if (axis.Length() < 1e-7f) {
        return eng::Quat::Identity();
    }
    return eng::Quat::AngleAxis(std::acos(dot) * 180.0f / 3.14159265f, axis.Normalized());
}

void TouchPad::Turn(eng::Vec2 delta) {
    if (rotateSelf) {
        eng::Transform* t = target.Get();
        if (t == nullptr) {
            return;
        }
        const eng::Vec3 back{0, 0, -1};
        // A drag of 100 pixels tips the unit vector sideways by 0.5, a turn of about 26.6 degrees.
        const eng::Quat q = FromTo(back, back + eng::Vec3{delta.x, delta.y, 0} * kSelfFactor);
        t->SetRotation(q * t->Rotation());
        eng::Vec3 e = t->EulerAngles();
        e.z = 0;
        t->SetEulerAngles(e);
        return;
    }
    eng::Camera* cam = eng::Camera::Main();
    if (cam == nullptr) {
        return;
    }
    eng::Transform* t = cam->GetTransform();
    const eng::Vec3 forward{0, 0, 1};
    const eng::Quat q = FromTo(forward, forward + eng::Vec3{delta.x, delta.y, 0} * kCameraFactor);
    t->SetLocalRotation(q * t->LocalRotation());
    eng::Vec3 e = t->LocalEulerAngles();
    // Pitch turns about x, so the vertical limit belongs to x and the horizontal one to y.
    e.x = ClampAngle(e.x, maxVAngle);
    e.y = ClampAngle(e.y, maxHAngle);
    e.z = 0;
    t->SetLocalEulerAngles(e);
}

void TouchPad::Update() {
    // Polling the button ends the drag even if the release event does not reach the pad.
    if (!eng::Input::GetMouseButton(0)) {
        isTouching = false;
    }
    if (!isTouching) {
        return;
    }
    const eng::Vec2 now = eng::Input::MousePosition();
    Turn(now - lastTouchPos);
    lastTouchPos = now;
}

}  // namespace game
