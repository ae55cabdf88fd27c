// physics_bench: one fixed step of a settled toy heap through our physics layer, beside a step of
// the very same Bullet world without it, in the same run.
//   BM_PhysicsStep/N     PhysicsWorld::Step: sync of hand changes, Bullet, write-back, events.
//   BM_BareBulletStep/N  btDiscreteDynamicsWorld::stepSimulation on that world's Bullet objects.
// Both deal the heap the same way (the pile builder of the physics tests: three toys a frame, 1.5
// units around a birth point, mass 10, drag 1, a fixed seed) and let it settle for 6 s, so both step
// the same bodies in the same state: a world copied into a fresh Bullet instance would not do, because
// Bullet's cost on a settled heap depends on its own history (contact manifolds kept for sleeping
// pairs, pairs awaiting clean-up). Counter "asleep": share of the heap's bodies asleep (0..1).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "engine/app/Headless.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/detail/WorldCore.h"
#include "tests/engine/physics/support/PileBuilder.h"

namespace {

using namespace eng;
using physics_test::MakeTable;
using physics_test::SpawnToy;

constexpr float kStepSec = 1.0f / 60.0f;
constexpr float kSettleSec = 6.0f;

// A headless app holding a heap of n toys in the PhysicsWorld, just dealt, or dealt and settled.
struct Heap {
    Heap(int n, bool settle) {
        if (!PhysicsWorld::Get().LoadLayerSettings()) {
            ok = false;
            return;
        }
        Random::Seed(12345);
        MakeTable();
        for (int i = 0; i < n; ++i) {
            SpawnToy({0, 5, 0}, i);
            if (i % 3 == 2) {
                app.StepFrames(1);
            }
        }
        if (settle) {
            app.StepSeconds(kSettleSec);
        } else {
            PhysicsWorld::Get().SyncTransforms();  // The last three toys join Bullet.
        }
    }
    double AsleepShare() const {
        const PhysicsStats stats = PhysicsWorld::Get().Stats();
        return stats.bodies > 0 ? static_cast<double>(stats.sleepingBodies) / stats.bodies : 0.0;
    }
    Headless app;
    bool ok = true;
};

void BM_PhysicsStep(benchmark::State& state) {
    Heap heap(static_cast<int>(state.range(0)), true);
    if (!heap.ok) {
        state.SkipWithError("LoadLayerSettings failed");
        return;
    }
    for (auto _ : state) {
        PhysicsWorld::Get().Step(kStepSec);
    }
    state.counters["asleep"] = heap.AsleepShare();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BareBulletStep(benchmark::State& state) {
    Heap heap(static_cast<int>(state.range(0)), true);
    if (!heap.ok) {
        state.SkipWithError("LoadLayerSettings failed");
        return;
    }
    btDiscreteDynamicsWorld& bullet = *detail::Core().world;
    for (auto _ : state) {
        bullet.stepSimulation(kStepSec, 0, kStepSec);
    }
    state.counters["asleep"] = heap.AsleepShare();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// One pair per size, side by side, so that both halves of a pair see the same machine load.
BENCHMARK(BM_PhysicsStep)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBulletStep)->Arg(60)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBulletStep)->Arg(150)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBulletStep)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
