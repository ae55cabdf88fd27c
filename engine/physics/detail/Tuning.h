// Tuning: the Bullet settings every world and body of ours uses, shared with bench/physics_bench.cpp
// so that its bare-Bullet baseline simulates exactly what PhysicsWorld does. Why each number is what
// it is: docs/physics.md. Includes Bullet, so only engine/physics/*.cpp and benchmarks include it.
#pragma once

#include <btBulletDynamicsCommon.h>

namespace eng::detail {

struct Tuning {
    // Contact material of every collider (Bullet multiplies both sides' values).
    static constexpr float kFriction = 0.7f;
    static constexpr float kRollingFriction = 0.2f;   // Metres of lever arm: makes tumbling die out.
    static constexpr float kSpinningFriction = 0.2f;  // Same, for turning about the contact normal.
    static constexpr float kRestitution = 0.0f;

    // Sleep: a connected heap sleeps only when all of it has stayed below these for kSleepAfterSec.
    static constexpr float kLinearSleepSpeed = 0.5f;   // m/s.
    static constexpr float kAngularSleepSpeed = 0.8f;  // rad/s.
    static constexpr float kSleepAfterSec = 0.5f;

    // Rest damping: slow bodies that touch something keep this share of their velocity each step.
    static constexpr float kRestLinearSpeed = 0.12f;   // m/s, below one step of gravity from rest.
    static constexpr float kRestAngularSpeed = 0.15f;  // rad/s, about one step of a toy tipping over.
    static constexpr float kRestKeep = 0.2f;

    // Local wake: a sleeping body stays asleep, and holds like the table, while the awake bodies
    // that touch it are slower than this; one that moves faster wakes what it is about to reach.
    // The rest-damping speeds: below them a touching body is being brought to rest anyway.
    static constexpr float kWakeLinearSpeed = kRestLinearSpeed;
    static constexpr float kWakeAngularSpeed = kRestAngularSpeed;
    // A body that touches something and stays below the wake speeds this long sleeps on its own.
    // Rest damping holds such a body anyway: shorter than kSleepAfterSec, because a heap picked at
    // a few toys a second is never still for that long anywhere near the picks.
    static constexpr float kStillSleepSec = 0.25f;

    static constexpr int kSolverIterations = 20;
    static constexpr float kLinearSlop = 0.005f;  // m of penetration left alone, so stacks stop shivering.
    static constexpr float kPenetrationRecovery = 0.4f;  // Share of a deep overlap undone per step.
};

// Solver mode, sleep time, AABB policy and the rest-damping tick of a dynamics world.
// gDeactivationTime is a Bullet global, so this sets it for every world of the process.
void TuneWorld(btDiscreteDynamicsWorld& world);

// The number of the last rest-damping tick: a body whose user index 3 holds it touched something
// with contact response in the last step.
int RestStamp();

// Friction, restitution and sleep speeds of one body (static ones too).
void TuneBody(btRigidBody& body);

// Velocity damping per second as Bullet wants it (velocity *= (1 - d)^dt) for a drag in 1/s as the
// game's design gives it (velocity *= 1 / (1 + drag * dt) each fixed step of stepSec).
float DragToDamping(float drag, float stepSec);

}  // namespace eng::detail
