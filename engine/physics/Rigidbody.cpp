// Rigidbody: its settings, forces and state on top of the Actor the PhysicsWorld simulates.
#include "engine/physics/Rigidbody.h"

#include <cmath>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/detail/WorldCore.h"

namespace eng {
namespace {

// Stands in for a mass that is not above 0, as Bullet reads a mass of 0 as a body that never
// moves.
constexpr float kMinMass = 1e-4f;

using Json = nlohmann::json;

// Here positive also rules out 0, which suits mass; without it 0 passes, so drag can be turned
// off. Text such as "5" is refused, not converted.
Result<float> ReadNumber(const Json& value, std::string_view field, bool positive) {
    if (!value.is_number() || (positive && !(value.get<double>() > 0.0)) ||
        (!positive && value.get<double>() < 0.0)) {
        return Fail(fmt::format("Rigidbody.{}: expected a number {}, got {}", field,
                                positive ? "> 0" : ">= 0", value.dump()));
    }
    return value.get<float>();
}

Result<bool> ReadBool(const Json& value, std::string_view field) {
    if (!value.is_boolean()) {
        return Fail(fmt::format("Rigidbody.{}: expected true or false, got {}", field, value.dump()));
    }
    return value.get<bool>();
}

// Names must match exactly, case included: "freezeAll" fails.
Result<RigidbodyConstraints> ReadConstraintName(const std::string& name) {
    // clang-format off
    static const std::pair<const char*, RigidbodyConstraints> kNames[] = {
        {"None", RigidbodyConstraints::None},
        {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
        {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
        {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
        {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
        {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
        {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
        {"FreezePosition", RigidbodyConstraints::FreezePosition},
        {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
        {"FreezeAll", RigidbodyConstraints::FreezeAll},
    };
    // clang-format on
    for (const auto& [n, value] : kNames) {
        if (name == n) {
            return value;
        }
    }
    return Fail(
        fmt::format("Rigidbody.constraints: unknown name '{}' (expected None, FreezePositionX..Z, "
                    "FreezeRotationX..Z, FreezePosition, FreezeRotation or FreezeAll)",
                    name));
}

// Takes a flag number, one name or a list of names. A negative or fractional number fits none of
// these and ends at the last error.
Result<RigidbodyConstraints> ReadConstraints(const Json& value) {
    // The range is tested in 64 bits before narrowing: 4294967296 would turn into 0 as a uint32_t
    // and pass the mask test. The mask then refuses any bit that FreezeAll lacks.
    if (value.is_number_unsigned() &&
        value.get<uint64_t>() <= static_cast<uint64_t>(RigidbodyConstraints::FreezeAll) &&
        (value.get<uint32_t>() & ~static_cast<uint32_t>(RigidbodyConstraints::FreezeAll)) == 0) {
        return static_cast<RigidbodyConstraints>(value.get<uint32_t>());
    }
    if (value.is_string()) {
        return ReadConstraintName(value.get<std::string>());
    }
    if (value.is_array()) {
        // Flags from the list are joined onto None, so an empty list succeeds and lifts every
        // constraint.
        RigidbodyConstraints all = RigidbodyConstraints::None;
        for (const Json& item : value) {
            if (!item.is_string()) {
                return Fail(
                    fmt::format("Rigidbody.constraints: expected names in the list, got {}", item.dump()));
            }
            Result<RigidbodyConstraints> one = ReadConstraintName(item.get<std::string>());
            if (!one) {
                return one.error();
            }
            all = all | *one;
        }
        return all;
    }
    return Fail(fmt::format(
        "Rigidbody.constraints: expected a flag number, a name or a list of names, got {}", value.dump()));
}

// Scales each axis by its factor: (3, 4, 5) with (1, 0, 1) gives (3, 0, 5), so an axis with factor
// 0 gets no speed.
Vec3 Times(Vec3 v, const btVector3& factor) {
    return {v.x * factor.x(), v.y * factor.y(), v.z * factor.z()};
}

}  // namespace

Rigidbody::Rigidbody() : Rigidbody(RigidbodyDef{}) {}

// The actor must exist and point back here before ApplyDef hands this object to the core. A bad
// mass is replaced without a warning, unlike in SetMass.
Rigidbody::Rigidbody(const RigidbodyDef& def) : def_(def) {
    actor_ = std::make_unique<detail::Actor>(detail::Actor::Role::Body);
    actor_->rigidbody = this;
    // Written as a negated test so that NaN is caught too; mass <= 0 would let it through.
    if (!(def_.mass > 0.0f)) {
        def_.mass = kMinMass;
    }
    ApplyDef();
}

// Runs while actor_ is still alive, since members go after this body. RemoveBody may already have
// run from OnDisable or MarkDestroying, so it has to accept repeated calls.
Rigidbody::~Rigidbody() {
    detail::Core().RemoveBody(*this);
}

// Setters and Load change def_ first and then come here; a change to def_ alone does not reach the
// simulation.
void Rigidbody::ApplyDef() {
    detail::Core().ApplyBodySettings(*this);
}

void Rigidbody::SetMass(float kg) {
    if (!(kg > 0.0f)) {
        ENG_LOG_WARN("physics", "Rigidbody.SetMass('{}', {}): mass must be > 0; using {}", Name(), kg,
                     kMinMass);
        kg = kMinMass;
    }
    def_.mass = kg;
    ApplyDef();
}

void Rigidbody::SetDrag(float perSec) {
    // Negative drag becomes 0 without a warning, whereas Load refuses it.
    def_.drag = perSec < 0.0f ? 0.0f : perSec;
    ApplyDef();
}

void Rigidbody::SetAngularDrag(float perSec) {
    def_.angularDrag = perSec < 0.0f ? 0.0f : perSec;
    ApplyDef();
}

void Rigidbody::SetUseGravity(bool use) {
    def_.useGravity = use;
    ApplyDef();
}

// Setting the current value again returns early and so leaves the velocities alone.
void Rigidbody::SetIsKinematic(bool kinematic) {
    if (def_.isKinematic == kinematic) {
        return;
    }
    def_.isKinematic = kinematic;
    // Clears the motion while switching over, because SetVelocity and SetAngularVelocity do
    // nothing once the body is kinematic.
    if (kinematic) {
        actor_->object->setLinearVelocity(btVector3(0, 0, 0));
        actor_->object->setAngularVelocity(btVector3(0, 0, 0));
    }
    ApplyDef();
}

void Rigidbody::SetConstraints(RigidbodyConstraints constraints) {
    def_.constraints = constraints;
    ApplyDef();
}

Vec3 Rigidbody::Velocity() const {
    return detail::FromBt(actor_->object->getLinearVelocity());
}

void Rigidbody::SetVelocity(Vec3 velocity) {
    btRigidBody& obj = *actor_->object;
    if (def_.isKinematic) {
        return;
    }
    // Bullet applies the linear factor to forces and impulses but stores a velocity as given, so
    // frozen axes are masked here.
    obj.setLinearVelocity(detail::ToBt(Times(velocity, obj.getLinearFactor())));
    // A sleeping body is not integrated, so without waking it the new velocity would have no
    // effect yet.
    obj.activate(true);
}

Vec3 Rigidbody::AngularVelocity() const {
    return detail::FromBt(actor_->object->getAngularVelocity());
}

void Rigidbody::SetAngularVelocity(Vec3 radPerSec) {
    btRigidBody& obj = *actor_->object;
    if (def_.isKinematic) {
        return;
    }
    // Same masking as in SetVelocity, with the angular factor for frozen rotation axes.
    obj.setAngularVelocity(detail::ToBt(Times(radPerSec, obj.getAngularFactor())));
    obj.activate(true);
}

Vec3 Rigidbody::WorldCenterOfMass() const {
    // The cast is needed because syncing takes a non-const body: this getter can change simulation
    // state.
    detail::Core().SyncOne(const_cast<Rigidbody&>(*this));  // Hand moves since the last step count.
    return detail::FromBt(actor_->object->getCenterOfMassPosition());
}

// Force and Acceleration add up until the next step; Impulse and VelocityChange alter the velocity
// at once. Bullet itself leaves out frozen axes here. A kinematic body ignores the call.
void Rigidbody::AddForce(Vec3 force, ForceMode mode) {
    btRigidBody& obj = *actor_->object;
    if (def_.isKinematic) {
        return;
    }
    const btVector3 f = detail::ToBt(force);
    switch (mode) {
        case ForceMode::Force:
            obj.applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            // Bullet divides by mass, so multiplying first cancels it: at 2 kg, an acceleration of
            // 10 is applied as a force of 20 and gives 10 again.
            obj.applyCentralForce(f * def_.mass);
            break;
        case ForceMode::Impulse:
            obj.applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            // Cancels the mass as well: at 2 kg, 10 goes in as an impulse of 20 and adds 10 to the
            // speed, where Impulse would add 5.
            obj.applyCentralImpulse(f * def_.mass);
            break;
    }
    obj.activate(true);
}

void Rigidbody::AddForceAtPosition(Vec3 force, Vec3 worldPoint, ForceMode mode) {
    btRigidBody& obj = *actor_->object;
    if (def_.isKinematic) {
        return;
    }
    const btVector3 f = detail::ToBt(force);
    // Bullet wants the point relative to the centre of mass, in world axes. WorldCenterOfMass
    // syncs first, so a body just moved by hand gets the right arm. A force (0, 10, 0) with arm
    // (2, 0, 0) adds a torque of (0, 0, 20).
    const btVector3 arm = detail::ToBt(worldPoint) - detail::ToBt(WorldCenterOfMass());
    switch (mode) {
        case ForceMode::Force:
            obj.applyForce(f, arm);
            break;
        case ForceMode::Acceleration:
            obj.applyForce(f * def_.mass, arm);
            break;
        case ForceMode::Impulse:
            obj.applyImpulse(f, arm);
            break;
        case ForceMode::VelocityChange:
            obj.applyImpulse(f * def_.mass, arm);
            break;
    }
    obj.activate(true);
}

// Turns the body without pushing it. Timing follows AddForce: the first two modes wait for the
// step, the last two change the spin at once.
void Rigidbody::AddTorque(Vec3 torque, ForceMode mode) {
    btRigidBody& obj = *actor_->object;
    if (def_.isKinematic) {
        return;
    }
    const btVector3 t = detail::ToBt(torque);
    switch (mode) {
        case ForceMode::Force:
            obj.applyTorque(t);
            break;
        case ForceMode::Acceleration:
            obj.applyTorque(t * def_.mass);
            break;
        case ForceMode::Impulse:
            obj.applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            obj.applyTorqueImpulse(t * def_.mass);
            break;
    }
    obj.activate(true);
}

bool Rigidbody::IsSleeping() const {
    // Outside the world the Bullet object keeps its last activation state, so that state counts
    // only while inWorld is set.
    return actor_->inWorld && actor_->object->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (actor_->inWorld) {
        actor_->object->activate(true);
    }
}

void Rigidbody::Sleep() {
    btRigidBody& obj = *actor_->object;
    if (!actor_->inWorld || def_.isKinematic) {
        return;
    }
    // Velocities are cleared first, or the body would resume its old motion when woken.
    obj.setLinearVelocity(btVector3(0, 0, 0));
    obj.setAngularVelocity(btVector3(0, 0, 0));
    obj.setActivationState(ISLAND_SLEEPING);
}

// Fields left out keep their current values, not the defaults.
Result<void> Rigidbody::Load(const nlohmann::json& fields) {
    if (!fields.is_object()) {
        return Fail(fmt::format("Rigidbody: expected an object of fields, got {}", fields.dump()));
    }
    // Edits go to a copy, so a failure changes nothing: with {"drag": 1, "mass": 0} the mass is
    // refused and the body keeps its old drag.
    RigidbodyDef def = def_;
    for (const auto& [key, value] : fields.items()) {
        if (key == "mass") {
            Result<float> v = ReadNumber(value, key, true);
            if (!v) {
                return v.error();
            }
            def.mass = *v;
        } else if (key == "drag" || key == "angularDrag") {
            Result<float> v = ReadNumber(value, key, false);
            if (!v) {
                return v.error();
            }
            (key == "drag" ? def.drag : def.angularDrag) = *v;
        } else if (key == "useGravity" || key == "isKinematic") {
            Result<bool> v = ReadBool(value, key);
            if (!v) {
                return v.error();
            }
            (key == "useGravity" ? def.useGravity : def.isKinematic) = *v;
        } else if (key == "constraints") {
            Result<RigidbodyConstraints> v = ReadConstraints(value);
            if (!v) {
                return v.error();
            }
            def.constraints = *v;
        } else {
            // An unknown key fails the whole load, so a misspelt field is reported instead of
            // being skipped.
            return Fail(
                fmt::format("Rigidbody: unknown field '{}' (expected mass, drag, angularDrag, useGravity, "
                            "isKinematic, constraints)",
                            key));
        }
    }
    // Reached only when every field was valid; one ApplyDef then passes them on together.
    def_ = def;
    ApplyDef();
    return {};
}

void Rigidbody::OnEnable() {
    detail::Core().AddBody(*this);
}

void Rigidbody::OnDisable() {
    detail::Core().RemoveBody(*this);
}

void Rigidbody::OnTransformParentChanged() {
    // Without a slot the core is not told about the new parent.
    if (slot_ >= 0) {
        detail::Core().TopologyChanged();
    }
}

// Takes the body out as soon as destruction is marked, without waiting for the destructor.
void Rigidbody::MarkDestroying() {
    Component::MarkDestroying();
    detail::Core().RemoveBody(*this);
}

}  // namespace eng
