// Tests for images drawn through a UI material: the template field (shared by identical fields,
// as mesh materials are), an image's own copy, and the draw list keeping each material's
// commands in batches of their own with the canvas scale the renderer needs for its lengths.
#include <memory>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/render/Material.h"
#include "engine/render/UiDrawList.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Template.h"
#include "tests/engine/ui/UiFixture.h"

namespace eng {
namespace {

const char* kMaskImage = R"({"color": "#000000B8",
  "material": {"shader": "UI/Mask", "vectors": {"_Point": [10, 20]}, "floats": {"_Radius": 100}}})";

class UiMaterial : public testui::UiFixture {
protected:
    // The screen is exactly twice 750 by 1334, which gives the canvas scale of 2 that the batch
    // test checks.
    UiMaterial() : UiFixture({.screenWidth = 1500, .screenHeight = 2668}) { RegisterEngineComponents(); }
    Image* Loaded(const char* name) {
        Image* img = Panel(name, {0, 0}, {200, 200});
        Result<void> ok = img->Load(nlohmann::json::parse(kMaskImage));
        // The message is evaluated only when the check fails, so error() is not read on a good
        // result.
        EXPECT_TRUE(ok.has_value()) << ok.error().message;
        return img;
    }
};

TEST_F(UiMaterial, ImagesFromTheSameFieldsShareOneMaterialUntilOneTakesItsOwn) {
    Image* a = Loaded("a");
    Image* b = Loaded("b");
    // Checked first, because two images without a material would also compare equal on the next
    // line.
    ASSERT_NE(a->SharedMaterial(), nullptr);
    EXPECT_EQ(a->SharedMaterial(), b->SharedMaterial());
    EXPECT_EQ(a->SharedMaterial()->Shader(), kUiMaskShader);
    EXPECT_FLOAT_EQ(a->SharedMaterial()->GetFloat("_Radius"), 100);

    // GetMaterial gives the image its own copy at the first call and returns that same copy later.
    // Writing through it is then private to this image, while a write to the shared material would
    // reach every image loaded from the same fields.
    Material* own = a->GetMaterial();
    EXPECT_EQ(a->GetMaterial(), own) << "copied once";
    own->SetVector("_Point", {300, 400, 0, 0});
    EXPECT_FLOAT_EQ(b->SharedMaterial()->GetVector("_Point").x, 10) << "the other image keeps the template's";
    EXPECT_EQ(own->Shader(), kUiMaskShader);
}

TEST_F(UiMaterial, AnImageWithoutOneDrawsThePlainLookAndGetsAPlainOwnMaterial) {
    Image* plain = Panel("plain", {0, 0}, {50, 50});
    EXPECT_EQ(plain->SharedMaterial(), nullptr);
    EXPECT_NE(plain->GetMaterial(), nullptr);
    EXPECT_NE(plain->GetMaterial()->Shader(), kUiMaskShader);
}

TEST_F(UiMaterial, ABadMaterialFieldFailsNamingIt) {
    Image* img = Panel("bad", {0, 0}, {50, 50});
    // The field names no shader and gives a number as text. Load must report this through its
    // Result, and the message has to name the field.
    Result<void> ok = img->Load(nlohmann::json::parse(R"({"material": {"floats": {"_Radius": "big"}}})"));
    ASSERT_FALSE(ok.has_value());
    EXPECT_NE(ok.error().message.find("material"), std::string::npos) << ok.error().message;
}

TEST_F(UiMaterial, TheMaskGetsBatchesOfItsOwnWithTheCanvasScale) {
    // The panels are drawn in the order they are made, so the mask falls between two plain ones.
    // Joining those two into one batch would put "over" beneath the mask, hence three batches and
    // not two.
    Panel("under", {0, 0}, {750, 1334});
    Image* mask = Loaded("mask");
    Panel("over", {0, 300}, {100, 100});
    UiDrawList list;
    UiSystem::Draw(list);
    ASSERT_EQ(list.Batches().size(), 3u) << "plain, mask, plain";
    EXPECT_EQ(list.Batches()[0].material, nullptr);
    EXPECT_EQ(list.Batches()[1].material, mask->SharedMaterial());
    EXPECT_FLOAT_EQ(list.Batches()[1].materialUnitPx, 2.0f) << "1500 px over a 750-unit canvas";
    EXPECT_EQ(list.Batches()[2].material, nullptr);
    list.Clear();
}

TEST(UiDrawListMaterials, CommandsInsideOnePushShareABatch) {
    UiDrawList list;
    auto mat = std::make_shared<Material>(kUiMaskShader);
    list.PushMaterial(mat, 1);
    list.Rect({.rect = {0, 0, 10, 10}});
    list.Rect({.rect = {20, 0, 10, 10}});
    list.PopMaterial();
    // Same material pointer, other scale: a batch is told apart by both, since one batch carries
    // one materialUnitPx.
    list.PushMaterial(mat, 1.5f);
    list.Rect({.rect = {0, 0, 10, 10}});
    list.PopMaterial();
    ASSERT_EQ(list.Batches().size(), 2u) << "the same material at another scale is another batch";
    // Two rects at six indices each, so both landed in the first batch.
    EXPECT_EQ(list.Batches()[0].indexCount, 12u);
    list.Clear();
}

}  // namespace
}  // namespace eng
