// Collider: the part of an object that physics touches and ray casts hit. A solid collider belongs
// to the nearest Rigidbody on its object or above it (all of a body's colliders form one shape);
// without one it is static. A trigger collides with nothing and reports what stays inside it. It
// filters by its own object's layer. Game thread only. The concrete shape is BoxCollider.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/math/Vec.h"

namespace eng {

class Rigidbody;
namespace detail {
struct Actor;
struct WorldCore;
}  // namespace detail

class Collider : public Component {
public:
    ~Collider() override;  // Takes the collider out of the PhysicsWorld.

    bool IsTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool trigger);
    // The body this collider moves with, or null when it is static. Valid for the current call.
    Rigidbody* AttachedRigidbody() const;

protected:
    Collider();  // Out of line: the Actor type is complete only in the .cpp.
    // The box the physics world builds from, in the object's local space (before its scale).
    virtual Vec3 LocalCenter() const = 0;
    virtual Vec3 LocalSize() const = 0;
    void ShapeChanged();  // Subclasses call it when LocalCenter or LocalSize change.

    void OnEnable() override;
    void OnDisable() override;
    void OnLayerChanged() override;
    void OnTransformParentChanged() override;
    void MarkDestroying() override;  // Leaves the simulation at once, not at the end of the frame.

private:
    friend struct detail::WorldCore;
    bool isTrigger_ = false;
    std::unique_ptr<detail::Actor> own_;  // When static or a trigger: its own Bullet object.
    detail::Actor* partOf_ = nullptr;     // When part of a body's shape: that body's actor.
    int slot_ = -1;                       // Index in the world's collider list while registered.
};

}  // namespace eng
