// WorldCore: the inside of PhysicsWorld, shared by the physics module's .cpp files only. It owns the
// Bullet world; Rigidbody and Collider own their Actors (Bullet objects) and register with it.
//
// Invariant: between Sync() and the next hand change, every registered collider is in exactly one
// Actor (its own, or the body's it belongs to) and every Actor's shape, filter and pose match its
// components. Hand changes only mark what is stale (removals and layer changes act at once);
// Sync() repairs the rest before each step and each query, outside Bullet's step, so no Bullet call
// ever sees a half-updated world and no user code ever runs inside Bullet.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/ObjRef.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"
#include "engine/physics/Physics.h"

namespace eng {

class FrameLoop;

namespace detail {

inline btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline Quat FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}

// Tags our collision objects, so that Bullet's process-wide contact callbacks can tell them from the
// objects of another world in the same process (the benchmark's bare one).
constexpr int kActorTag = 0x42524c4b;

// One Bullet collision object and the colliders it is built from.
struct Actor {
    enum class Role {
        Body,     // A Rigidbody: its solid colliders, possibly none.
        Static,   // One solid collider without a body.
        Trigger,  // One trigger collider; kinematic when it rides with a body, else static.
    };
    struct Part {
        btTransform local;  // In the Bullet object's frame.
        btVector3 halfExtents;
    };

    explicit Actor(Role r);
    ~Actor();
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    Role role;
    std::unique_ptr<btRigidBody> object;        // Static and trigger actors are bodies of mass 0.
    std::unique_ptr<btCompoundShape> compound;  // Used when there are several parts, or none.
    std::vector<std::unique_ptr<btBoxShape>> boxes;
    std::vector<Collider*> colliders;  // Built into object, in compound child order. Null once gone.
    std::vector<Part> parts;           // What the shape was built from, to see whether it changed.
    btTransform offset = btTransform::getIdentity();      // Object's frame -> Bullet object's frame.
    btVector3 unitInertia{1.0f / 6, 1.0f / 6, 1.0f / 6};  // Inertia per kg of the current shape.
    Rigidbody* rigidbody = nullptr;  // Body: the owner. Trigger: the body it rides with, if any.
    bool inWorld = false;
    bool rebuild = true;  // The set of colliders changed.
    bool refit = false;   // A collider's centre or size changed.
    int group = 0;        // Broadphase filter: the colliders' layer bits, and what they collide with.
    int mask = 0;
    uint64_t listenerEpoch = 0;
    bool hasListeners = false;
    float stillSec = 0.0f;  // Body: how long it has stayed below the wake speeds, awake.
};

struct WorldCore {
    WorldCore();
    ~WorldCore();

    // Registration, from the components' OnEnable/OnDisable/MarkDestroying and destructors.
    void AddBody(Rigidbody& body);
    void RemoveBody(Rigidbody& body);
    void AddCollider(Collider& collider);
    void RemoveCollider(Collider& collider);
    void TopologyChanged() { topologyDirty = true; }
    void ColliderShapeChanged(Collider& collider);
    void ColliderLayerChanged(Collider& collider);
    void ApplyBodySettings(Rigidbody& body);  // Mass, drag, gravity, kinematic, constraints.

    void Sync();
    void PrepareQuery();            // Hand moves in and bounds fresh, before a query.
    void SyncOne(Rigidbody& body);  // Just this body (and the topology), for forces at a point.
    void Step(float stepSec);
    // Hits nearest first; at most one with nearestOnly.
    std::vector<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                    QueryTriggers triggers, bool nearestOnly);
    // Nearest hit per origin, null collider where none.
    void RaycastParallel(std::span<const Vec3> origins, Vec3 direction, float maxDistance, uint32_t layerMask,
                         std::vector<RaycastHit>& hits);
    void Attach(FrameLoop& loop);
    void Detach();
    bool IsAttached() const { return !hookAlive.expired(); }
    void EnsureAttached();

    void SetGravity(Vec3 g);
    void SetLayersCollide(int a, int b, bool collide);
    void RefilterAll();

    // Bullet's contact callbacks land here (they are process-wide function pointers).
    void ContactStarted(btPersistentManifold* manifold);
    void ContactEnded(btPersistentManifold* manifold);

    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

    std::vector<Rigidbody*> bodies;    // Registered: enabled, on active objects, not destroying.
    std::vector<Collider*> colliders;  // Same.
    std::array<uint32_t, 32> masks{};  // Per layer: the layers it collides with.
    Vec3 gravity{0.0f, -9.81f, 0.0f};
    bool topologyDirty = false;
    bool bulletUsed = false;  // Something was added since the Bullet world was made.
    bool aabbsStale = false;  // Bodies moved in the last step; Bullet refreshes bounds next step.
    bool inStep = false;      // Inside Bullet's step: contact callbacks may record events.
    int stepDepth = 0;        // Inside Step (event delivery included).
    int steps = 0;

    // Frame loop attachment. The hook holds the token; when the loop dies, so does the hook.
    FrameLoop* loop = nullptr;
    uint64_t hookId = 0;
    std::weak_ptr<int> hookAlive;

    // Events found during a step, delivered after it.
    struct Pending {
        bool trigger;  // OnTriggerStay to self's listeners with other, else OnCollisionEnter.
        ObjRef<Collider> self, other;
        ObjRef<Rigidbody> selfBody, otherBody;
        Vec3 point, normal, relativeVelocity;  // Collisions only; normal points towards self.
    };
    std::vector<Pending> pending;
    std::vector<btPersistentManifold*> triggerManifolds;  // Touching a trigger, from start to end.
    std::vector<Rigidbody*> frozen;  // Asleep bodies held fixed during the current Bullet step.

private:
    void CreateBullet();
    void FreshBulletIfEmpty();
    void Rebind();
    void SyncBody(Rigidbody& body);
    void SyncLone(Collider& collider);
    void SyncLones(bool ridingOnly);  // All lone colliders, or those riding with a body.
    void BuildBody(Rigidbody& body);
    void PlaceLone(Collider& collider, bool force);
    void Insert(Actor& actor);
    void Extract(Actor& actor);
    void WakeTouching(const btCollisionObject* obj);
    void WakeAhead(float stepSec);
    void WakeInBounds(const btCollisionObject& self, btVector3 lo, btVector3 hi);
    void WakeWhereItIs(const btCollisionObject& obj);
    void FreezeSleepers();
    void ThawSleepers();
    void SleepStillBodies(float stepSec);
    void Refilter(Actor& actor);
    void WriteBack();
    void CollectTriggerStays();
    void Deliver(const Pending& event);
    bool HasListeners(Actor& actor);
    void PushCollision(Actor& a, Actor& b, const btManifoldPoint& point);

public:
    // The nearest registered, not destroying Rigidbody on the collider's object or above it.
    static Rigidbody* FindBody(const Collider& collider);
};

WorldCore& Core();                             // PhysicsWorld::Get()'s core.
uint64_t& ListenerEpoch();                     // Bumped whenever a PhysicsListener is made or destroyed.
Actor* ActorOf(const btCollisionObject* obj);  // Null for objects that are not ours.
Collider* ColliderOf(const Actor& actor, int childIndex);  // Null when gone or out of range.

}  // namespace detail
}  // namespace eng
