// The toy pile of the physics tests and of bench/physics_bench: a table on "Ground" with rim walls,
// and toys spawned the way the battle spawns its pile (1.5 units from a birth point in a random
// direction, random rotation, mass 10, drag 1, colliders on child parts). Free of GoogleTest so the
// benchmark deals exactly the heap the tests check. Header only; every helper uses the real
// components, and expects the shipped layer settings loaded (PhysicsWorld::LoadLayerSettings).
#pragma once

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"

namespace eng::physics_test {

// The table's top is the plane y = 0; inside the rims it spans |x| < kHalfWidth, |z| < kHalfDepth,
// about what a phone screen shows of the battle table.
constexpr float kHalfWidth = 3.5f;
constexpr float kHalfDepth = 4.0f;
constexpr float kRimHeight = 6.0f;

// The layer of that name, or "Default" when the settings lack it (the tests check the names).
inline int PileLayer(const char* name) {
    const int layer = Layers::NameToLayer(name);
    return layer < 0 ? 0 : layer;
}

// A static table: one object on "Ground" with a top and four rim walls as separate colliders.
inline GameObject* MakeTable() {
    GameObject* table = GameObject::Create("ground");
    table->SetLayer(PileLayer("Ground"));
    constexpr float t = 1.0f;  // Wall thickness.
    table->AddComponent<BoxCollider>(Vec3{0, -0.5f, 0}, Vec3{2 * (kHalfWidth + t), 1, 2 * (kHalfDepth + t)});
    const float wallY = kRimHeight / 2;
    table->AddComponent<BoxCollider>(Vec3{kHalfWidth + t / 2, wallY, 0},
                                     Vec3{t, kRimHeight, 2 * (kHalfDepth + t)});
    table->AddComponent<BoxCollider>(Vec3{-kHalfWidth - t / 2, wallY, 0},
                                     Vec3{t, kRimHeight, 2 * (kHalfDepth + t)});
    table->AddComponent<BoxCollider>(Vec3{0, wallY, kHalfDepth + t / 2}, Vec3{2 * kHalfWidth, kRimHeight, t});
    table->AddComponent<BoxCollider>(Vec3{0, wallY, -kHalfDepth - t / 2},
                                     Vec3{2 * kHalfWidth, kRimHeight, t});
    return table;
}

// A toy as the battle makes one: a root with the body, parts below it carrying the colliders. Every
// third toy has a second, smaller part on top, so its body is a compound of two boxes.
inline GameObject* SpawnToy(Vec3 birth, int index) {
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
    toy->AddComponent<Rigidbody>(def);
    const int sceneObj = PileLayer("SceneObj");
    toy->SetLayer(sceneObj);
    for (int i = 0; i < toy->GetTransform()->ChildCount(); ++i) {
        toy->GetTransform()->GetChild(i)->GetGameObject()->SetLayer(sceneObj);
    }
    return toy;
}

}  // namespace eng::physics_test
