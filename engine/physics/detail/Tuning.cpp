// The shared Bullet tuning, and the rest-damping tick it installs.
#include "engine/physics/detail/Tuning.h"

#include <algorithm>
#include <cmath>

namespace eng::detail {
namespace {

int gRestStamp = 0;

// Bullet's island sleep needs every body of a connected heap to be slow at once. Its solver leaves
// toys in a heap creeping at a few cm/s for many seconds, so a heap of 150 would stay awake for good.
// Damping slow bodies that touch something plays the part of static friction (PhysX calls this
// stabilisation). The speed limits sit below what one step of gravity gives a body from rest
// (9.81 / 60 = 0.16 m/s), so a toy whose support goes away is too fast to be damped after its first
// step and falls as it should; bodies in free flight touch nothing and are never damped. Runs after
// each internal step, so the next step starts from the damped velocity.
void DampRestingBodies(btDynamicsWorld* world, btScalar /*stepSec*/) {
    // A body with several contacts is damped once per step: the stamp is this call's number.
    int& stamp = gRestStamp;
    stamp = stamp == INT32_MAX ? 1 : stamp + 1;
    constexpr float kLin2 = Tuning::kRestLinearSpeed * Tuning::kRestLinearSpeed;
    constexpr float kAng2 = Tuning::kRestAngularSpeed * Tuning::kRestAngularSpeed;
    btDispatcher* dispatcher = world->getDispatcher();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts() == 0) {
            continue;
        }
        const btCollisionObject* pair[2] = {m->getBody0(), m->getBody1()};
        if (!pair[0]->hasContactResponse() || !pair[1]->hasContactResponse()) {
            continue;  // Touching a trigger is not resting on it.
        }
        for (const btCollisionObject* obj : pair) {
            if (obj->isStaticOrKinematicObject() || !obj->isActive() || obj->getUserIndex3() == stamp) {
                continue;
            }
            // upcast of a non-static, non-kinematic collision object in a dynamics world is a body.
            btRigidBody* body = const_cast<btRigidBody*>(btRigidBody::upcast(obj));
            body->setUserIndex3(stamp);
            if (body->getLinearVelocity().length2() < kLin2 && body->getAngularVelocity().length2() < kAng2) {
                body->setLinearVelocity(body->getLinearVelocity() * Tuning::kRestKeep);
                body->setAngularVelocity(body->getAngularVelocity() * Tuning::kRestKeep);
            }
        }
    }
}

}  // namespace

int RestStamp() {
    return gRestStamp;
}

void TuneWorld(btDiscreteDynamicsWorld& world) {
    btContactSolverInfo& info = world.getSolverInfo();
    info.m_numIterations = Tuning::kSolverIterations;
    info.m_linearSlop = Tuning::kLinearSlop;
    // Toys dealt three a frame at one spot start inside each other. Split impulse pushes them apart;
    // twice Bullet's rate parts the spawn cluster before it lands as one lump. More than about 0.5
    // makes landing toys bounce, and with rolling friction some then hover a few cm above the table.
    info.m_erp2 = Tuning::kPenetrationRecovery;
    // Two friction directions with their directions kept between steps: boxes on boxes creep less.
    info.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
    gDeactivationTime = Tuning::kSleepAfterSec;
    // By default Bullet recomputes the bounds of every object each step, sleeping and static ones
    // too; a settled heap then costs half as much again. Whoever moves a sleeping or static object
    // by hand updates its bounds (PhysicsWorld does).
    world.setForceUpdateAllAabbs(false);
    world.setInternalTickCallback(&DampRestingBodies, nullptr, false);
}

void TuneBody(btRigidBody& body) {
    body.setFriction(Tuning::kFriction);
    body.setRollingFriction(Tuning::kRollingFriction);
    body.setSpinningFriction(Tuning::kSpinningFriction);
    body.setRestitution(Tuning::kRestitution);
    body.setSleepingThresholds(Tuning::kLinearSleepSpeed, Tuning::kAngularSleepSpeed);
}

float DragToDamping(float drag, float stepSec) {
    if (drag <= 0.0f || stepSec <= 0.0f) {
        return 0.0f;
    }
    const double keptPerStep = 1.0 / (1.0 + static_cast<double>(drag) * stepSec);
    const double keptPerSec = std::pow(keptPerStep, 1.0 / stepSec);
    return static_cast<float>(std::clamp(1.0 - keptPerSec, 0.0, 1.0));
}

}  // namespace eng::detail
