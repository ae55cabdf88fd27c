// Rigidbody: gives a GameObject a simulated body in the PhysicsWorld. Its shape is every enabled
// non-trigger BoxCollider on the object and its descendants (down to the next Rigidbody); a body with
// no collider still falls but touches nothing. Callers see our math types only; Bullet stays in the
// .cpp. Game thread only. Values set before the first physics step are kept and applied then.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Vec.h"

namespace eng {

namespace detail {
struct Actor;  // engine/physics/detail/WorldCore.h: the Bullet body, owned here, never handed out.
struct WorldCore;
}  // namespace detail

// Bit flags, with the values templates use for "constraints" (as the game's design names them).
enum class RigidbodyConstraints : uint32_t {
    None = 0,
    FreezePositionX = 2,
    FreezePositionY = 4,
    FreezePositionZ = 8,
    FreezeRotationX = 16,
    FreezeRotationY = 32,
    FreezeRotationZ = 64,
    FreezePosition = 14,
    FreezeRotation = 112,
    FreezeAll = 126,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
constexpr bool HasAny(RigidbodyConstraints set, RigidbodyConstraints bits) {
    return (static_cast<uint32_t>(set) & static_cast<uint32_t>(bits)) != 0;
}

enum class ForceMode {
    Force,           // Newtons, spread over the next step.
    Acceleration,    // m/s², over the next step, whatever the mass.
    Impulse,         // N·s, at once.
    VelocityChange,  // m/s, at once, whatever the mass.
};

struct RigidbodyDef {
    float mass = 1.0f;  // kg, > 0.
    float drag = 0.0f;  // 1/s: velocity falls by about this fraction per second.
    // 1/s. Higher than the 0.05 of the engines the game was designed on, so that tumbling toys in a
    // heap stop turning and the heap can sleep (docs/physics.md).
    float angularDrag = 0.7f;
    bool useGravity = true;
    bool isKinematic = false;  // Moved only by its Transform; pushes dynamic bodies, is never pushed.
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
};

class Rigidbody final : public Component {
public:
    Rigidbody();
    explicit Rigidbody(const RigidbodyDef& def);
    ~Rigidbody() override;  // Takes the body out of the PhysicsWorld.

    float Mass() const { return def_.mass; }
    void SetMass(float kg);  // Values <= 0 are raised to a tiny mass, with a warning.
    float Drag() const { return def_.drag; }
    void SetDrag(float perSec);
    float AngularDrag() const { return def_.angularDrag; }
    void SetAngularDrag(float perSec);
    bool UseGravity() const { return def_.useGravity; }
    void SetUseGravity(bool use);
    bool IsKinematic() const { return def_.isKinematic; }
    void SetIsKinematic(bool kinematic);
    RigidbodyConstraints Constraints() const { return def_.constraints; }
    void SetConstraints(RigidbodyConstraints constraints);  // Zeroes the velocity on frozen axes.

    Vec3 Velocity() const;            // World space, m/s, at the centre of mass.
    void SetVelocity(Vec3 velocity);  // Wakes the body; frozen axes stay 0.
    Vec3 AngularVelocity() const;     // World space, radians per second.
    void SetAngularVelocity(Vec3 radPerSec);
    Vec3 WorldCenterOfMass() const;  // Where the body is now, hand moves since the last step included.

    // All of these wake the body. Kinematic bodies ignore them.
    void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
    void AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode = ForceMode::Force);
    void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);  // Units as AddForce, times m.

    // A sleeping body costs nearly nothing per step; contact with an awake one wakes it.
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();  // Until something touches it or a force reaches it.

    // Template fields: mass, drag, angularDrag, useGravity, isKinematic, constraints (a number, a
    // name like "FreezeAll", or a list of names). Unknown members fail with their name.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnTransformParentChanged() override;
    void MarkDestroying() override;  // Leaves the simulation at once, not at the end of the frame.

private:
    friend struct detail::WorldCore;
    void ApplyDef();

    RigidbodyDef def_;
    std::unique_ptr<detail::Actor> actor_;
    int slot_ = -1;  // Index in the world's body list while registered.
};

}  // namespace eng
