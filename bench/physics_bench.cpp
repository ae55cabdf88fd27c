// physics_bench: one fixed step of a settled toy heap through our physics layer, beside the same
// bodies stepped in bare Bullet, in the same run.
//   BM_PhysicsStep/N     PhysicsWorld::Step: sync of hand changes, Bullet, write-back, events.
//   BM_BareBulletStep/N  btDiscreteDynamicsWorld::stepSimulation on a copy of that settled world: same
//                        shapes, poses, velocities, sleep states, filters and Tuning, no components.
// The heap is dealt as the battle deals it (three toys a frame, 1.5 units around a birth point,
// mass 10, drag 1) and left to settle for 6 s. Counter "asleep": share of the heap asleep (0..1).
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
#include "engine/physics/detail/Tuning.h"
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
    table->AddComponent<BoxCollider>(Vec3{kHalfWidth + t / 2, wallY, 0}, Vec3{t, kRimHeight, 2 * (kHalfDepth + t)});
    table->AddComponent<BoxCollider>(Vec3{-kHalfWidth - t / 2, wallY, 0}, Vec3{t, kRimHeight, 2 * (kHalfDepth + t)});
    table->AddComponent<BoxCollider>(Vec3{0, wallY, kHalfDepth + t / 2}, Vec3{2 * kHalfWidth, kRimHeight, t});
    table->AddComponent<BoxCollider>(Vec3{0, wallY, -kHalfDepth - t / 2}, Vec3{2 * kHalfWidth, kRimHeight, t});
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

// A headless app holding a settled heap of n toys in the PhysicsWorld.
struct SettledHeap {
    explicit SettledHeap(int n) {
        if (!PhysicsWorld::Get().LoadLayerSettings()) {
            ok = false;
            return;
        }
        MakeTable();
        for (int i = 0; i < n; ++i) {
            toys.push_back(SpawnToy({0, 5, 0}, i));
            if (i % 3 == 2) {
                app.StepFrames(1);
            }
        }
        app.StepSeconds(6.0f);
    }
    double AsleepShare() const {
        const PhysicsStats stats = PhysicsWorld::Get().Stats();
        return stats.bodies > 0 ? static_cast<double>(stats.sleepingBodies) / stats.bodies : 0.0;
    }
    Headless app;
    std::vector<Rigidbody*> toys;
    bool ok = true;
};

// A bare Bullet world holding a copy of every object of ours, as it is now.
class BareCopy {
public:
    BareCopy() : dispatcher_(&config_), world_(&dispatcher_, &broadphase_, &solver_, &config_) {
        detail::WorldCore& core = detail::Core();
        world_.setGravity(core.world->getGravity());
        detail::TuneWorld(world_);
        const btCollisionObjectArray& objects = core.world->getCollisionObjectArray();
        for (int i = 0; i < objects.size(); ++i) {
            Copy(*btRigidBody::upcast(objects[i]));
        }
    }
    ~BareCopy() {
        for (auto& body : bodies_) {
            world_.removeRigidBody(body.get());
        }
    }
    void Step() { world_.stepSimulation(kStepSec, 0, kStepSec); }
    double AsleepShare() const {
        int dynamic = 0;
        int asleep = 0;
        for (const auto& body : bodies_) {
            if (!body->isStaticOrKinematicObject()) {
                ++dynamic;
                asleep += body->getActivationState() == ISLAND_SLEEPING ? 1 : 0;
            }
        }
        return dynamic > 0 ? static_cast<double>(asleep) / dynamic : 0.0;
    }

private:
    btCollisionShape* CopyShape(const btCollisionShape& shape) {
        if (shape.getShapeType() == BOX_SHAPE_PROXYTYPE) {
            const auto& box = static_cast<const btBoxShape&>(shape);
            auto copy = std::make_unique<btBoxShape>(box.getHalfExtentsWithMargin());
            copy->setMargin(box.getMargin());
            shapes_.push_back(std::move(copy));
            return shapes_.back().get();
        }
        const auto& compound = static_cast<const btCompoundShape&>(shape);
        auto copy = std::make_unique<btCompoundShape>();
        for (int i = 0; i < compound.getNumChildShapes(); ++i) {
            copy->addChildShape(compound.getChildTransform(i), CopyShape(*compound.getChildShape(i)));
        }
        shapes_.push_back(std::move(copy));
        return shapes_.back().get();
    }

    void Copy(const btRigidBody& from) {
        const btScalar mass = from.getInvMass() > 0 ? 1 / from.getInvMass() : 0;
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, CopyShape(*from.getCollisionShape()),
                                                      from.getLocalInertia());
        info.m_startWorldTransform = from.getWorldTransform();
        auto body = std::make_unique<btRigidBody>(info);
        detail::TuneBody(*body);
        body->setDamping(from.getLinearDamping(), from.getAngularDamping());
        body->setCollisionFlags(from.getCollisionFlags());
        body->setFlags(from.getFlags());
        body->setLinearFactor(from.getLinearFactor());
        body->setAngularFactor(from.getAngularFactor());
        body->setCcdMotionThreshold(from.getCcdMotionThreshold());
        body->setCcdSweptSphereRadius(from.getCcdSweptSphereRadius());
        body->setInterpolationWorldTransform(from.getInterpolationWorldTransform());
        const btBroadphaseProxy* proxy = from.getBroadphaseHandle();
        world_.addRigidBody(body.get(), proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask);
        body->setGravity(from.getGravity());
        body->setLinearVelocity(from.getLinearVelocity());
        body->setAngularVelocity(from.getAngularVelocity());
        body->forceActivationState(from.getActivationState());
        body->setDeactivationTime(from.getDeactivationTime());
        bodies_.push_back(std::move(body));
    }

    btDefaultCollisionConfiguration config_;
    btCollisionDispatcher dispatcher_;
    btDbvtBroadphase broadphase_;
    btSequentialImpulseConstraintSolver solver_;
    btDiscreteDynamicsWorld world_;
    std::vector<std::unique_ptr<btCollisionShape>> shapes_;
    std::vector<std::unique_ptr<btRigidBody>> bodies_;
};

void BM_PhysicsStep(benchmark::State& state) {
    SettledHeap heap(static_cast<int>(state.range(0)));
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
    SettledHeap heap(static_cast<int>(state.range(0)));
    if (!heap.ok) {
        state.SkipWithError("LoadLayerSettings failed");
        return;
    }
    BareCopy bare;
    for (auto _ : state) {
        bare.Step();
    }
    state.counters["asleep"] = bare.AsleepShare();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_PhysicsStep)->Arg(60)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareBulletStep)->Arg(60)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
