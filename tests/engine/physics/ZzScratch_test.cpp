/*
 * Deals the 150-toy pile, watches it for 480 frames (8 s) and prints how it settles; the test body
 * checks nothing, so its result is the printed text. Environment variables change a run: SEED sets
 * the random draws, BY the birth height, and HT and TR turn on extra output along the way. The
 * figures use the limits of the pile tests, so the two can be compared.
 */
#include <algorithm>
#include <cstdio>
#include <vector>
#include <gtest/gtest.h>
#include "engine/core/ObjRef.h"
#include "engine/core/World.h"
#include "tests/engine/physics/support/PhysicsScene.h"
namespace eng::physics_test {
namespace {
class PhysicsScratch : public PhysicsScene {};
TEST_F(PhysicsScratch, Pile) {
  for (uint32_t seed : {getenv("SEED") ? (uint32_t)atoi(getenv("SEED")) : 12345u}) {
    World::Get().Reset();
    Random::Seed(seed);
    MakeTable();
    std::vector<ObjRef<Rigidbody>> toys;
    for (int frame = 0; frame < 50; ++frame) { for (int k = 0; k < 3; ++k) toys.push_back(SpawnToy({0,getenv("BY")?(float)atof(getenv("BY")):5.0f,0}, frame*3+k)->GetComponent<Rigidbody>()); app.StepFrames(1); }
    int s0 = PhysicsWorld::Get().Stats().steps;
    // The lastMove values are overwritten on each frame above their speed limit, so they end as
    // the last such time: a final 0.3 at frame 150 leaves lastMove at 2.5. firstSleep is set once
    // and stays -1 if 135 toys are never asleep together.
    float lastMove = 0, lastMove5 = 0, lastMove10 = 0, firstSleep = -1; float maxAt3 = 0;
    for (int f = 1; f <= 480; ++f) {
      app.StepFrames(1);
      float fastest = 0; int asleep = 0;
      for (auto& t : toys) { fastest = std::max(fastest, t->Velocity().Length()); asleep += t->IsSleeping(); }
      if (fastest > 0.2f) lastMove = f / 60.0f; if (fastest > 0.5f) lastMove5 = f / 60.0f; if (fastest > 1.0f) lastMove10 = f / 60.0f;
      if (asleep >= 135 && firstSleep < 0) firstSleep = f / 60.0f;
      if (f == 180) maxAt3 = fastest;
      if (getenv("HT") && f % 30 == 0) { float my=0, mean=0; int n=0; for (auto& t : toys) { float y=t->GetTransform()->Position().y; my=std::max(my,y); mean+=y; n++; } printf("  t=%.1f maxY %.2f meanY %.2f fastest %.2f\n", f/60.0, my, mean/n, fastest); }
      // TR is a frame number: TR=120 lists the toys faster than 0.2 on every sixth frame from 120
      // to 210.
      if (getenv("TR") && f >= atoi(getenv("TR")) && f <= atoi(getenv("TR")) + 90 && f % 6 == 0) for (auto& t : toys) if (t->Velocity().Length() > 0.2f) { auto p = t->GetTransform()->Position(); auto v = t->Velocity(); printf("  t=%.2f parts=%d at %.2f %.2f %.2f v %.2f %.2f %.2f w %.2f\n", f/60.0, t->GetTransform()->ChildCount(), p.x,p.y,p.z, v.x,v.y,v.z, t->AngularVelocity().Length()); }
    }
    int off = 0; for (auto& t : toys) { auto p = t->GetTransform()->Position(); if (p.y < -0.05f || std::abs(p.x) > kHalfWidth || std::abs(p.z) > kHalfDepth) off++; }
    { float mean=0; for (auto& t : toys) mean += t->GetTransform()->Position().y; printf("meanY %.2f ", mean/toys.size()); }
    printf("r5 %.2f r10 %.2f ", lastMove5, lastMove10);
    printf("seed %u: rest %.2f maxAt3 %.3f sleep90 %.2f off %d steps %d\n", seed, lastMove, maxAt3, firstSleep, off, PhysicsWorld::Get().Stats().steps - s0);
  }
}
}  // namespace
}  // namespace eng::physics_test
