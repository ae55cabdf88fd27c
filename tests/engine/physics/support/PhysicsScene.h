// Scenes for the physics tests: the table and toy pile of PileBuilder.h, a simple box, and the fixture
// every physics test runs in. Header only; every helper uses the real components.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "tests/engine/physics/support/PileBuilder.h"

namespace eng::physics_test {

// The layer of that name; the test fails when the shipped settings lack it.
inline int Layer(const char* name) {
    const int layer = Layers::NameToLayer(name);
    EXPECT_GE(layer, 0) << name;
    return layer < 0 ? 0 : layer;
}

// A dynamic box with its collider on the root, for tests that need one simple body.
inline Rigidbody* MakeBox(const char* name, Vec3 position, Vec3 size = Vec3::One(),
                          const char* layer = "SceneObj") {
    GameObject* obj = GameObject::Create(name);
    obj->SetLayer(Layer(layer));
    obj->GetTransform()->SetPosition(position);
    obj->AddComponent<BoxCollider>(Vec3{}, size);
    return obj->AddComponent<Rigidbody>();
}

// Every physics test runs in a fresh headless app with the shipped layer settings and gravity, and
// with the same random draws every run (HeadlessDef::seed is not applied by Headless itself).
class PhysicsScene : public ::testing::Test {
protected:
    void SetUp() override {
        Random::Seed(12345);
        Result<void> loaded = PhysicsWorld::Get().LoadLayerSettings();
        ASSERT_TRUE(loaded) << loaded.error().message;
        Layer("Ground");  // The pile builder falls back to "Default" without these.
        Layer("SceneObj");
        Physics::SetGravity({0, -9.81f, 0});
    }
    Headless app;
};

}  // namespace eng::physics_test
