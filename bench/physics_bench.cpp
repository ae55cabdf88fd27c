// physics_bench: one fixed step of a settled toy heap through our physics layer, beside a step of
// the very same Bullet world without it, in the same run.
//   BM_PhysicsStep/N     PhysicsWorld::Step: sync of hand changes, Bullet, write-back, events.
//   BM_BareBulletStep/N  btDiscreteDynamicsWorld::stepSimulation on that world's Bullet objects.
// Both deal the heap the same way (three toys a frame, 1.5 units around a birth point, mass 10,
// drag 1, a fixed seed) and let it settle for 6 s, so both step the same bodies in the same state:
// a world copied into a fresh Bullet instance would not do, because Bullet's cost on a settled heap
// depends on its own history (contact manifolds kept for sleeping pairs, pairs awaiting clean-up).
// Counter "asleep": share of the heap's bodies asleep (0..1).
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/WorldCore.h"

namespace {

using namespace eng;

constexpr float kStepSec = 1.0f / 60.0f;
constexpr float kHalfWidth = 3.5f;  // The table of tests/engine/physics: 7 x 8 inside its rims.
constexpr float kHalfDepth = 4.0f;
constexpr float kRimHeight = 6.0f;

void MakeTable() {
    GameObject* table = GameObject::Create("ground");
    table->SetLayer(Layers::NameToLayer("Ground"));
    const float t = 1.0f;
    const float wallY = kRimHeight / 2;
    table->AddComponent<BoxCollider>(Vec3{0, -0.5f, 0}, Vec3{2 * (kHalfWidth + t), 1, 2 * (kHalfDepth + t)});
    table->AddComponent<BoxCollider>(Vec3{kHalfWidth + t / 2, wallY, 0},
                                     Vec3{t, kRimHeight, 2 * (kHalfDepth + t)});
    table->AddComponent<BoxCollider>(Vec3{-kHalfWidth - t / 2, wallY, 0},
                                     Vec3{t, kRimHeight, 2 * (kHalfDepth + t)});
    table->AddComponent<BoxCollider>(Vec3{0, wallY, kHalfDepth + t / 2}, Vec3{2 * kHalfWidth, kRimHeight, t});
    table->AddComponent<BoxCollider>(Vec3{0, wallY, -kHalfDepth - t / 2},
                                     Vec3{2 * kHalfWidth, kRimHeight, t});
}

Rigidbody* SpawnToy(Vec3 birth, int index) {
    GameObject* toy = GameObject::Create(std::to_string(2300 + index % 20));
    Vec3 dir{Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f), Random::Range(-1.0f, 1.0f)};
    dir = dir.SqrLength() < 1e-6f ? Vec3::Up() : dir.Normalized();
    toy->GetTransform()->SetPosition(birth + dir * 1.5f);
    toy->GetTransform()->SetEulerAngles(Vec3{static_cast<float>(Random::Range(0, 360)),
                                             static_cast<float>(Random::Range(0, 360)),
                                             static_cast<float>(Random::Range(0, 360))});
    const float size = Random::Range(0.6f, 1.0f);
    const float height = size * Random::Range(0.7f, 1.0f);
    GameObject* body = GameObject::Create("body", toy->GetTransform());
    body->AddComponent<BoxCollider>(Vec3{}, Vec3{size, height, size});
    if (index % 3 == 2) {
        GameObject* head = GameObject::Create("head", toy->GetTransform());
        head->GetTransform()->SetLocalPosition({0, height / 2 + size * 0.2f, 0});
        head->AddComponent<BoxCollider>(Vec3{}, Vec3{size * 0.5f, size * 0.4f, size * 0.5f});
    }
    RigidbodyDef def;
    def.mass = 10;
    def.drag = 1;
    Rigidbody* rb = toy->AddComponent<Rigidbody>(def);
    const int sceneObj = Layers::NameToLayer("SceneObj");
    toy->SetLayer(sceneObj);
    for (int i = 0; i < toy->GetTransform()->ChildCount(); ++i) {
        toy->GetTransform()->GetChild(i)->GetGameObject()->SetLayer(sceneObj);
    }
    return rb;
}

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
            toys.push_back(SpawnToy({0, 5, 0}, i));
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
    std::vector<Rigidbody*> toys;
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
