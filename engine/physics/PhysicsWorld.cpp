// The physics world: registration, syncing hand changes into Bullet, the step, write-back, contact
// events and ray casts. See detail/WorldCore.h for the invariant everything here keeps.
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <utility>

#include <LinearMath/btTransformUtil.h>
#include <nlohmann/json.hpp>

#include "engine/app/FrameLoop.h"
#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/Tuning.h"
#include "engine/physics/detail/WorldCore.h"
#include "engine/resources/Resources.h"

namespace eng {
namespace detail {
namespace {

// Bullet's contact callbacks are plain function pointers shared by every world of the process.
WorldCore* gCore = nullptr;
// Bullet calls this when a manifold gets its first contact point. The function pointer stays
// installed after the WorldCore is gone, so it must do nothing once gCore is null.
void OnContactStarted(btPersistentManifold* const& manifold) {
    if (gCore != nullptr) {
        gCore->ContactStarted(manifold);
    }
}
void OnContactEnded(btPersistentManifold* const& manifold) {
    if (gCore != nullptr) {
        gCore->ContactEnded(manifold);
    }
}

constexpr float kMinHalfExtent = 0.005f;  // A flat collider still needs some thickness.
constexpr float kBoxMargin = 0.04f;       // Bullet's default; kept inside the box, never added.
constexpr float kPoseEpsilon = 1e-5f;

// World pose of a Transform without its scale.
btTransform PoseOf(const Transform& t) {
    btQuaternion q = ToBt(t.Rotation());
    q.normalize();
    // Bullet transforms are rigid, so the scale is left out here and goes into the half extents of
    // the boxes instead.
    return btTransform(q, ToBt(t.Position()));
}

bool SameTransform(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > kPoseEpsilon * kPoseEpsilon) {
        return false;
    }
    // q and -q are the same rotation, hence the absolute value. The dot product is the cosine of
    // half the angle between the two, so rotations less than about 0.0009 rad apart count as
    // equal.
    return std::fabs(a.getRotation().dot(b.getRotation())) > 1.0f - 1e-7f;
}

bool SameVector(const btVector3& a, const btVector3& b) {
    return (a - b).length2() <= kPoseEpsilon * kPoseEpsilon;
}

std::unique_ptr<btBoxShape> MakeBox(const btVector3& halfExtents) {
    // A cube with half extents of 0.5 gets the full margin of 0.04, since 0.2 * 0.5 = 0.1 is
    // larger. A plate whose smallest half extent is 0.05 gets 0.2 * 0.05 = 0.01.
    auto box = std::make_unique<btBoxShape>(halfExtents);
    // Bullet keeps the margin inside the box; a thin box gets a thinner one so its size holds.
    box->setMargin(std::min(kBoxMargin, 0.2f * halfExtents[halfExtents.minAxis()]));
    return box;
}

}  // namespace

// The counter starts at 1 and builds reset an actor's listenerEpoch to 0, so a reset actor never
// matches it and HasListeners scans anew. It is returned by reference so that the PhysicsListener
// constructors and destructor can raise it.
uint64_t& ListenerEpoch() {
    static uint64_t epoch = 1;
    return epoch;
}

// The object starts with no mass, motion state or shape. Insert refuses it until BuildBody or
// PlaceLone has set a shape, and without a motion state the sync and WriteBack copy poses by hand.
// The user pointer leads from Bullet back to this Actor, so the Actor must stay at its address.
Actor::Actor(Role r) : role(r) {
    btRigidBody::btRigidBodyConstructionInfo info(0.0f, nullptr, nullptr);
    object = std::make_unique<btRigidBody>(info);
    object->setUserPointer(this);
    object->setUserIndex(kActorTag);
    TuneBody(*object);
}

Actor::~Actor() = default;

// The tag is checked before the cast, so an object that was not made by Actor gives null and not a
// wrongly typed pointer.
Actor* ActorOf(const btCollisionObject* obj) {
    if (obj == nullptr || obj->getUserIndex() != kActorTag) {
        return nullptr;
    }
    return static_cast<Actor*>(obj->getUserPointer());
}

// Maps Bullet's child index to a collider. A lone box has no children, so its one collider is
// returned whatever childIndex says. In a compound, child i is colliders[i]; callers must expect
// null, also for a collider removed since the last build.
Collider* ColliderOf(const Actor& actor, int childIndex) {
    if (actor.colliders.size() == 1 && actor.compound == nullptr) {
        return actor.colliders[0];
    }
    if (childIndex < 0 || static_cast<size_t>(childIndex) >= actor.colliders.size()) {
        return nullptr;
    }
    return actor.colliders[static_cast<size_t>(childIndex)];
}

WorldCore::WorldCore() {
    CreateBullet();
    // Every bit set: all layers collide with one another until a setting says otherwise.
    masks.fill(0xffffffffu);
    gCore = this;
    gContactStartedCallback = &OnContactStarted;
    gContactEndedCallback = &OnContactEnded;
}

WorldCore::~WorldCore() {
    if (gCore == this) {
        gCore = nullptr;
    }
}

void WorldCore::CreateBullet() {
    world.reset();  // It refers to the others, so it goes first.
    solver.reset();
    broadphase.reset();
    dispatcher.reset();
    config.reset();
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(config.get());
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                      config.get());
    // A new Bullet world knows nothing of the gravity set earlier, so it is put back. The layer
    // masks are kept outside Bullet and survive as they are.
    world->setGravity(ToBt(gravity));
    TuneWorld(*world);
    bulletUsed = false;
}

// Bullet's results depend on its history, not just on its contents: proxy ids keep counting and
// decide the order of contact pairs, and so the solver's order. An emptied world (a level left, a
// test done) is therefore made anew, so the same scene and seed always give the same pile.
void WorldCore::FreshBulletIfEmpty() {
    // Both lists must be empty, or an actor still in the old world would be cut off from it.
    // AddBody and AddCollider therefore call this before they enter the newcomer. The manifold
    // pointers belong to the old dispatcher and go with it.
    if (bulletUsed && bodies.empty() && colliders.empty()) {
        triggerManifolds.clear();
        CreateBullet();
    }
}

// ---- registration ---------------------------------------------------------------------------------

void WorldCore::AddBody(Rigidbody& body) {
    // slot_ doubles as the mark of being registered, so a second call does nothing.
    if (body.slot_ >= 0 || body.IsDestroying()) {
        return;
    }
    FreshBulletIfEmpty();
    body.slot_ = static_cast<int>(bodies.size());
    bodies.push_back(&body);
    body.actor_->rebuild = true;
    // The newcomer may take over colliders that were static or belonged to a body further up, so
    // ownership is worked out again at the next sync.
    topologyDirty = true;
    EnsureAttached();
}

// The body's colliders are let go, not removed: the next Rebind gives those still registered to a
// body further up or an actor of their own.
void WorldCore::RemoveBody(Rigidbody& body) {
    if (body.slot_ < 0) {
        return;
    }
    Actor& actor = *body.actor_;
    Extract(actor);
    for (Collider* c : actor.colliders) {
        if (c != nullptr) {
            c->partOf_ = nullptr;
        }
    }
    actor.colliders.clear();
    actor.rebuild = true;
    // Triggers that rode with it keep a pointer until the next Rebind; drop it now.
    for (Collider* c : colliders) {
        if (c->own_ != nullptr && c->own_->rigidbody == &body) {
            c->own_->rigidbody = nullptr;
            c->own_->rebuild = true;
        }
    }
    // The last body takes the freed slot, so nothing else shifts. With four bodies and slot 1
    // leaving, the body in slot 3 moves to slot 1. If the leaving body is itself the last, the
    // move changes nothing, and its slot_ must be set to -1 only afterwards.
    Rigidbody* last = bodies.back();
    bodies[static_cast<size_t>(body.slot_)] = last;
    last->slot_ = body.slot_;
    bodies.pop_back();
    body.slot_ = -1;
    topologyDirty = true;
}

void WorldCore::AddCollider(Collider& collider) {
    if (collider.slot_ >= 0 || collider.IsDestroying()) {
        return;
    }
    FreshBulletIfEmpty();
    collider.slot_ = static_cast<int>(colliders.size());
    colliders.push_back(&collider);
    topologyDirty = true;
    EnsureAttached();
}

void WorldCore::RemoveCollider(Collider& collider) {
    if (collider.slot_ < 0) {
        return;
    }
    if (collider.own_ != nullptr) {
        // Bullet's world holds a plain pointer to the object, so it has to come out before the
        // actor is freed.
        Extract(*collider.own_);
        collider.own_.reset();
    }
    if (Actor* body = collider.partOf_) {
        // The entry is set to null, not erased: the compound keeps a child at that index until
        // BuildBody runs, and later colliders must keep their indices. Removing B from [A, B, C]
        // leaves [A, null, C], so child 2 still maps to C.
        std::replace(body->colliders.begin(), body->colliders.end(), &collider,
                     static_cast<Collider*>(nullptr));
        body->rebuild = true;
        collider.partOf_ = nullptr;
    }
    Collider* last = colliders.back();
    colliders[static_cast<size_t>(collider.slot_)] = last;
    last->slot_ = collider.slot_;
    colliders.pop_back();
    collider.slot_ = -1;
    topologyDirty = true;
}

// Only a mark is set, so several changes between two syncs cost one rebuild. A collider not yet
// bound has neither actor and needs no mark, since its first build reads the current values.
void WorldCore::ColliderShapeChanged(Collider& collider) {
    if (collider.own_ != nullptr) {
        collider.own_->refit = true;
    }
    if (collider.partOf_ != nullptr) {
        collider.partOf_->refit = true;
    }
}

void WorldCore::ColliderLayerChanged(Collider& collider) {
    Actor* actor = collider.own_ != nullptr ? collider.own_.get() : collider.partOf_;
    // An actor waiting for a rebuild is skipped, because the build calls Refilter itself and reads
    // the layers then.
    if (actor != nullptr && !actor->rebuild) {
        Refilter(*actor);
    }
}

// Walks from the collider's own object to the root and takes the first registered body. A disabled
// or dying body is passed over, so one further up can take its place. Null makes a solid collider
// static.
Rigidbody* WorldCore::FindBody(const Collider& collider) {
    for (const Transform* t = collider.GetTransform(); t != nullptr; t = t->Parent()) {
        for (const auto& component : t->GetGameObject()->Components()) {
            auto* body = dynamic_cast<Rigidbody*>(component.get());
            if (body != nullptr && body->slot_ >= 0 && !body->IsDestroying()) {
                return body;
            }
        }
    }
    return nullptr;
}

// ---- Bullet membership and filtering --------------------------------------------------------------

void WorldCore::Insert(Actor& actor) {
    // The filter in actor.group and actor.mask must be final by now, as Bullet copies it when the
    // object is added.
    if (actor.inWorld || actor.object->getCollisionShape() == nullptr) {
        return;
    }
    btRigidBody& obj = *actor.object;
    world->addRigidBody(&obj, actor.group, actor.mask);
    actor.inWorld = true;
    bulletUsed = true;
    const bool kinematic = obj.isKinematicObject();
    if (kinematic) {
        // A sleeping kinematic body would stop pushing; Bullet's demos keep them awake too.
        obj.forceActivationState(DISABLE_DEACTIVATION);
    } else if (actor.role == Actor::Role::Body) {
        // setActivationState would not leave DISABLE_DEACTIVATION, the state a body is in if it
        // was kinematic before, so the change is forced. The timer starts from zero so that the
        // body gets its full time before it may sleep.
        obj.forceActivationState(ACTIVE_TAG);
        obj.setDeactivationTime(0.0f);
    }
}

void WorldCore::Extract(Actor& actor) {
    if (!actor.inWorld) {
        return;
    }
    if (actor.role != Actor::Role::Trigger) {
        // This must come before the removal, since it finds the neighbours through the very
        // manifolds the removal drops. A trigger holds nothing up and has nobody to wake.
        WakeTouching(actor.object.get());
    }
    // Removing drops the object's contact pairs; their manifolds end (ContactEnded) on the way.
    world->removeRigidBody(actor.object.get());
    actor.inWorld = false;
}

// Bullet wakes a sleeping body only when an awake one touches it in a step. A support that is
// removed, or moved away by hand, never touches it again, so the toys on top of a picked toy would
// hang in the air. O(contacts) per call; called only for removals and hand moves.
void WorldCore::WakeTouching(const btCollisionObject* obj) {
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        // Bullet keeps a manifold while the bounds of two objects overlap, so one without points
        // is no touch.
        if (m->getNumContacts() == 0 || (m->getBody0() != obj && m->getBody1() != obj)) {
            continue;
        }
        auto* other = const_cast<btCollisionObject*>(m->getBody0() == obj ? m->getBody1() : m->getBody0());
        if (!other->isStaticOrKinematicObject() && other->getActivationState() == ISLAND_SLEEPING) {
            other->activate(true);
        }
    }
}

// Bullet has one filter per object, so a body's colliders are merged: on layers 3 and 5 the group
// is 8 | 32 = 40 and the mask is masks[3] | masks[5]. Two objects pair only if each one's group
// meets the other's mask. An actor without colliders gets 0 for both and touches nothing.
void WorldCore::Refilter(Actor& actor) {
    uint32_t group = 0;
    uint32_t mask = 0;
    for (const Collider* c : actor.colliders) {
        if (c != nullptr) {
            const int layer = c->GetGameObject()->Layer();
            group |= 1u << layer;
            mask |= masks[static_cast<size_t>(layer)];
        }
    }
    if (static_cast<int>(group) == actor.group && static_cast<int>(mask) == actor.mask) {
        return;
    }
    actor.group = static_cast<int>(group);
    actor.mask = static_cast<int>(mask);
    actor.listenerEpoch = 0;
    if (actor.inWorld) {
        // Bullet checks filters only when a pair is made, so the object goes out and in again: old
        // pairs go, and pairs that are now allowed are found by the next step even if nothing moves.
        const bool wasSleeping = actor.object->getActivationState() == ISLAND_SLEEPING;
        // Extract also wakes sleeping neighbours, so a body resting on this one starts to fall if
        // the new filter no longer holds it.
        Extract(actor);
        Insert(actor);
        if (actor.role == Actor::Role::Body && wasSleeping && !actor.object->isKinematicObject()) {
            actor.object->activate(true);
        }
    }
}

void WorldCore::RefilterAll() {
    for (Rigidbody* body : bodies) {
        if (!body->actor_->rebuild) {
            Refilter(*body->actor_);
        }
    }
    for (Collider* c : colliders) {
        if (c->own_ != nullptr && !c->own_->rebuild) {
            Refilter(*c->own_);
        }
    }
}

void WorldCore::SetLayersCollide(int a, int b, bool collide) {
    ENG_ASSERT(a >= 0 && a < 32 && b >= 0 && b < 32, "SetLayersCollide({}, {}): layers are 0..31", a, b);
    // Both sides are written to keep the matrix symmetric: SetLayersCollide(2, 5, false) clears
    // bit 5 of masks[2] and bit 2 of masks[5]. With a equal to b the same bit is written twice,
    // which does no harm.
    auto set = [&](int from, int to) {
        if (collide) {
            masks[static_cast<size_t>(from)] |= 1u << to;
        } else {
            masks[static_cast<size_t>(from)] &= ~(1u << to);
        }
    };
    set(a, b);
    set(b, a);
    RefilterAll();
}

void WorldCore::SetGravity(Vec3 g) {
    gravity = g;
    world->setGravity(ToBt(g));
    // btDiscreteDynamicsWorld::setGravity skips sleeping bodies; they would wake up with the old one.
    for (Rigidbody* body : bodies) {
        // Bodies without gravity keep the zero that ApplyBodySettings gave them.
        if (body->def_.useGravity && !body->def_.isKinematic) {
            body->actor_->object->setGravity(ToBt(g));
        }
    }
}

// Copies def_ into Bullet. It needs actor.unitInertia, so BuildBody calls it after computing that
// and before Insert; the body is then out of the world and the re-adding and waking at the end are
// skipped.
void WorldCore::ApplyBodySettings(Rigidbody& body) {
    Actor& actor = *body.actor_;
    btRigidBody& obj = *actor.object;
    const RigidbodyDef& def = body.def_;
    const bool wasKinematic = obj.isKinematicObject();
    if (def.isKinematic) {
        obj.setMassProps(0.0f, btVector3(0, 0, 0));
        obj.setCollisionFlags(obj.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    } else {
        obj.setCollisionFlags(obj.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
        // Inertia grows in proportion to mass, so the value for mass 1 is stored and scaled here.
        // A cube of edge 1 has 1/6; at mass 3 that gives 0.5. A new mass thus needs no new shape.
        obj.setMassProps(def.mass, actor.unitInertia * def.mass);
    }
    obj.updateInertiaTensor();
    const float stepSec = Time::FixedDeltaTime();
    obj.setDamping(DragToDamping(def.drag, stepSec), DragToDamping(def.angularDrag, stepSec));
    if (def.useGravity && !def.isKinematic) {
        obj.setFlags(obj.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        obj.setGravity(ToBt(gravity));
    } else {
        // The zero alone would not last: addRigidBody and the world's setGravity give the world's
        // gravity to a moving body that lacks this flag.
        obj.setFlags(obj.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        obj.setGravity(btVector3(0, 0, 0));
    }
    using C = RigidbodyConstraints;
    auto keep = [&](C axis) { return HasAny(def.constraints, axis) ? 0.0f : 1.0f; };
    obj.setLinearFactor(
        btVector3(keep(C::FreezePositionX), keep(C::FreezePositionY), keep(C::FreezePositionZ)));
    obj.setAngularFactor(
        btVector3(keep(C::FreezeRotationX), keep(C::FreezeRotationY), keep(C::FreezeRotationZ)));
    // The factors act on forces and impulses still to come, so speed already held on a frozen axis
    // is removed here: (2, -3, 1) with X frozen becomes (0, -3, 1).
    obj.setLinearVelocity(obj.getLinearVelocity() * obj.getLinearFactor());
    obj.setAngularVelocity(obj.getAngularVelocity() * obj.getAngularFactor());
    if (!actor.inWorld) {
        return;
    }
    if (wasKinematic != def.isKinematic) {
        Extract(actor);  // Bullet sorts bodies into static and moving ones when they are added.
        Insert(actor);
    } else if (!def.isKinematic) {
        // Bullet does not simulate a sleeping body, so new settings would show no effect until
        // something else woke it.
        obj.activate(true);
    }
}

// ---- sync -----------------------------------------------------------------------------------------

void WorldCore::Rebind() {
    // Decides which actor carries each registered collider: a solid one under a body joins that
    // body's list, any other has an actor of its own. The old lists are kept in `before` so that
    // unchanged bodies need no rebuild.
    topologyDirty = false;
    std::vector<std::vector<Collider*>> before(bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        before[i] = std::move(bodies[i]->actor_->colliders);
        bodies[i]->actor_->colliders.clear();
    }
    for (Collider* c : colliders) {
        Rigidbody* body = FindBody(*c);
        if (!c->isTrigger_ && body != nullptr) {
            if (c->own_ != nullptr) {
                Extract(*c->own_);
                c->own_.reset();
            }
            c->partOf_ = body->actor_.get();
            c->partOf_->colliders.push_back(c);
            continue;
        }
        c->partOf_ = nullptr;
        const Actor::Role role = c->isTrigger_ ? Actor::Role::Trigger : Actor::Role::Static;
        // A trigger turned solid, or one that now rides with another body, gets a fresh actor
        // instead of a patched one. The old one leaves Bullet first.
        if (c->own_ != nullptr && (c->own_->role != role || c->own_->rigidbody != body)) {
            Extract(*c->own_);
            c->own_.reset();
        }
        if (c->own_ == nullptr) {
            c->own_ = std::make_unique<Actor>(role);
            c->own_->colliders = {c};
            c->own_->rigidbody = body;
        }
    }
    for (size_t i = 0; i < bodies.size(); ++i) {
        Actor& actor = *bodies[i]->actor_;
        // The comparison covers order as well, since child i of the compound has to stay
        // colliders[i]. A null left by RemoveCollider also makes the lists differ.
        if (actor.colliders != before[i]) {
            actor.rebuild = true;
        }
    }
}

// Makes shape, inertia, filter and pose anew from the Transforms and puts the body back. The
// btRigidBody itself is kept, so velocities carry over. Nulls are erased first, because parts[i],
// child i of the compound and colliders[i] must belong together.
void WorldCore::BuildBody(Rigidbody& body) {
    Actor& actor = *body.actor_;
    Extract(actor);
    std::erase(actor.colliders, nullptr);

    const Transform& bodyT = *body.GetTransform();
    // Bullet places a body by its centre of mass, the game by its Transform. `frame` is the
    // Transform's pose, parts are first measured relative to it, and `offset` leads from it to the
    // centre of mass, so Bullet's pose is frame * offset.
    const btTransform frame = PoseOf(bodyT);
    const btTransform frameInv = frame.inverse();
    std::vector<Actor::Part> parts;
    parts.reserve(actor.colliders.size());
    for (const Collider* c : actor.colliders) {
        const Transform& t = *c->GetTransform();
        const Vec3 centerWorld = t.TransformPoint(c->LocalCenter());
        const Vec3 scale = t.LossyScale();
        const Vec3 size = c->LocalSize();
        // Size 2 at scale -0.5 gives |2 * -0.5| * 0.5 = 0.5, so a mirrored object keeps a valid
        // box. The lower limit also keeps the volume, a divisor further down, above zero.
        btVector3 half(std::max(std::fabs(size.x * scale.x) * 0.5f, kMinHalfExtent),
                       std::max(std::fabs(size.y * scale.y) * 0.5f, kMinHalfExtent),
                       std::max(std::fabs(size.z * scale.z) * 0.5f, kMinHalfExtent));
        btQuaternion q = ToBt(t.Rotation());
        q.normalize();
        parts.push_back({frameInv * btTransform(q, ToBt(centerWorld)), half});
    }

    btTransform offset = btTransform::getIdentity();
    if (parts.size() == 1) {
        // The box's own position and rotation move into offset, which leaves it at Bullet's origin
        // and lets the plain box serve as the shape without a compound.
        offset = parts[0].local;
        parts[0].local = btTransform::getIdentity();
    } else if (!parts.empty()) {
        btVector3 com(0, 0, 0);
        btScalar volume = 0;
        for (const Actor::Part& p : parts) {
            // This product is an eighth of the box's volume, a factor that cancels in the mean.
            // With products 1 at x = 0 and 3 at x = 4, com is 12 / 4 = 3 and the parts end up at
            // -3 and 1.
            const btScalar v = p.halfExtents.x() * p.halfExtents.y() * p.halfExtents.z();
            com += p.local.getOrigin() * v;
            volume += v;
        }
        com /= volume;
        offset.setOrigin(com);
        for (Actor::Part& p : parts) {
            p.local.setOrigin(p.local.getOrigin() - com);
        }
    }

    // New shapes first: the object must never point at a freed shape, even out of the world.
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    std::unique_ptr<btCompoundShape> compound;
    for (const Actor::Part& p : parts) {
        boxes.push_back(MakeBox(p.halfExtents));
    }
    btCollisionShape* shape = nullptr;
    if (boxes.size() == 1) {
        shape = boxes[0].get();
    } else {
        // A body without colliders comes here too: the empty compound gives it a shape, without
        // which Insert would refuse it.
        compound = std::make_unique<btCompoundShape>();
        for (size_t i = 0; i < boxes.size(); ++i) {
            compound->addChildShape(parts[i].local, boxes[i].get());
        }
        shape = compound.get();
    }
    btRigidBody& obj = *actor.object;
    // The object is switched over before the assignments below free the old boxes and compound.
    // Moving the owners leaves the new shapes at their addresses, so the pointer stays good.
    obj.setCollisionShape(shape);
    actor.boxes = std::move(boxes);
    actor.compound = std::move(compound);
    actor.parts = std::move(parts);
    actor.offset = offset;
    if (actor.parts.empty()) {
        actor.unitInertia = btVector3(1.0f / 6, 1.0f / 6, 1.0f / 6);  // A unit cube's, so it can still turn.
    } else {
        shape->calculateLocalInertia(1.0f, actor.unitInertia);
    }
    // Continuous collision for fast throws: a sphere inside the smallest box sweeps the step.
    btScalar smallest = BT_LARGE_FLOAT;
    for (const Actor::Part& p : actor.parts) {
        smallest = std::min(smallest, p.halfExtents[p.halfExtents.minAxis()]);
    }
    // With smallest half extents of 0.1 the sweep starts once a step moves the body more than 0.1,
    // using a sphere of radius 0.08. A threshold of 0 turns it off.
    obj.setCcdMotionThreshold(actor.parts.empty() ? 0.0f : smallest);
    obj.setCcdSweptSphereRadius(actor.parts.empty() ? 0.0f : 0.8f * smallest);

    const btTransform pose = frame * offset;
    obj.setWorldTransform(pose);
    // Bullet derives a kinematic body's velocity from the difference between this pose and the
    // world pose. Setting both alike keeps a rebuild from looking like a fast move.
    obj.setInterpolationWorldTransform(pose);
    obj.setCenterOfMassTransform(pose);
    actor.group = -1;  // Forces Refilter to compute the filter.
    actor.mask = -1;
    actor.rebuild = false;
    actor.refit = false;
    actor.listenerEpoch = 0;
    // The order counts: Insert hands Bullet the filter that Refilter computes, and looks at the
    // kinematic flag that ApplyBodySettings sets.
    Refilter(actor);
    ApplyBodySettings(body);
    Insert(actor);
}

void WorldCore::SyncBody(Rigidbody& body) {
    Actor& actor = *body.actor_;
    Transform& bodyT = *body.GetTransform();
    bool moved = bodyT.HasChanged();
    for (const Collider* c : actor.colliders) {
        moved = moved || (c != nullptr && c->GetTransform()->HasChanged());
    }
    if (!moved && !actor.rebuild && !actor.refit) {
        return;
    }
    if (actor.rebuild || actor.refit) {
        BuildBody(body);
    } else {
        // Moved by hand. A scale or a child's pose changes the shape; otherwise it is a teleport.
        const btTransform frame = PoseOf(bodyT);
        const btTransform frameInv = frame.inverse();
        bool shapeChanged = false;
        if (actor.colliders.size() == actor.parts.size()) {
            for (size_t i = 0; i < actor.colliders.size() && !shapeChanged; ++i) {
                const Collider& c = *actor.colliders[i];
                const Transform& t = *c.GetTransform();
                const Vec3 scale = t.LossyScale();
                const Vec3 size = c.LocalSize();
                const btVector3 half(std::max(std::fabs(size.x * scale.x) * 0.5f, kMinHalfExtent),
                                     std::max(std::fabs(size.y * scale.y) * 0.5f, kMinHalfExtent),
                                     std::max(std::fabs(size.z * scale.z) * 0.5f, kMinHalfExtent));
                btQuaternion q = ToBt(t.Rotation());
                q.normalize();
                const btTransform local =
                    actor.offset.inverse() *
                    (frameInv * btTransform(q, ToBt(t.TransformPoint(c.LocalCenter()))));
                shapeChanged = !SameVector(half, actor.parts[i].halfExtents) ||
                               !SameTransform(local, actor.parts[i].local);
            }
        } else {
            shapeChanged = true;
        }
        if (shapeChanged) {
            BuildBody(body);
        } else {
            btRigidBody& obj = *actor.object;
            const btTransform pose = frame * actor.offset;
            if (!SameTransform(pose, obj.getWorldTransform())) {
                if (obj.isKinematicObject()) {
                    // Only the current pose: Bullet derives the kinematic velocity from the last one.
                    obj.setWorldTransform(pose);
                } else {
                    obj.setCenterOfMassTransform(pose);
                    obj.activate(true);
                }
                if (actor.inWorld) {
                    WakeTouching(&obj);
                    world->updateSingleAabb(&obj);
                    WakeWhereItIs(obj);
                }
            }
        }
    }
    bodyT.SetHasChanged(false);
    for (const Collider* c : actor.colliders) {
        if (c != nullptr) {
            c->GetTransform()->SetHasChanged(false);
        }
    }
}

void WorldCore::PlaceLone(Collider& collider, bool force) {
    Actor& actor = *collider.own_;
    const Transform& t = *collider.GetTransform();
    const Vec3 scale = t.LossyScale();
    const Vec3 size = collider.LocalSize();
    const btVector3 half(std::max(std::fabs(size.x * scale.x) * 0.5f, kMinHalfExtent),
                         std::max(std::fabs(size.y * scale.y) * 0.5f, kMinHalfExtent),
                         std::max(std::fabs(size.z * scale.z) * 0.5f, kMinHalfExtent));
    btQuaternion q = ToBt(t.Rotation());
    q.normalize();
    const btTransform pose(q, ToBt(t.TransformPoint(collider.LocalCenter())));
    btRigidBody& obj = *actor.object;

    if (force || actor.boxes.empty() || !SameVector(half, actor.parts[0].halfExtents)) {
        Extract(actor);
        auto box = MakeBox(half);
        obj.setCollisionShape(box.get());
        actor.boxes.clear();
        actor.boxes.push_back(std::move(box));
        actor.parts = {{pose, half}};
        obj.setMassProps(0.0f, btVector3(0, 0, 0));
        int flags = obj.getCollisionFlags() | btCollisionObject::CF_STATIC_OBJECT;
        flags &= ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
        if (actor.role == Actor::Role::Trigger) {
            flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            if (actor.rigidbody != nullptr) {
                flags |= btCollisionObject::CF_KINEMATIC_OBJECT;  // Moves with its body, stays awake.
            }
        }
        obj.setCollisionFlags(flags);
        obj.setWorldTransform(pose);
        obj.setInterpolationWorldTransform(pose);
        actor.group = -1;
        actor.mask = -1;
        actor.rebuild = false;
        actor.refit = false;
        actor.listenerEpoch = 0;
        Refilter(actor);
        Insert(actor);
        return;
    }
    if (!SameTransform(pose, obj.getWorldTransform())) {
        actor.parts[0].local = pose;
        obj.setWorldTransform(pose);
        obj.setInterpolationWorldTransform(pose);
        if (actor.inWorld) {
            if (actor.role == Actor::Role::Static) {
                WakeTouching(&obj);
            }
            world->updateSingleAabb(&obj);
            if (actor.role == Actor::Role::Static) {
                WakeWhereItIs(obj);
            }
        }
    }
}

void WorldCore::SyncLone(Collider& collider) {
    Actor& actor = *collider.own_;
    Transform& t = *collider.GetTransform();
    // A trigger that rides with a body is placed every time. When the body sits on the trigger's
    // own object they share one Transform, and syncing or writing back the body (which comes
    // first) clears its changed flag, so the flag cannot say whether the trigger moved: the
    // trigger would stay where it was made and hear nothing. PlaceLone compares the pose itself
    // and touches Bullet only when it differs; riding triggers are few (skill effects).
    // The flag is left set: several colliders may sit on one Transform (a toy of a few boxes whose
    // body was removed), and clearing it here would hide the move from the ones after this one.
    // The caller clears it once every lone collider has been synced.
    const bool rides = actor.rigidbody != nullptr;
    if (actor.rebuild || actor.refit || t.HasChanged() || rides) {
        PlaceLone(collider, actor.rebuild);
    }
}

void WorldCore::SyncLones(bool ridingOnly) {
    for (Collider* c : colliders) {
        if (c->own_ != nullptr && (!ridingOnly || c->own_->rigidbody != nullptr)) {
            SyncLone(*c);
        }
    }
    for (Collider* c : colliders) {
        if (c->own_ != nullptr && (!ridingOnly || c->own_->rigidbody != nullptr)) {
            c->GetTransform()->SetHasChanged(false);
        }
    }
}

void WorldCore::Sync() {
    if (topologyDirty) {
        Rebind();
    }
    for (Rigidbody* body : bodies) {
        SyncBody(*body);
    }
    SyncLones(false);
}

// Rebind still covers all bodies, as a collider may have passed from another one to this. A body
// that is not registered is left alone.
void WorldCore::SyncOne(Rigidbody& body) {
    if (topologyDirty) {
        Rebind();
    }
    if (body.slot_ >= 0) {
        SyncBody(body);
    }
}

// ---- the step -------------------------------------------------------------------------------------

void WorldCore::WriteBack() {
    for (Rigidbody* body : bodies) {
        Actor& actor = *body->actor_;
        btRigidBody& obj = *actor.object;
        if (!actor.inWorld || obj.isKinematicObject() || !obj.isActive()) {
            continue;  // Asleep, or moved only by hand: the Transform already holds the pose.
        }
        // Undoes the frame * offset of BuildBody. With offset (0, 1, 0), no rotation and Bullet's
        // centre at (4, 3, 0), the object goes to (4, 2, 0). The Transform's scale is not touched.
        const btTransform pose = obj.getWorldTransform() * actor.offset.inverse();
        Transform& t = *body->GetTransform();
        btQuaternion q = pose.getRotation();
        q.normalize();
        t.SetPosition(FromBt(pose.getOrigin()));
        t.SetRotation(FromBt(q));
        // Left set, the flag would make the next SyncBody take this for a move by hand and compare
        // all parts again.
        t.SetHasChanged(false);
        for (Collider* c : actor.colliders) {
            Transform* ct = c != nullptr ? c->GetTransform() : nullptr;
            if (ct == nullptr || ct == &t) {
                continue;
            }
            // Transform::MarkDirty stops at a node that is dirty and flagged, trusting that its
            // subtree is flagged too. Clearing a part's flag below an unread middle node would break
            // that, so the part's matrix is read first, which cleans the nodes above it.
            if (ct->Parent() != &t) {
                (void)ct->LocalToWorldMatrix();
            }
            ct->SetHasChanged(false);
        }
    }
}

// Bullet wakes a whole connected heap as soon as one of its bodies is awake, and keeps all of it
// awake until every body has been slow for the sleep time: one picked toy wakes the table, and picks
// a few tenths of a second apart keep it awake for good, though almost nothing in it moves. Here a
// body is woken by what reaches it instead: before each step, every awake body moving faster than
// the wake speeds (and every awake kinematic one) wakes the sleeping bodies it touches, and one fast
// enough to cover Bullet's contact distance within the step also those its swept bounds overlap. The bodies
// still asleep are then held fixed for the step (mass 0: Bullet neither merges them into islands nor moves
// them), so the awake ones rest on them as on the table, and sleep again as soon as they themselves are
// still.
namespace {

struct WakeOverlapping final : btBroadphaseAabbCallback {
    const btBroadphaseProxy* self = nullptr;
    bool process(const btBroadphaseProxy* proxy) override {
        if (proxy == self || (proxy->m_collisionFilterGroup & self->m_collisionFilterMask) == 0 ||
            (self->m_collisionFilterGroup & proxy->m_collisionFilterMask) == 0) {
            return true;
        }
        auto* other = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (other->getActivationState() == ISLAND_SLEEPING && !other->isStaticOrKinematicObject() &&
            other->hasContactResponse() && ActorOf(other) != nullptr) {
            other->activate(true);
        }
        return true;
    }
};

}  // namespace

void WorldCore::WakeAhead(float stepSec) {
    constexpr float kLin2 = Tuning::kWakeLinearSpeed * Tuning::kWakeLinearSpeed;
    constexpr float kAng2 = Tuning::kWakeAngularSpeed * Tuning::kWakeAngularSpeed;
    auto moving = [](const btCollisionObject& x) {
        if (!x.isActive() || !x.hasContactResponse() || ActorOf(&x) == nullptr) {
            return false;
        }
        if (x.isKinematicObject()) {
            return true;
        }
        const btRigidBody* b = btRigidBody::upcast(&x);
        return b != nullptr && !x.isStaticObject() &&
               (b->getLinearVelocity().length2() > kLin2 || b->getAngularVelocity().length2() > kAng2);
    };
    // What a moving body touches (Bullet keeps contacts up to gContactBreakingThreshold apart).
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) {
            continue;
        }
        auto* a = const_cast<btCollisionObject*>(m->getBody0());
        auto* b = const_cast<btCollisionObject*>(m->getBody1());
        for (auto [mover, other] : {std::pair{a, b}, std::pair{b, a}}) {
            if (other->getActivationState() == ISLAND_SLEEPING && !other->isStaticOrKinematicObject() &&
                other->hasContactResponse() && ActorOf(other) != nullptr && moving(*mover)) {
                other->activate(true);
            }
        }
    }
    // What a fast one reaches within the step, before it has touched it.
    const btScalar reach = gContactBreakingThreshold;
    for (Rigidbody* body : bodies) {
        Actor& actor = *body->actor_;
        btRigidBody& obj = *actor.object;
        if (!actor.inWorld || obj.getBroadphaseHandle() == nullptr || !moving(obj)) {
            continue;
        }
        const bool kinematic = obj.isKinematicObject();
        const btCollisionShape& shape = *obj.getCollisionShape();
        btVector3 lo;
        btVector3 hi;
        shape.getAabb(obj.getWorldTransform(), lo, hi);
        if (!kinematic) {
            const btVector3 v = obj.getLinearVelocity() + obj.getGravity() * stepSec;
            const btScalar travel =
                (v.length() + obj.getAngularVelocity().length() * 0.5f * (hi - lo).length()) * stepSec;
            if (travel < reach) {  // All it can reach is within contact distance: touched above.
                continue;
            }
            btTransform ahead;
            btTransformUtil::integrateTransform(obj.getWorldTransform(), v, obj.getAngularVelocity(), stepSec,
                                                ahead);
            btVector3 aheadLo;
            btVector3 aheadHi;
            shape.getAabb(ahead, aheadLo, aheadHi);
            lo.setMin(aheadLo);
            hi.setMax(aheadHi);
        }
        WakeInBounds(obj, lo, hi);
    }
}

void WorldCore::WakeInBounds(const btCollisionObject& self, btVector3 lo, btVector3 hi) {
    // Bullet keeps contacts up to this far apart; a body that close is touched.
    const btScalar reach = gContactBreakingThreshold;
    lo -= btVector3(reach, reach, reach);
    hi += btVector3(reach, reach, reach);
    WakeOverlapping wake;
    wake.self = self.getBroadphaseHandle();
    broadphase->aabbTest(lo, hi, wake);
}

// An object moved by hand jumps: whatever sleeps where it lands is woken, as a body moving there
// would wake it.
void WorldCore::WakeWhereItIs(const btCollisionObject& obj) {
    if (obj.getBroadphaseHandle() == nullptr || !obj.hasContactResponse()) {
        return;
    }
    btVector3 lo;
    btVector3 hi;
    obj.getCollisionShape()->getAabb(obj.getWorldTransform(), lo, hi);
    WakeInBounds(obj, lo, hi);
}

void WorldCore::FreezeSleepers() {
    frozen.clear();
    for (Rigidbody* body : bodies) {
        btRigidBody& obj = *body->actor_->object;
        if (body->actor_->inWorld && obj.getActivationState() == ISLAND_SLEEPING &&
            !obj.isStaticOrKinematicObject()) {
            obj.setMassProps(0.0f, btVector3(0, 0, 0));
            frozen.push_back(body);
        }
    }
}

// Exactly the mass and inertia ApplyBodySettings gave them.
void WorldCore::ThawSleepers() {
    for (Rigidbody* body : frozen) {
        body->actor_->object->setMassProps(body->def_.mass, body->actor_->unitInertia * body->def_.mass);
    }
    frozen.clear();
}

// A body that rests on something and has stayed below the wake speeds for kStillSleepSec sleeps,
// whatever the rest of its heap does: Bullet would keep it awake while any body touching it, however
// far round the heap, still moves. Bullet's own clock of the body (reset when it is woken, or when it
// is faster than Bullet's sleep speeds) caps ours, so a hand wake starts the wait again. A body in
// free flight is left to Bullet.
void WorldCore::SleepStillBodies(float stepSec) {
    constexpr float kLin2 = Tuning::kWakeLinearSpeed * Tuning::kWakeLinearSpeed;
    constexpr float kAng2 = Tuning::kWakeAngularSpeed * Tuning::kWakeAngularSpeed;
    for (Rigidbody* body : bodies) {
        Actor& actor = *body->actor_;
        btRigidBody& obj = *actor.object;
        const int state = obj.getActivationState();
        if (!actor.inWorld || (state != ACTIVE_TAG && state != WANTS_DEACTIVATION) ||
            obj.isStaticOrKinematicObject() || obj.getUserIndex3() != RestStamp() ||
            obj.getLinearVelocity().length2() > kLin2 || obj.getAngularVelocity().length2() > kAng2) {
            actor.stillSec = 0.0f;
            continue;
        }
        actor.stillSec = std::min(actor.stillSec + stepSec, obj.getDeactivationTime());
        if (actor.stillSec >= Tuning::kStillSleepSec) {
            obj.setActivationState(ISLAND_SLEEPING);
            obj.setLinearVelocity(btVector3(0, 0, 0));
            obj.setAngularVelocity(btVector3(0, 0, 0));
            actor.stillSec = 0.0f;
        }
    }
}

void WorldCore::Step(float stepSec) {
    if (stepDepth > 0) {
        ENG_LOG_WARN_EVERY(5.0, "physics", "PhysicsWorld::Step called from a physics callback; ignored");
        return;
    }
    if (!(stepSec > 0.0f)) {
        return;
    }
    struct Depth {
        int& d;
        explicit Depth(int& depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(stepDepth);

    Sync();
    WakeAhead(stepSec);
    FreezeSleepers();
    inStep = true;
    world->stepSimulation(stepSec, 0, stepSec);
    inStep = false;
    ThawSleepers();
    ++steps;
    aabbsStale = true;
    WriteBack();
    SleepStillBodies(stepSec);
    // Triggers riding with a body follow it now, so the next step tests them where they are.
    SyncLones(true);
    CollectTriggerStays();
    // Listeners may add, move or destroy anything, which can add events of their own (none today)
    // or take bodies out of Bullet; the batch is ours, and each event resolves its refs again.
    std::vector<Pending> batch;
    batch.swap(pending);
    for (const Pending& event : batch) {
        Deliver(event);
    }
}

// ---- events ---------------------------------------------------------------------------------------

bool WorldCore::HasListeners(Actor& actor) {
    // While the epoch stands still the cached answer holds. If a scan at epoch 7 found nobody, a
    // new PhysicsListener makes it 8 and the next call scans again. Disabled listeners count here
    // as well; Deliver leaves them out when the event goes out.
    const uint64_t epoch = ListenerEpoch();
    if (actor.listenerEpoch == epoch) {
        return actor.hasListeners;
    }
    bool found = false;
    auto scan = [&found](const GameObject* obj) {
        for (const auto& component : obj->Components()) {
            found = found || dynamic_cast<const PhysicsListener*>(component.get()) != nullptr;
        }
    };
    for (const Collider* c : actor.colliders) {
        if (c != nullptr) {
            scan(c->GetGameObject());
        }
    }
    if (actor.rigidbody != nullptr) {
        scan(actor.rigidbody->GetGameObject());
    }
    actor.listenerEpoch = epoch;
    actor.hasListeners = found;
    return found;
}

// Queues the contact for each side that has listeners, with normal and velocity turned round for
// b. If a falls at (0, -3, 0) onto a static b, a is told (0, -3, 0) and b (0, 3, 0). Bullet finds
// contacts before it solves them, so these are the speeds of approach.
void WorldCore::PushCollision(Actor& a, Actor& b, const btManifoldPoint& point) {
    Collider* ca = ColliderOf(a, point.m_index0);
    Collider* cb = ColliderOf(b, point.m_index1);
    if (ca == nullptr || cb == nullptr) {
        return;
    }
    const Vec3 at = FromBt((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
    const Vec3 normalOnB = FromBt(point.m_normalWorldOnB);  // Points from b towards a.
    const Vec3 va = FromBt(a.object->getLinearVelocity());
    const Vec3 vb = FromBt(b.object->getLinearVelocity());
    if (HasListeners(a)) {
        pending.push_back({false, ca, cb, a.rigidbody, b.rigidbody, at, normalOnB, va - vb});
    }
    if (HasListeners(b)) {
        pending.push_back({false, cb, ca, b.rigidbody, a.rigidbody, at, -normalOnB, vb - va});
    }
}

void WorldCore::ContactStarted(btPersistentManifold* manifold) {
    Actor* a = ActorOf(manifold->getBody0());
    Actor* b = ActorOf(manifold->getBody1());
    if (a == nullptr || b == nullptr) {
        return;
    }
    // An overlap with a trigger is reported in each step while it lasts, so its manifold is
    // remembered, even when it starts outside a step. Solid contacts are reported once, and only
    // if they begin inside the step.
    if (a->role == Actor::Role::Trigger || b->role == Actor::Role::Trigger) {
        triggerManifolds.push_back(manifold);
        return;
    }
    auto dynamicBody = [](const Actor& x) {
        return x.role == Actor::Role::Body && !x.object->isKinematicObject();
    };
    if (!inStep || manifold->getNumContacts() == 0 || (!dynamicBody(*a) && !dynamicBody(*b))) {
        return;
    }
    if (HasListeners(*a) || HasListeners(*b)) {
        PushCollision(*a, *b, manifold->getContactPoint(0));
    }
}

void WorldCore::ContactEnded(btPersistentManifold* manifold) {
    // Manifolds of solid pairs are not in the list and change nothing. A trigger's entry has to go
    // now, since Bullet may free or reuse the manifold after this call.
    auto it = std::find(triggerManifolds.begin(), triggerManifolds.end(), manifold);
    if (it != triggerManifolds.end()) {
        *it = triggerManifolds.back();
        triggerManifolds.pop_back();
    }
}

void WorldCore::CollectTriggerStays() {
    for (btPersistentManifold* manifold : triggerManifolds) {
        Actor* a = ActorOf(manifold->getBody0());
        Actor* b = ActorOf(manifold->getBody1());
        if (a == nullptr || b == nullptr || (a->rigidbody == nullptr && b->rigidbody == nullptr)) {
            continue;  // Two static colliders: nothing moved into anything.
        }
        const btManifoldPoint* inside = nullptr;
        for (int i = 0; i < manifold->getNumContacts() && inside == nullptr; ++i) {
            // A negative distance is the depth of the overlap. The first such point is enough, so
            // one manifold gives each side at most one event per step.
            if (manifold->getContactPoint(i).getDistance() <= 0.0f) {
                inside = &manifold->getContactPoint(i);
            }
        }
        if (inside == nullptr) {
            continue;  // Within Bullet's contact margin but not overlapping yet.
        }
        Collider* ca = ColliderOf(*a, inside->m_index0);
        Collider* cb = ColliderOf(*b, inside->m_index1);
        if (ca == nullptr || cb == nullptr) {
            continue;
        }
        if (HasListeners(*a)) {
            pending.push_back({true, ca, cb, a->rigidbody, b->rigidbody, {}, {}, {}});
        }
        if (HasListeners(*b)) {
            pending.push_back({true, cb, ca, b->rigidbody, a->rigidbody, {}, {}, {}});
        }
    }
}

// Hands one event to the listeners on the collider's object and on its body's object. The refs are
// resolved only now, since listeners of earlier events in the batch may have destroyed either
// side.
void WorldCore::Deliver(const Pending& event) {
    auto alive = [](const Collider* c) { return c != nullptr && !c->IsDestroying(); };
    Collider* self = event.self.Get();
    Collider* other = event.other.Get();
    if (!alive(self) || !alive(other)) {
        return;
    }
    // Gathered first: a listener may add components, which would move the vectors being walked.
    std::vector<ObjRef<Component>> listeners;
    auto gather = [&listeners](const GameObject* obj) {
        for (const auto& component : obj->Components()) {
            if (dynamic_cast<PhysicsListener*>(component.get()) != nullptr) {
                listeners.emplace_back(component.get());
            }
        }
    };
    gather(self->GetGameObject());
    // If the body sits on the collider's own object, that object was walked already, and gathering
    // twice would deliver the event twice.
    if (const Rigidbody* body = event.selfBody.Get();
        body != nullptr && body->GetGameObject() != self->GetGameObject()) {
        gather(body->GetGameObject());
    }
    if (listeners.empty()) {
        return;
    }
    Collision collision;
    if (!event.trigger) {
        collision.collider = other;
        collision.gameObject = other->GetGameObject();
        collision.rigidbody = event.otherBody;
        collision.thisCollider = self;
        collision.point = event.point;
        collision.normal = event.normal;
        collision.relativeVelocity = event.relativeVelocity;
    }
    for (const ObjRef<Component>& ref : listeners) {
        Component* component = ref.Get();
        // Looked up again in each round, because the listener just called may have destroyed
        // either collider.
        self = event.self.Get();
        other = event.other.Get();
        if (!alive(self) || !alive(other)) {
            return;  // An earlier listener destroyed one side: the contact is over.
        }
        if (component == nullptr || component->IsDestroying() || !component->IsActiveAndEnabled()) {
            continue;
        }
        // Component and PhysicsListener are separate bases, so this casts across them. It cannot
        // give null, as gather took only components that passed the same cast.
        auto* listener = dynamic_cast<PhysicsListener*>(component);
        try {
            if (event.trigger) {
                listener->OnTriggerStay(*other);
            } else {
                listener->OnCollisionEnter(collision);
            }
        } catch (const std::exception& e) {
            // One faulty listener must not cost the others their events or the frame its steps.
            ENG_LOG_ERROR("physics", "{} on '{}' threw: {}",
                          event.trigger ? "OnTriggerStay" : "OnCollisionEnter", component->Name(), e.what());
        }
    }
}

// ---- queries --------------------------------------------------------------------------------------

namespace {

// Bullet asks needsCollision before it tests an object and calls addSingleResult for a hit; the
// fraction returned there limits what is searched next. It shrinks with each hit when only the
// nearest is wanted and otherwise stays at full length.
struct RayCallback final : btCollisionWorld::RayResultCallback {
    uint32_t layerMask = 0;
    bool triggers = false;
    bool nearestOnly = true;
    btVector3 from, to;
    std::vector<RaycastHit>* hits = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        if ((static_cast<uint32_t>(proxy->m_collisionFilterGroup) & layerMask) == 0) {
            return false;
        }
        const Actor* actor = ActorOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return actor != nullptr && (triggers || actor->role != Actor::Role::Trigger);
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        const Actor* actor = ActorOf(r.m_collisionObject);
        // For a compound Bullet puts the child's index into m_triangleIndex. A plain box comes
        // without shape info, and ColliderOf then ignores the -1.
        const int child = r.m_localShapeInfo != nullptr ? r.m_localShapeInfo->m_triangleIndex : -1;
        Collider* c = actor != nullptr ? ColliderOf(*actor, child) : nullptr;
        // needsCollision sees only the merged group of the whole object. A body with parts on
        // layers 3 and 5 passes it for layer mask 8, so a hit on the part on layer 5 has to be
        // dropped here.
        if (c == nullptr || c->IsDestroying() || (layerMask & (1u << c->GetGameObject()->Layer())) == 0) {
            return m_closestHitFraction;  // Not for us: keep looking as before.
        }
        btVector3 normal = normalInWorldSpace
                               ? r.m_hitNormalLocal
                               : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
        normal.safeNormalize();
        RaycastHit hit;
        hit.collider = c;
        hit.gameObject = c->GetGameObject();
        hit.rigidbody = actor->rigidbody;  // The owner, or the body a trigger rides with.
        const btVector3 point = from.lerp(to, r.m_hitFraction);
        hit.point = FromBt(point);
        hit.normal = FromBt(normal);
        hit.distance = (point - from).length();
        m_collisionObject = r.m_collisionObject;
        if (nearestOnly) {
            // Bullet passes on only hits nearer than m_closestHitFraction, so each new one
            // replaces the last.
            hits->assign(1, hit);
            m_closestHitFraction = r.m_hitFraction;
            return r.m_hitFraction;
        }
        hits->push_back(hit);
        return m_closestHitFraction;
    }
};

}  // namespace

void WorldCore::PrepareQuery() {
    if (!inStep) {
        Sync();
    }
    if (aabbsStale) {
        world->updateAabbs();  // Bodies that moved in the last step still have the bounds from before.
        aabbsStale = false;
    }
}

std::vector<RaycastHit> WorldCore::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                           QueryTriggers triggers, bool nearestOnly) {
    std::vector<RaycastHit> hits;
    const float length = direction.Length();
    if (!(maxDistance > 0.0f) || length < 1e-6f || layerMask == 0) {
        return hits;
    }
    PrepareQuery();
    const float reach = std::min(maxDistance, 1e5f);
    RayCallback callback;
    callback.layerMask = layerMask;
    callback.triggers = triggers == QueryTriggers::Collide;
    callback.nearestOnly = nearestOnly;
    callback.from = ToBt(origin);
    callback.to = ToBt(origin + direction * (reach / length));
    callback.hits = &hits;
    world->rayTest(callback.from, callback.to, callback);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const RaycastHit& x, const RaycastHit& y) { return x.distance < y.distance; });
    return hits;
}

namespace {

// The slab test of a ray against axis-aligned bounds: the fraction of the ray (0 to 1) at which it
// enters them, or a negative number when it misses them.
btScalar EnterBounds(const btVector3& from, const btVector3& span, const btVector3& lo, const btVector3& hi) {
    btScalar enter = 0, leave = 1;
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(span[k]) < btScalar(1e-12)) {
            if (from[k] < lo[k] || from[k] > hi[k]) {
                return -1;
            }
            continue;
        }
        btScalar a = (lo[k] - from[k]) / span[k];
        btScalar b = (hi[k] - from[k]) / span[k];
        if (a > b) {
            std::swap(a, b);
        }
        enter = std::max(enter, a);
        leave = std::min(leave, b);
        if (enter > leave) {
            return -1;
        }
    }
    return enter;
}

// Bullet's ray test of one object, boxes done exactly: a box, or a compound of boxes (what our
// colliders make), by the slab test in each box's own frame; any other shape by Bullet's convex
// cast. Reports to the callback as Bullet would: world normal, the child's index in a compound.
void RayTestBoxes(const btTransform& from, const btTransform& to, btCollisionObject& object,
                  btCollisionWorld::RayResultCallback& callback) {
    const btCollisionShape* shape = object.getCollisionShape();
    const auto testBox = [&](const btBoxShape& box, const btTransform& pose, int child) {
        const btTransform inv = pose.inverse();
        const btVector3 he = box.getHalfExtentsWithMargin();
        btScalar fraction = 1;
        btVector3 normal;
        if (!btRayAabb(inv * from.getOrigin(), inv * to.getOrigin(), -he, he, fraction, normal) ||
            normal.length2() < btScalar(1e-4) || fraction >= callback.m_closestHitFraction) {
            return;  // Missed, or the ray starts inside (Bullet's cast reports no normal there).
        }
        btCollisionWorld::LocalShapeInfo info{-1, child};
        // btRayAabb's normal points into the box.
        btCollisionWorld::LocalRayResult result(&object, child >= 0 ? &info : nullptr,
                                                pose.getBasis() * -normal, fraction);
        callback.addSingleResult(result, true);
    };
    if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
        testBox(*static_cast<const btBoxShape*>(shape), object.getWorldTransform(), -1);
        return;
    }
    if (shape->getShapeType() == COMPOUND_SHAPE_PROXYTYPE) {
        const auto* compound = static_cast<const btCompoundShape*>(shape);
        bool boxes = true;
        for (int c = 0; c < compound->getNumChildShapes() && boxes; ++c) {
            boxes = compound->getChildShape(c)->getShapeType() == BOX_SHAPE_PROXYTYPE;
        }
        if (boxes) {
            for (int c = 0; c < compound->getNumChildShapes(); ++c) {
                testBox(*static_cast<const btBoxShape*>(compound->getChildShape(c)),
                        object.getWorldTransform() * compound->getChildTransform(c), c);
            }
            return;
        }
    }
    btCollisionWorld::rayTestSingle(from, to, &object, shape, object.getWorldTransform(), callback);
}

}  // namespace

void WorldCore::RaycastParallel(std::span<const Vec3> origins, Vec3 direction, float maxDistance,
                                uint32_t layerMask, std::vector<RaycastHit>& hits) {
    hits.assign(origins.size(), RaycastHit{});
    const float length = direction.Length();
    if (!(maxDistance > 0.0f) || length < 1e-6f || layerMask == 0 || origins.empty()) {
        return;
    }
    PrepareQuery();  // Once for the whole batch: nothing moves between its rays.
    const btVector3 span = ToBt(direction * (std::min(maxDistance, 1e5f) / length));
    RayCallback filter;
    filter.layerMask = layerMask;

    // The rays are parallel, so every object's bounds are sorted once into a grid of cells across
    // the rays (the plane across `span`, axes u and v): a ray then tests the bounds of its cell
    // only, where Bullet's broadphase would walk its whole tree for every ray.
    const btVector3 d = span.normalized();
    btVector3 u, v;
    btPlaneSpace1(d, u, v);
    struct Box {
        btCollisionObject* object;
        btVector3 lo, hi;
    };
    std::vector<Box> boxes;
    btScalar u0 = BT_LARGE_FLOAT, u1 = -BT_LARGE_FLOAT, v0 = BT_LARGE_FLOAT, v1 = -BT_LARGE_FLOAT;
    for (const Vec3& o : origins) {
        const btVector3 p = ToBt(o);
        u0 = std::min(u0, p.dot(u));
        u1 = std::max(u1, p.dot(u));
        v0 = std::min(v0, p.dot(v));
        v1 = std::max(v1, p.dot(v));
    }
    constexpr int kCells = 24;
    const btScalar cu = std::max((u1 - u0) / kCells, btScalar(1e-4));
    const btScalar cv = std::max((v1 - v0) / kCells, btScalar(1e-4));
    const auto cell = [](btScalar x, btScalar x0, btScalar size) {
        return std::clamp(static_cast<int>(std::floor((x - x0) / size)), 0, kCells - 1);
    };
    std::vector<std::vector<int>> cells(kCells * kCells);
    const btCollisionObjectArray& objects = world->getCollisionObjectArray();
    for (int n = 0; n < objects.size(); ++n) {
        btCollisionObject* object = objects[n];
        btBroadphaseProxy* proxy = object->getBroadphaseHandle();
        if (proxy == nullptr || !filter.needsCollision(proxy)) {
            continue;
        }
        const btVector3& lo = proxy->m_aabbMin;
        const btVector3& hi = proxy->m_aabbMax;
        // The bounds' shadow across the rays: the extremes of their corners along u and v.
        const btVector3 mid = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
        const btScalar ru =
            std::fabs(half.x() * u.x()) + std::fabs(half.y() * u.y()) + std::fabs(half.z() * u.z());
        const btScalar rv =
            std::fabs(half.x() * v.x()) + std::fabs(half.y() * v.y()) + std::fabs(half.z() * v.z());
        const btScalar mu = mid.dot(u), mv = mid.dot(v);
        if (mu + ru < u0 || mu - ru > u1 || mv + rv < v0 || mv - rv > v1) {
            continue;  // Beside every ray.
        }
        const int index = static_cast<int>(boxes.size());
        boxes.push_back({object, lo, hi});
        for (int a = cell(mu - ru, u0, cu); a <= cell(mu + ru, u0, cu); ++a) {
            for (int b = cell(mv - rv, v0, cv); b <= cell(mv + rv, v0, cv); ++b) {
                cells[static_cast<size_t>(a * kCells + b)].push_back(index);
            }
        }
    }

    std::vector<RaycastHit> one;
    one.reserve(1);
    std::vector<std::pair<btScalar, btCollisionObject*>> onRay;
    for (size_t i = 0; i < origins.size(); ++i) {
        const btVector3 from = ToBt(origins[i]);
        onRay.clear();
        for (int index :
             cells[static_cast<size_t>(cell(from.dot(u), u0, cu) * kCells + cell(from.dot(v), v0, cv))]) {
            const Box& box = boxes[static_cast<size_t>(index)];
            if (const btScalar enter = EnterBounds(from, span, box.lo, box.hi); enter >= 0) {
                onRay.emplace_back(enter, box.object);
            }
        }
        // Nearest bounds first, Bullet's own test on each, until the next bounds begin beyond the
        // nearest hit: down into a heap, the top toy is usually the only one tested.
        std::sort(onRay.begin(), onRay.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        RayCallback callback;
        callback.layerMask = layerMask;
        callback.from = from;
        callback.to = from + span;
        callback.hits = &one;
        one.clear();
        btTransform fromT = btTransform::getIdentity(), toT = btTransform::getIdentity();
        fromT.setOrigin(callback.from);
        toT.setOrigin(callback.to);
        for (const auto& [enter, object] : onRay) {
            if (enter > callback.m_closestHitFraction) {
                break;
            }
            RayTestBoxes(fromT, toT, *object, callback);
        }
        if (!one.empty()) {
            hits[i] = one.front();
        }
    }
}

// ---- frame loop -----------------------------------------------------------------------------------

void WorldCore::Attach(FrameLoop& frameLoop) {
    // Dropping any earlier hook first keeps a frame loop from stepping the world twice.
    Detach();
    auto token = std::make_shared<int>(0);
    hookAlive = token;
    loop = &frameLoop;
    // The step length is read on each call, so a changed fixed step takes effect. The lambda's
    // copy of the token ties the token's life to that of the hook.
    hookId = frameLoop.AddHook(FramePhase::FixedStep, [token] { Core().Step(Time::FixedDeltaTime()); });
}

void WorldCore::Detach() {
    if (IsAttached() && loop != nullptr) {
        loop->RemoveHook(hookId);  // Drops the hook and with it the token.
    }
    hookAlive.reset();
    loop = nullptr;
    hookId = 0;
}

void WorldCore::EnsureAttached() {
    if (!IsAttached()) {
        // With no current loop the world stays detached, and the next AddBody or AddCollider tries
        // again.
        if (FrameLoop* current = FrameLoop::Current()) {
            Attach(*current);
        }
    }
}

}  // namespace detail

// ---- PhysicsWorld ---------------------------------------------------------------------------------

detail::WorldCore& detail::Core() {
    // The first call creates the world through Get. WorldCore's constructor must not come back
    // here, as the static in Get would still be under construction.
    return *PhysicsWorld::Get().core_;
}

PhysicsWorld::PhysicsWorld() : core_(std::make_unique<detail::WorldCore>()) {}
PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::Get() {
    // Never destroyed: components of objects that outlive main() still unregister on their way out.
    static PhysicsWorld* world = new PhysicsWorld();
    return *world;
}

void PhysicsWorld::Attach(FrameLoop& loop) {
    core_->Attach(loop);
}
void PhysicsWorld::Detach() {
    core_->Detach();
}
bool PhysicsWorld::IsAttached() const {
    return core_->IsAttached();
}
void PhysicsWorld::Step(float stepSec) {
    core_->Step(stepSec);
}
void PhysicsWorld::SyncTransforms() {
    core_->Sync();
}
Vec3 PhysicsWorld::Gravity() const {
    return core_->gravity;
}
void PhysicsWorld::SetGravity(Vec3 gravity) {
    core_->SetGravity(gravity);
}

bool PhysicsWorld::LayersCollide(int a, int b) const {
    ENG_ASSERT(a >= 0 && a < 32 && b >= 0 && b < 32, "LayersCollide({}, {}): layers are 0..31", a, b);
    // One side is enough to read, since SetLayersCollide and ApplyLayerSettings write both.
    return (core_->masks[static_cast<size_t>(a)] & (1u << b)) != 0;
}

void PhysicsWorld::SetLayersCollide(int a, int b, bool collide) {
    core_->SetLayersCollide(a, b, collide);
}

PhysicsStats PhysicsWorld::Stats() const {
    PhysicsStats stats;
    stats.bodies = static_cast<int>(core_->bodies.size());
    stats.colliders = static_cast<int>(core_->colliders.size());
    stats.steps = core_->steps;
    for (const Rigidbody* body : core_->bodies) {
        stats.sleepingBodies += body->IsSleeping() ? 1 : 0;
    }
    return stats;
}

namespace {

std::string Describe(const nlohmann::json& j) {
    std::string text = j.dump();
    // A text of 41 characters is cut to its first 37 plus three dots, 40 in all.
    return text.size() > 40 ? text.substr(0, 37) + "..." : text;
}

}  // namespace

// All members are checked and worked out in local copies; names and masks are stored only at the
// end, so bad settings leave the present ones in force. The masks start full, so the settings
// replace the old matrix and do not add to it.
Result<void> PhysicsWorld::ApplyLayerSettings(const nlohmann::json& settings) {
    constexpr const char* kWhere = "ApplyLayerSettings";
    if (!settings.is_object()) {
        return Fail(fmt::format("{}: expected an object with \"layers\" and \"ignore\", got {}", kWhere,
                                Describe(settings)));
    }
    std::vector<std::pair<int, std::string>> names;
    if (auto it = settings.find("layers"); it != settings.end()) {
        if (!it->is_object()) {
            return Fail(
                fmt::format("{}: layers: expected an object of name: index, got {}", kWhere, Describe(*it)));
        }
        for (const auto& [name, index] : it->items()) {
            // The range is tested in 64 bits before narrowing, so 4294967296 is refused and cannot
            // turn into layer 0.
            if (!index.is_number_integer() || index.get<int64_t>() < 0 ||
                index.get<int64_t>() >= Layers::kCount) {
                return Fail(fmt::format("{}: layers.{}: expected an integer 0..31, got {}", kWhere, name,
                                        Describe(index)));
            }
            names.emplace_back(index.get<int>(), name);
        }
    }
    // Names from these settings are not yet in Layers while the pairs are read, so they are
    // searched first, and they win over names defined earlier.
    auto layerOf = [&names](const std::string& name) {
        for (const auto& [index, n] : names) {
            if (n == name) {
                return index;
            }
        }
        return Layers::NameToLayer(name);
    };
    std::array<uint32_t, 32> masks;
    masks.fill(0xffffffffu);
    // The fixed order lets "collide" make exceptions to "ignore", however the JSON is ordered. If
    // toy is layer 8 and floor 9, ignoring [toy, *] clears masks[8] and bit 8 of all the others;
    // colliding [toy, floor] then sets bit 9 of masks[8] and bit 8 of masks[9].
    for (const char* key : {"ignore", "collide"}) {
        auto it = settings.find(key);
        if (it == settings.end()) {
            continue;
        }
        if (!it->is_array()) {
            return Fail(fmt::format("{}: {}: expected a list of [layer, layer] pairs, got {}", kWhere, key,
                                    Describe(*it)));
        }
        const bool collide = std::string_view(key) == "collide";
        for (size_t i = 0; i < it->size(); ++i) {
            const nlohmann::json& pair = (*it)[i];
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                return Fail(fmt::format("{}: {}[{}]: expected two layer names, got {}", kWhere, key, i,
                                        Describe(pair)));
            }
            std::vector<int> sides[2];
            for (int s = 0; s < 2; ++s) {
                const std::string name = pair[static_cast<size_t>(s)].get<std::string>();
                if (name == "*") {
                    for (int l = 0; l < Layers::kCount; ++l) {
                        sides[s].push_back(l);
                    }
                    continue;
                }
                const int layer = layerOf(name);
                if (layer < 0) {
                    return Fail(fmt::format("{}: {}[{}]: unknown layer '{}'", kWhere, key, i, name));
                }
                sides[s].push_back(layer);
            }
            for (int a : sides[0]) {
                for (int b : sides[1]) {
                    const uint32_t bitA = 1u << a;
                    const uint32_t bitB = 1u << b;
                    masks[static_cast<size_t>(a)] = collide ? (masks[static_cast<size_t>(a)] | bitB)
                                                            : (masks[static_cast<size_t>(a)] & ~bitB);
                    masks[static_cast<size_t>(b)] = collide ? (masks[static_cast<size_t>(b)] | bitA)
                                                            : (masks[static_cast<size_t>(b)] & ~bitA);
                }
            }
        }
    }
    for (const auto& [key, value] : settings.items()) {
        if (key != "layers" && key != "ignore" && key != "collide") {
            return Fail(
                fmt::format("{}: unknown member '{}' (expected layers, ignore, collide)", kWhere, key));
        }
        (void)value;
    }
    for (const auto& [index, name] : names) {
        Layers::Define(index, name);
    }
    core_->masks = masks;
    // Actors already built carry filters made from the old masks, so they are computed again at
    // once.
    core_->RefilterAll();
    return {};
}

Result<void> PhysicsWorld::LoadLayerSettings(std::string_view resourcePath) {
    Result<std::string> text = Resources::LoadText(resourcePath);
    if (!text) {
        return Fail(fmt::format("LoadLayerSettings: {}", text.error().message));
    }
    nlohmann::json settings;
    try {
        settings = nlohmann::json::parse(*text);
    } catch (const nlohmann::json::parse_error& e) {
        return Fail(fmt::format("LoadLayerSettings('{}'): malformed JSON: {}", resourcePath, e.what()));
    }
    // The inner message names only the faulty member, so the resource path is put in front to show
    // where it came from.
    if (Result<void> applied = ApplyLayerSettings(settings); !applied) {
        return Fail(fmt::format("LoadLayerSettings('{}'): {}", resourcePath, applied.error().message));
    }
    return {};
}

}  // namespace eng
