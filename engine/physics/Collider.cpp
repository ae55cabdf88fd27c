// Collider and BoxCollider: registration with the PhysicsWorld and the template fields.
#include "engine/physics/Collider.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/detail/WorldCore.h"

namespace eng {

Collider::Collider() = default;

Collider::~Collider() {
    // RemoveCollider returns at once when slot_ is -1, so OnDisable, MarkDestroying and this
    // destructor may each call it in turn. The call here keeps the world's list from holding a
    // dead pointer.
    detail::Core().RemoveCollider(*this);
}

void Collider::SetIsTrigger(bool trigger) {
    if (isTrigger_ == trigger) {
        return;
    }
    isTrigger_ = trigger;
    // A solid collider may share its body's actor while a trigger has one of its own, so a
    // registered collider has to be sorted anew. For an unregistered one the flag is enough:
    // AddCollider marks the topology dirty and Rebind reads it.
    if (slot_ >= 0) {
        detail::Core().TopologyChanged();
    }
}

Rigidbody* Collider::AttachedRigidbody() const {
    return detail::WorldCore::FindBody(*this);
}

void Collider::ShapeChanged() {
    // An unregistered collider needs no mark, as its center and size are read when its box is
    // built.
    if (slot_ >= 0) {
        detail::Core().ColliderShapeChanged(*this);
    }
}

void Collider::OnEnable() {
    detail::Core().AddCollider(*this);
}

void Collider::OnDisable() {
    detail::Core().RemoveCollider(*this);
}

void Collider::OnLayerChanged() {
    if (slot_ >= 0) {
        detail::Core().ColliderLayerChanged(*this);
    }
}

void Collider::OnTransformParentChanged() {
    // A new parent can put the collider under another body, or under none, which changes the actor
    // it belongs to.
    if (slot_ >= 0) {
        detail::Core().TopologyChanged();
    }
}

void Collider::MarkDestroying() {
    Component::MarkDestroying();
    detail::Core().RemoveCollider(*this);
}

namespace {

Result<Vec3> ReadVec3(const nlohmann::json& value, std::string_view field) {
    if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
        !value[2].is_number()) {
        return Fail(fmt::format("BoxCollider.{}: expected [x, y, z] numbers, got {}", field, value.dump()));
    }
    return Vec3{value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
}

}  // namespace

void BoxCollider::SetCenter(Vec3 center) {
    center_ = center;
    ShapeChanged();
}

void BoxCollider::SetSize(Vec3 size) {
    size_ = size;
    ShapeChanged();
}

Result<void> BoxCollider::Load(const nlohmann::json& fields) {
    if (!fields.is_object()) {
        return Fail(fmt::format("BoxCollider: expected an object of fields, got {}", fields.dump()));
    }
    // The values are gathered in copies and stored only after every member has passed, so a failed
    // Load leaves the collider as it was. Members not given keep their present values.
    Vec3 center = center_;
    Vec3 size = size_;
    bool trigger = IsTrigger();
    for (const auto& [key, value] : fields.items()) {
        if (key == "center" || key == "size") {
            Result<Vec3> v = ReadVec3(value, key);
            if (!v) {
                return v.error();
            }
            (key == "center" ? center : size) = *v;
        } else if (key == "isTrigger") {
            if (!value.is_boolean()) {
                return Fail(
                    fmt::format("BoxCollider.isTrigger: expected true or false, got {}", value.dump()));
            }
            trigger = value.get<bool>();
        } else {
            return Fail(
                fmt::format("BoxCollider: unknown field '{}' (expected center, size, isTrigger)", key));
        }
    }
    center_ = center;
    size_ = size;
    ShapeChanged();
    SetIsTrigger(trigger);
    return {};
}

}  // namespace eng
