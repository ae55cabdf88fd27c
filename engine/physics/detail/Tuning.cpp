// The shared Bullet tuning, and the rest-damping tick it installs.
#include "engine/physics/detail/Tuning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
static float Env(const char* n, float d) { const char* v = std::getenv(n); return v ? std::atof(v) : d; }

namespace eng::detail {
namespace {

// Bullet's island sleep needs every body of a connected heap to be slow at once. Its solver leaves
// toys in a heap creeping at a few cm/s for many seconds, so a heap of 150 would stay awake for good.
// Damping slow bodies that lean on something plays the part of static friction (PhysX calls this
// stabilisation). Only a contact that pushed back in this step counts, with at least a tenth of the
// body's weight: a toy sliding down a wall or falling past a neighbour it merely touches must still
// fall freely. Runs after each internal step, so the next step starts from the damped velocity.
void DampRestingBodies(btDynamicsWorld* world, btScalar stepSec) {
    // A body with several contacts is damped once per step: the stamp is this call's number.
    static int stamp = 0;
    stamp = stamp == INT32_MAX ? 1 : stamp + 1;
    static const float kLin2 = Env("RV", Tuning::kRestLinearSpeed) * Env("RV", Tuning::kRestLinearSpeed);
    static const float kAng2 = Env("RW", Tuning::kRestAngularSpeed) * Env("RW", Tuning::kRestAngularSpeed); static const float keep = Env("RK", Tuning::kRestKeep); static const float leanShare = Env("LS", 0.1f);
    const float kLeanShare = leanShare;
    const btScalar weightImpulse = world->getGravity().length() * stepSec;  // Per kg, this step.
    if (weightImpulse <= 0.0f) {
        return;  // Nothing leans on anything without weight.
    }
    btDispatcher* dispatcher = world->getDispatcher();
    const int manifolds = dispatcher->getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) {
            continue;
        }
        const btCollisionObject* pair[2] = {m->getBody0(), m->getBody1()};
        if (!pair[0]->hasContactResponse() || !pair[1]->hasContactResponse()) {
            continue;  // Touching a trigger is not resting on it.
        }
        for (int side = 0; side < 2; ++side) {
            const btCollisionObject* obj = pair[side];
            if (obj->isStaticOrKinematicObject() || !obj->isActive() || obj->getUserIndex3() == stamp) {
                continue;
            }
            // upcast of a non-static, non-kinematic collision object in a dynamics world is a body.
            btRigidBody* body = const_cast<btRigidBody*>(btRigidBody::upcast(obj));
            const btScalar lean = kLeanShare * weightImpulse / body->getInvMass();
            btScalar pushed = 0;
            for (int p = 0; p < points; ++p) {
                pushed += m->getContactPoint(p).getAppliedImpulse();
            }
            if (pushed < lean) {
                continue;
            }
            body->setUserIndex3(stamp);
            if (body->getLinearVelocity().length2() < kLin2 && body->getAngularVelocity().length2() < kAng2) {
                body->setLinearVelocity(body->getLinearVelocity() * keep);
                body->setAngularVelocity(body->getAngularVelocity() * keep);
            }
        }
    }
}

}  // namespace

void TuneWorld(btDiscreteDynamicsWorld& world) {
    btContactSolverInfo& info = world.getSolverInfo();
    info.m_numIterations = Tuning::kSolverIterations;
    info.m_linearSlop = Tuning::kLinearSlop;
    info.m_erp2 = Env("ERP2", info.m_erp2); info.m_splitImpulse = (int)Env("SPLIT", 1); info.m_erp = Env("ERP", info.m_erp); info.m_splitImpulsePenetrationThreshold = Env("SPT", info.m_splitImpulsePenetrationThreshold); info.m_numIterations = (int)Env("IT", 10);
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
    body.setFriction(Env("F", Tuning::kFriction));
    body.setRollingFriction(Env("RF", Tuning::kRollingFriction));
    body.setSpinningFriction(Env("SF", Tuning::kSpinningFriction));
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
