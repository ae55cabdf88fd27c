// Physics: what game code asks of the physics world: ray casts against layer masks, the layer
// collision matrix, gravity, and the contact events that reach components. The world itself (its
// stepping and settings resource) is PhysicsWorld.h. Game thread only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/core/ObjRef.h"
#include "engine/math/Vec.h"

namespace eng {

class Collider;
class FrameLoop;
class GameObject;
class Rigidbody;

enum class QueryTriggers { Ignore, Collide };

struct RaycastHit {
    ObjRef<Collider> collider;
    ObjRef<GameObject> gameObject;  // The collider's object (a toy's part, not the toy root).
    ObjRef<Rigidbody> rigidbody;    // Null for a static collider.
    Vec3 point;                     // World space.
    Vec3 normal;                    // Of the surface hit, unit length.
    float distance = 0.0f;          // From the ray's origin.
};

// What OnCollisionEnter hears. The data is a copy; refs may read null after other callbacks ran.
struct Collision {
    ObjRef<Collider> collider;      // The other collider.
    ObjRef<GameObject> gameObject;  // The other collider's object.
    ObjRef<Rigidbody> rigidbody;    // The other body, null when the other collider is static.
    ObjRef<Collider> thisCollider;  // Ours (a body with several colliders hears one event per pair).
    Vec3 point;                     // World space, where the contact began.
    Vec3 normal;                    // Unit, from the other collider towards ours.
    Vec3 relativeVelocity;          // Our velocity minus theirs as the contact began, m/s.
};

// A component that also derives from PhysicsListener hears about contacts of colliders on its own
// object and, when that object carries a body, of the body's colliders on child objects. Events
// arrive after the physics step, in contact order; a listener may destroy or move anything, itself
// included. Only active and enabled components hear them. Pairs where neither side has a Rigidbody,
// and pairs of two sleeping bodies, send nothing new.
class PhysicsListener {
public:
    virtual void OnCollisionEnter(const Collision& /*collision*/) {}  // A new contact between solids.
    virtual void OnTriggerStay(const Collider& /*other*/) {}  // Each step while overlapping a trigger.

protected:
    PhysicsListener();
    PhysicsListener(const PhysicsListener&);
    PhysicsListener& operator=(const PhysicsListener&) = default;
    virtual ~PhysicsListener();
};

class Physics {
public:
    static constexpr uint32_t kAllLayers = 0xffffffffu;

    // Steps physics from loop's fixed-step phase (scaled time, so a time scale of 0 stops it).
    // The first Rigidbody or Collider attaches to FrameLoop::Current() by itself when nothing is.
    static void Attach(FrameLoop& loop);
    static void Detach();

    // The nearest collider on a layer in layerMask that the ray meets within maxDistance. direction
    // need not be unit length. Triggers count only with QueryTriggers::Collide. Sees hand moves made
    // since the last step. hit is left unchanged when nothing is hit.
    static bool Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                        QueryTriggers triggers = QueryTriggers::Ignore);
    // Every collider the ray meets (each collider of a body separately), nearest first.
    static std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                              uint32_t layerMask,
                                              QueryTriggers triggers = QueryTriggers::Ignore);

    // The nearest non-trigger hit on each of many parallel rays, one per origin, as Raycast finds it,
    // with the hand moves brought in once for the whole batch (a grid of camera rays between two
    // frames costs its rays, not a sync of every body per ray). hits gets one entry per origin,
    // its collider null where that ray meets nothing.
    static void RaycastParallel(std::span<const Vec3> origins, Vec3 direction, float maxDistance,
                                uint32_t layerMask, std::vector<RaycastHit>& hits);

    // The collision matrix: layers a and b (0..31) touch unless ignored. Takes effect at once.
    static void IgnoreLayerCollision(int a, int b, bool ignore = true);
    static bool GetIgnoreLayerCollision(int a, int b);

    static Vec3 Gravity();  // m/s², (0, -9.81, 0) unless set.
    static void SetGravity(Vec3 gravity);

    // Applies hand moves and component changes to the simulation now; steps and casts do it anyway.
    static void SyncTransforms();
};

// Registers Rigidbody and BoxCollider with the ComponentRegistry. Safe to call more than once.
void RegisterPhysicsComponents();

}  // namespace eng
