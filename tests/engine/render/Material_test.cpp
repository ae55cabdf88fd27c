// Tests for Material values and their template form, and MeshRenderer's shared versus own material.
#include "engine/render/Material.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"

namespace eng {
namespace {

TEST(Material, NamedValuesReadBackAndUnsetOnesHaveDefaults) {
    Material m("My/ToonRim");
    // Read before the three sets and compared with "greater than", so the test asks only that
    // setting values raises the version, not by how much.
    uint64_t before = m.Version();
    m.SetFloat("_Outline", 0.05f);
    m.SetVector("_Point", {100, 200, 0, 0});
    m.SetColor("_Color", {1, 0, 0, 1});
    EXPECT_GT(m.Version(), before);
    EXPECT_FLOAT_EQ(m.GetFloat("_Outline"), 0.05f);
    EXPECT_EQ(m.GetVector("_Point"), (Vec4{100, 200, 0, 0}));
    // MainColor reads the value stored under "_Color".
    EXPECT_EQ(m.MainColor(), (Color{1, 0, 0, 1}));
    EXPECT_FLOAT_EQ(m.GetFloat("_SaoGuang"), 0.0f);
    // An unset float reads as 0, so only HasFloat tells it from a stored 0. Asking after GetFloat
    // also shows that reading does not create the entry.
    EXPECT_FALSE(m.HasFloat("_SaoGuang"));
    EXPECT_EQ(m.GetColor("_RimColor"), Color::White());
}

TEST(MaterialFromJson, ReadsShaderAndValues) {
    auto m = Material::FromJson(nlohmann::json::parse(R"({"shader": "My/ToonRim", "color": "#FF8000",
        "floats": {"_Outline": 0.05, "_SaoGuang": 0.2}, "vectors": {"_Point": [1, 2]},
        "colors": {"_RimColor": [1, 1, 1, 0.5]}})"));
    ASSERT_TRUE(m.has_value()) << m.error().message;
    EXPECT_EQ((*m)->Shader(), "My/ToonRim");
    EXPECT_EQ((*m)->MainColor(), *Color::FromHex("#FF8000"));
    EXPECT_FLOAT_EQ((*m)->GetFloat("_SaoGuang"), 0.2f);
    // A vector given with fewer than four numbers is filled up with zeros: [1, 2] becomes (1, 2,
    // 0, 0).
    EXPECT_EQ((*m)->GetVector("_Point"), (Vec4{1, 2, 0, 0}));
    EXPECT_FLOAT_EQ((*m)->GetColor("_RimColor").a, 0.5f);
}

TEST(MaterialFromJson, NamesTheBadMember) {
    // For a bad value the message must contain the member's key, and for a texture that cannot be
    // found, the path.
    for (auto [text, names] : {std::pair{R"({"floats": {"_Outline": "wide"}})", "_Outline"},
                               std::pair{R"({"color": "#GG0000"})", "color"},
                               std::pair{R"({"texture": "no/such/image"})", "no/such/image"}}) {
        auto m = Material::FromJson(nlohmann::json::parse(text));
        ASSERT_FALSE(m.has_value()) << text;
        EXPECT_THAT(m.error().message, ::testing::HasSubstr(names));
    }
}

class MeshRendererTest : public ::testing::Test {
protected:
    // Uses EXPECT because the fatal ASSERT macros work only in functions that return void. After a
    // failed load the test therefore goes on with the returned renderer.
    MeshRenderer* Make(const char* fields) {
        MeshRenderer* r = GameObject::Create("toy")->AddComponent<MeshRenderer>();
        Result<void> loaded = r->Load(nlohmann::json::parse(fields));
        EXPECT_TRUE(loaded.has_value()) << loaded.error().message;
        return r;
    }
    Headless app;
};

TEST_F(MeshRendererTest, SameFieldsShareAMaterialUntilOneAsksForItsOwn) {
    const char* fields = R"({"mesh": "sphere", "material": {"shader": "Standard", "color": "#00FF00"}})";
    MeshRenderer* a = Make(fields);
    MeshRenderer* b = Make(fields);
    EXPECT_EQ(a->GetMesh(), Meshes::Sphere());
    // The two renderers parsed the text separately, so equal pointers mean that materials are
    // shared by content. This has to be checked before GetMaterial, which gives the first renderer
    // its own copy.
    ASSERT_EQ(a->SharedMaterial(), b->SharedMaterial());

    Material* own = a->GetMaterial();
    own->SetFloat("_SaoGuang", 0.2f);
    EXPECT_TRUE(a->HasOwnMaterial());
    EXPECT_EQ(a->GetMaterial(), own);  // One copy, not one per call.
    // The write went to the copy. Had it reached the shared material, each renderer with the same
    // fields would have changed.
    EXPECT_FALSE(b->SharedMaterial()->HasFloat("_SaoGuang"));
    // The copy starts from the shared values, so the green from the template is still there.
    EXPECT_EQ(own->MainColor(), b->SharedMaterial()->MainColor());
}

TEST_F(MeshRendererTest, ReadsShapeParametersAndRefusesUnknownShapes) {
    MeshRenderer* r = Make(R"({"mesh": {"shape": "sphere", "segments": 8, "rings": 6}, "color": "#112233"})");
    // Compares pointers, which works because a mesh asked for again with the same parameters is
    // the same object.
    EXPECT_EQ(r->GetMesh(), Meshes::Sphere(8, 6));
    EXPECT_EQ(r->SharedMaterial()->MainColor(), *Color::FromHex("#112233"));

    // Does not go through Make, which would report the expected failure as a test failure.
    MeshRenderer* bad = GameObject::Create("x")->AddComponent<MeshRenderer>();
    Result<void> loaded = bad->Load(nlohmann::json::parse(R"({"mesh": "teapot"})"));
    ASSERT_FALSE(loaded.has_value());
    EXPECT_THAT(loaded.error().message, ::testing::HasSubstr("teapot"));
    EXPECT_NE(bad->SharedMaterial(), nullptr);  // Never null, even unloaded.
}

}  // namespace
}  // namespace eng
