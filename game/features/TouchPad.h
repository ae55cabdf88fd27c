// TouchPad: drag to turn a model (rotateSelf) or the main camera. A press on the pad's own object
// (a UI graphic that takes raycasts, or a scene collider; the event system calls OnPointerDown)
// starts a drag; a release or any frame without the primary button held
// ends it. Each frame of a drag turns by the pointer's travel: a model by 0.005 per pixel in world
// space with its roll cleared; the camera by 0.001 per pixel in its local frame, its pitch and yaw
// then held within maxVAngle and maxHAngle and its roll cleared. Game thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"
#include "engine/ui/EventSystem.h"

namespace eng {
class Transform;
}

namespace game {

class TouchPad final : public eng::Component, public eng::PointerHandler {
public:
    static constexpr float kSelfFactor = 0.005f;
    static constexpr float kCameraFactor = 0.001f;

    eng::ObjRef<eng::Transform> target;
    float maxHAngle = 20;
    float maxVAngle = 20;
    bool isTouching = false;
    eng::Vec2 lastTouchPos;
    bool rotateSelf = false;

    void PointerDown();
    void PointerUp() { isTouching = false; }
    void OnPointerDown(const eng::PointerEventData& /*e*/) override { PointerDown(); }
    void OnPointerUp(const eng::PointerEventData& /*e*/) override { PointerUp(); }

    // An Euler angle in [0, 360) held within [-limit, limit]: above 300 degrees it counts as
    // angle - 360 (350 is -10).
    static float ClampAngle(float angle, float limit);
    // The rotation that takes `from` to `to` (both non-zero).
    static eng::Quat FromTo(eng::Vec3 from, eng::Vec3 to);
    // One frame of a drag by `delta` pixels, applied to the model or the camera.
    void Turn(eng::Vec2 delta);

    // Fields: maxHAngle, maxVAngle, rotateSelf; the target is the object itself unless set.
    [[nodiscard]] eng::Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Awake() override;
    void Update() override;
};

}  // namespace game
