// The game-facing physics calls: thin forwards to the PhysicsWorld, and component registration.
#include "engine/physics/Physics.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/WorldCore.h"
#include "engine/resources/ComponentRegistry.h"

namespace eng {

// Listener caches in the world ask "does anyone on this object listen?" once per change of the set
// of listeners, not once per contact; a new or dead listener makes them ask again.
PhysicsListener::PhysicsListener() {
    ++detail::ListenerEpoch();
}
PhysicsListener::PhysicsListener(const PhysicsListener&) {
    ++detail::ListenerEpoch();
}
PhysicsListener::~PhysicsListener() {
    ++detail::ListenerEpoch();
}

void Physics::Attach(FrameLoop& loop) {
    PhysicsWorld::Get().Attach(loop);
}

void Physics::Detach() {
    PhysicsWorld::Get().Detach();
}

bool Physics::Raycast(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask, RaycastHit& hit,
                      QueryTriggers triggers) {
    std::vector<RaycastHit> hits =
        detail::Core().Raycast(origin, direction, maxDistance, layerMask, triggers, true);
    if (hits.empty()) {
        return false;
    }
    hit = hits.front();
    return true;
}

std::vector<RaycastHit> Physics::RaycastAll(Vec3 origin, Vec3 direction, float maxDistance,
                                            uint32_t layerMask, QueryTriggers triggers) {
    return detail::Core().Raycast(origin, direction, maxDistance, layerMask, triggers, false);
}

void Physics::RaycastParallel(std::span<const Vec3> origins, Vec3 direction, float maxDistance,
                              uint32_t layerMask, std::vector<RaycastHit>& hits) {
    detail::Core().RaycastParallel(origins, direction, maxDistance, layerMask, hits);
}

void Physics::IgnoreLayerCollision(int a, int b, bool ignore) {
    PhysicsWorld::Get().SetLayersCollide(a, b, !ignore);
}

bool Physics::GetIgnoreLayerCollision(int a, int b) {
    return !PhysicsWorld::Get().LayersCollide(a, b);
}

Vec3 Physics::Gravity() {
    return PhysicsWorld::Get().Gravity();
}

void Physics::SetGravity(Vec3 gravity) {
    PhysicsWorld::Get().SetGravity(gravity);
}

void Physics::SyncTransforms() {
    PhysicsWorld::Get().SyncTransforms();
}

void RegisterPhysicsComponents() {
    ComponentRegistry::Register<Rigidbody>("Rigidbody");
    ComponentRegistry::Register<BoxCollider>("BoxCollider");
}

}  // namespace eng
