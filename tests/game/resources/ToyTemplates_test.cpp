// Tests for the shipped toy templates "items/<id>": every toy of the design tables has one that the
// battle can deal and pick (body, colliders on the root's children, layers), at one base size and
// within the triangle budget; and no two kinds share both outline and colour.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/Layers.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "tests/game/resources/support/ShippedResources.h"

namespace game::resources_test {
namespace {

constexpr int kTriangleBudget = 300;  // A software renderer draws 150 toys at ~0.4 us a triangle.

class AShippedToy : public ShippedResources, public ::testing::WithParamInterface<int> {
protected:
    eng::GameObject* MakeToy() { return Make("items/" + std::to_string(GetParam())); }
};

TEST_P(AShippedToy, IsABodyTheBattleCanDealAndPick) {
    eng::GameObject* toy = MakeToy();
    ASSERT_NE(toy, nullptr);
    EXPECT_EQ(toy->Name(), std::to_string(GetParam())) << "the name identifies the kind";
    const int sceneObj = eng::Layers::NameToLayer("SceneObj");
    EXPECT_EQ(toy->Layer(), sceneObj);

    const auto* body = toy->GetComponent<eng::Rigidbody>();
    ASSERT_NE(body, nullptr) << "the root carries the body";
    EXPECT_FLOAT_EQ(body->Mass(), 10);
    EXPECT_FLOAT_EQ(body->Drag(), 1);

    // A pick resolves the hit collider to its parent, and the battle re-layers only the root's
    // direct children: so solid colliders sit on direct children, and those are on SceneObj.
    int solids = 0;
    for (const eng::BoxCollider* c : toy->GetComponentsInChildren<eng::BoxCollider>(true)) {
        EXPECT_EQ(c->GetTransform()->Parent(), toy->GetTransform()) << c->Name() << " is not a direct child";
        EXPECT_EQ(c->GetGameObject()->Layer(), sceneObj) << c->Name();
        solids += c->IsTrigger() ? 0 : 1;
    }
    EXPECT_GE(solids, 1);
    EXPECT_FALSE(toy->GetComponentsInChildren<eng::MeshRenderer>(true).empty());

    // The battle scales each direct child by the row's size in place; children away from the
    // origin would drift apart from each other.
    for (int i = 0; i < toy->GetTransform()->ChildCount(); ++i) {
        const eng::Transform* child = toy->GetTransform()->GetChild(i);
        EXPECT_NEAR(child->LocalPosition().Length(), 0, 1e-4f) << child->GetGameObject()->Name();
        EXPECT_EQ(child->GetGameObject()->Layer(), sceneObj) << child->GetGameObject()->Name();
    }
}

TEST_P(AShippedToy, HasOneBaseSizeALeanMeshAndCollidersThatFitIt) {
    eng::GameObject* toy = MakeToy();
    ASSERT_NE(toy, nullptr);
    int triangles = 0;
    for (const eng::MeshRenderer* r : toy->GetComponentsInChildren<eng::MeshRenderer>(true)) {
        ASSERT_NE(r->GetMesh(), nullptr) << r->Name();
        triangles += r->GetMesh()->TriangleCount();
    }
    EXPECT_LE(triangles, kTriangleBudget);

    const Bounds drawn = DrawnBounds(*toy);
    EXPECT_GE(drawn.Largest(), 0.75f) << "the table's scale column alone should size a kind";
    EXPECT_LE(drawn.Largest(), 1.05f);
    EXPECT_NEAR(drawn.min.y + drawn.max.y, 0, 0.1f) << "centred on the root, so it turns about its middle";

    // Colliders hug the model: none sticks out, and together they span most of it on every axis,
    // so toys neither float on air nor sink into each other. (Round parts get boxes a little
    // smaller than themselves, so that a ball rests on the table instead of on a box corner.)
    const Bounds solid = ColliderBounds(*toy);
    const float axes[3][3] = {{solid.min.x, solid.max.x, drawn.Size().x},
                              {solid.min.y, solid.max.y, drawn.Size().y},
                              {solid.min.z, solid.max.z, drawn.Size().z}};
    const float drawnMin[3] = {drawn.min.x, drawn.min.y, drawn.min.z};
    const float drawnMax[3] = {drawn.max.x, drawn.max.y, drawn.max.z};
    for (int a = 0; a < 3; ++a) {
        EXPECT_GE(axes[a][0], drawnMin[a] - 0.03f) << "axis " << a;
        EXPECT_LE(axes[a][1], drawnMax[a] + 0.03f) << "axis " << a;
        EXPECT_GE(axes[a][1] - axes[a][0], 0.6f * axes[a][2]) << "axis " << a;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryToyOfTheTable, AShippedToy, ::testing::ValuesIn(ToyIds()),
                         [](const auto& info) { return std::to_string(info.param); });

// ---- distinctness ---------------------------------------------------------------------------------

struct Look {
    int id = 0;
    std::string outline;   // Coarse: the shapes and proportions of the parts that shape the outline.
    float hue = 0;         // Degrees, of the colour of the part with the most volume.
    bool neutral = false;  // White, grey or black: compared by brightness instead.
    float value = 0;
};

std::string Bucket(eng::Vec3 size) {
    float d[3] = {size.x, size.y, size.z};
    std::sort(d, d + 3);
    auto q = [&](float v) { return std::round(4 * v / std::max(d[2], 1e-6f)) / 4; };
    return fmt::format("{:.2f}/{:.2f}", q(d[0]), q(d[1]));
}

// The enclosed volume of a closed mesh in world space (a sum of signed tetrahedra), so that a thin
// ring around a toy does not count as its body.
float Volume(const eng::MeshRenderer& r) {
    const eng::Mesh& mesh = *r.GetMesh();
    const eng::Transform& t = *r.GetTransform();
    float sum = 0;
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const eng::Vec3 a = t.TransformPoint(mesh.vertices[mesh.indices[i]].position);
        const eng::Vec3 b = t.TransformPoint(mesh.vertices[mesh.indices[i + 1]].position);
        const eng::Vec3 c = t.TransformPoint(mesh.vertices[mesh.indices[i + 2]].position);
        sum += eng::Vec3::Dot(a, eng::Vec3::Cross(b, c)) / 6;
    }
    return std::abs(sum);
}

std::string ShapeOf(const eng::MeshRenderer& r) {
    const std::string& name = r.GetMesh()->name;
    return name.substr(0, name.find('('));
}

Look LookOf(const eng::GameObject& toy) {
    Look look;
    const float largest = DrawnBounds(toy).Largest();
    std::vector<std::string> parts;
    float biggest = -1;
    eng::Color color;
    for (const eng::MeshRenderer* r : toy.GetComponentsInChildren<eng::MeshRenderer>(true)) {
        if (ShapeOf(*r) == "quad") {
            continue;  // Flat decals (eyes, pips) never change an outline.
        }
        const Bounds b = MeshBounds(*r);
        if (b.Largest() >= 0.4f * largest) {
            parts.push_back(ShapeOf(*r) + ":" + Bucket(b.Size()));
        }
        const float volume = Volume(*r);
        if (volume > biggest) {
            biggest = volume;
            color = r->SharedMaterial()->MainColor();
        }
    }
    std::sort(parts.begin(), parts.end());
    for (const std::string& p : parts) {
        look.outline += p + " ";
    }
    const float hi = std::max({color.r, color.g, color.b});
    const float lo = std::min({color.r, color.g, color.b});
    look.value = hi;
    look.neutral = hi < 0.2f || (hi - lo) / hi < 0.25f;
    if (!look.neutral) {
        float h = 0;
        if (hi == color.r) {
            h = std::fmod((color.g - color.b) / (hi - lo), 6.0f);
        } else if (hi == color.g) {
            h = (color.b - color.r) / (hi - lo) + 2;
        } else {
            h = (color.r - color.g) / (hi - lo) + 4;
        }
        look.hue = std::fmod(60 * h + 360, 360);
    }
    return look;
}

// A kind must not pass for another at a glance: where two outlines match, the colours must not.
bool TellApart(const Look& a, const Look& b) {
    if (a.outline != b.outline) {
        return true;
    }
    if (a.neutral != b.neutral) {
        return true;
    }
    if (a.neutral) {
        return std::abs(a.value - b.value) >= 0.35f;
    }
    const float d = std::abs(a.hue - b.hue);
    return std::min(d, 360 - d) >= 30;
}

using ShippedToyLooks = ShippedResources;

TEST_F(ShippedToyLooks, NoTwoKindsShareOutlineAndColour) {
    std::vector<Look> looks;
    for (int id : ToyIds()) {
        eng::GameObject* toy = Make("items/" + std::to_string(id));
        ASSERT_NE(toy, nullptr) << id;
        looks.push_back(LookOf(*toy));
        looks.back().id = id;
    }
    ASSERT_GE(looks.size(), 50u);
    for (size_t i = 0; i < looks.size(); ++i) {
        for (size_t j = i + 1; j < looks.size(); ++j) {
            EXPECT_TRUE(TellApart(looks[i], looks[j]))
                << looks[i].id << " and " << looks[j].id << " share the outline '" << looks[i].outline
                << "' with hues " << looks[i].hue << " and " << looks[j].hue;
        }
    }
}

TEST(LookComparison, NeedsThirtyDegreesOfHueBetweenLikeOutlines) {
    const Look apple{1, "sphere:1.00/1.00 ", 2, false, 0.9f};
    Look orange = apple;
    orange.hue = 36;
    Look tomato = apple;
    tomato.hue = 355;  // Across 0 degrees: 7 apart.
    Look pear = apple;
    pear.outline = "sphere:0.75/1.00 ";
    pear.hue = 10;
    Look snowball = apple;
    snowball.neutral = true;
    EXPECT_TRUE(TellApart(apple, orange));
    EXPECT_FALSE(TellApart(apple, tomato));
    EXPECT_TRUE(TellApart(apple, pear));
    EXPECT_TRUE(TellApart(apple, snowball));
}

}  // namespace
}  // namespace game::resources_test
