// Helpers for the tests of the shipped templates (toys, the battle scene, the lock and the skill
// objects): a headless app with the engine's components and the shipped layer settings, world
// bounds of what an object draws and of what physics sees, and the toy table's ids. Header only.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/SceneLoader.h"
#include "engine/resources/Template.h"
#include "game/gamedata/Configs.h"

namespace game::resources_test {

struct Bounds {
    eng::Vec3 min{1e9f, 1e9f, 1e9f};
    eng::Vec3 max{-1e9f, -1e9f, -1e9f};

    bool IsEmpty() const { return min.x > max.x; }
    eng::Vec3 Size() const { return IsEmpty() ? eng::Vec3{} : max - min; }
    float Largest() const { return std::max({Size().x, Size().y, Size().z}); }
    void Add(eng::Vec3 p) {
        min = {std::min(min.x, p.x), std::min(min.y, p.y), std::min(min.z, p.z)};
        max = {std::max(max.x, p.x), std::max(max.y, p.y), std::max(max.z, p.z)};
    }
    // The eight corners of a local box, through a transform.
    void AddBox(const eng::Transform& t, eng::Vec3 centre, eng::Vec3 size) {
        for (int c = 0; c < 8; ++c) {
            Add(t.TransformPoint({centre.x + size.x * ((c & 1) ? 0.5f : -0.5f),
                                  centre.y + size.y * ((c & 2) ? 0.5f : -0.5f),
                                  centre.z + size.z * ((c & 4) ? 0.5f : -0.5f)}));
        }
    }
};

// World bounds of one renderer's mesh, exact for turned parts (a box through the corners of its
// local bounds would grow with every turn).
inline Bounds MeshBounds(const eng::MeshRenderer& r) {
    Bounds b;
    if (const auto& mesh = r.GetMesh()) {
        for (const eng::MeshVertex& v : mesh->vertices) {
            b.Add(r.GetTransform()->TransformPoint(v.position));
        }
    }
    return b;
}

inline Bounds DrawnBounds(const eng::GameObject& obj) {
    Bounds b;
    for (const eng::MeshRenderer* r : obj.GetComponentsInChildren<eng::MeshRenderer>(true)) {
        Bounds part = MeshBounds(*r);
        if (!part.IsEmpty()) {
            b.Add(part.min);
            b.Add(part.max);
        }
    }
    return b;
}

inline Bounds ColliderBounds(const eng::GameObject& obj) {
    Bounds b;
    for (const eng::BoxCollider* c : obj.GetComponentsInChildren<eng::BoxCollider>(true)) {
        b.AddBox(*c->GetTransform(), c->Center(), c->Size());
    }
    return b;
}

inline std::vector<int> ToyIds() {
    std::vector<int> ids;
    for (const auto& [id, row] : Configs::toies()) {
        ids.push_back(id);
    }
    return ids;
}

// The battle's rule for toys drawn larger: every skill but gold, gold ingot and star.
inline bool IsSpecial(const Configs::toiesItem& row) {
    return row.effect != 0 && (row.effect <= 10 || row.effect > 13);
}

// Every test gets a fresh headless app with the shipped layers; templates are read from the
// shipped resources (BRIGHTLAKE_RESOURCES_DIR, or the source tree's resources/).
class ShippedResources : public ::testing::Test {
protected:
    void SetUp() override {
        eng::RegisterEngineComponents();
        eng::RegisterRenderComponents();
        eng::RegisterPhysicsComponents();
        eng::Result<void> layers = eng::PhysicsWorld::Get().LoadLayerSettings();
        ASSERT_TRUE(layers) << layers.error().message;
        eng::Physics::SetGravity({0, -9.81f, 0});
        eng::Random::Seed(2024);
    }
    void TearDown() override { eng::UnloadAllTemplates(); }

    // Instantiates a shipped template at the origin, failing the test (and returning null) if it
    // does not load or build.
    static eng::GameObject* Make(const std::string& path, eng::Transform* parent = nullptr) {
        eng::Result<std::shared_ptr<const eng::Template>> tmpl = eng::LoadTemplate(path);
        EXPECT_TRUE(tmpl) << (tmpl ? "" : tmpl.error().message);
        if (!tmpl) {
            return nullptr;
        }
        eng::Result<eng::GameObject*> made = eng::Instantiate(**tmpl, parent);
        EXPECT_TRUE(made) << (made ? "" : made.error().message);
        return made ? *made : nullptr;
    }

    eng::Headless app;
};

}  // namespace game::resources_test
