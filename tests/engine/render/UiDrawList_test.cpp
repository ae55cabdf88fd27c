// Tests for the UI draw list: which commands share a draw (batches), the alpha multiplier, fills,
// transforms, and the null renderer that headless runs use.
#include "engine/render/UiDrawList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"

namespace eng {
namespace {

// 2 x 2 pixels of four bytes each make the 16 bytes, all 255: opaque white.
std::shared_ptr<const Texture> Solid(const char* name) {
    return Texture::FromPixels(name, 2, 2, std::vector<uint8_t>(16, 255));
}

// Alpha is the top byte of the packed colour: 0x40FFFFFF gives 64 / 255, about 0.25.
float Alpha(uint32_t rgba) {
    return float(rgba >> 24) / 255.0f;
}

TEST(UiDrawListBatches, ShapesTextAndOneTextureShareADrawUntilTheTextureOrClipChanges) {
    UiDrawList list;
    auto coin = Solid("coin");
    auto star = Solid("star");
    list.Rect({.rect = {0, 0, 100, 50}, .radius = 10});
    list.Image({.rect = {0, 0, 32, 32}, .texture = coin});
    list.Text("金币", {0, 0, 100, 40}, {});
    list.Image({.rect = {40, 0, 32, 32}, .texture = coin});
    ASSERT_EQ(list.Batches().size(), 1u);
    // The batch began with an untextured shape and took on the coin's texture when the first image
    // arrived. Text did not end it.
    EXPECT_EQ(list.Batches()[0].textureSerial, coin->serial);

    list.Image({.rect = {80, 0, 32, 32}, .texture = star});
    list.PushClip({0, 0, 50, 50});
    // This shape has no texture and could have joined the star's batch, so it is the clip that
    // starts the third one.
    list.Rect({.rect = {0, 0, 10, 10}});
    list.PopClip();
    ASSERT_EQ(list.Batches().size(), 3u);
    EXPECT_EQ(list.Batches()[1].textureSerial, star->serial);
    EXPECT_TRUE(list.Batches()[2].clipped);
    uint32_t total = 0;
    for (const UiBatch& b : list.Batches()) {
        // The batches must cover the index buffer in order, without gaps or overlaps.
        EXPECT_EQ(b.firstIndex, total);
        total += b.indexCount;
    }
    EXPECT_EQ(total, list.Indices().size());
}

TEST(UiDrawListState, AlphaMultipliesAndShadowsGoUnderTheirShape) {
    UiDrawList list;
    list.PushAlpha(0.5f);
    list.PushAlpha(0.5f);
    // The nested alphas multiply to 0.25. The shadow's alpha of 1 becomes 0.25 and the shape's 0.8
    // becomes 0.2. Vertices 0 to 3 are the shadow, 4 to 7 the shape.
    list.Rect({.rect = {0, 0, 10, 10},
               .top = {1, 1, 1, 0.8f},
               .bottom = {1, 1, 1, 0.8f},
               .shadow = {{0, -8}, 16, {0, 0, 0, 1}}});
    list.PopAlpha();
    list.PopAlpha();
    ASSERT_EQ(list.Vertices().size(), 8u);  // Shadow quad, then the shape.
    EXPECT_NEAR(Alpha(list.Vertices()[0].color), 0.25f, 0.01f);
    EXPECT_FLOAT_EQ(list.Vertices()[0].softness, 16);
    EXPECT_NEAR(Alpha(list.Vertices()[4].color), 0.2f, 0.01f);
    list.PushAlpha(0);
    list.Rect({.rect = {0, 0, 10, 10}});
    list.PopAlpha();
    EXPECT_EQ(list.Vertices().size(), 8u);  // Invisible commands add nothing.
}

TEST(UiDrawListImage, HorizontalFillCutsTheQuadAndItsTextureTogether) {
    UiDrawList list;
    list.Image({.rect = {0, 0, 200, 20},
                .texture = Solid("bar"),
                .fill = FillMethod::Horizontal,
                .fillAmount = 0.25f});
    ASSERT_EQ(list.Vertices().size(), 4u);
    float maxX = 0, maxU = 0;
    for (const UiVertex& v : list.Vertices()) {
        maxX = std::max(maxX, v.x);
        maxU = std::max(maxU, v.u);
    }
    // A quarter of 200 is 50, and the texture stops at u = 0.25. Cutting only the quad would
    // squeeze the whole picture into the visible part.
    EXPECT_FLOAT_EQ(maxX, 50);
    EXPECT_FLOAT_EQ(maxU, 0.25f);
    list.Image({.rect = {0, 0, 50, 50}, .fill = FillMethod::Radial360, .fillAmount = 0.5f});
    EXPECT_FLOAT_EQ(list.Vertices().back().fillAmount, 0.5f);  // Radial fills are cut per pixel.
}

TEST(UiDrawListTransform, RotatesAboutThePivotAndKeepsShapeCoordinates) {
    UiDrawList list;
    list.PushTransform(UiTransform::Rotation(90, {100, 100}));
    list.Rect({.rect = {100, 100, 40, 20}});
    list.PopTransform();
    // The padded bottom-right corner (141, 99) is (41, -1) from the pivot; a quarter turn
    // anticlockwise takes it to (1, 41).
    const UiVertex& v = list.Vertices()[1];
    // The pivot is added back to the turned offset: (100 + 1, 100 + 41) = (101, 141).
    EXPECT_NEAR(v.x, 101, 1e-3f);
    EXPECT_NEAR(v.y, 141, 1e-3f);
    // Local x is measured from the shape's centre: half of 40 plus 1 of padding.
    EXPECT_FLOAT_EQ(v.localX, 21);  // Unrotated: the shader still sees a 40 x 20 box.
}

TEST(NullRenderer, ClearsTheUiEachFrameAndHasNoPixels) {
    std::unique_ptr<Renderer> r = CreateNullRenderer();
    // Creating a renderer also makes it the current one.
    EXPECT_EQ(Renderer::Current(), r.get());
    r->Ui().Rect({.rect = {0, 0, 10, 10}});
    r->RenderFrame();
    // The list is emptied by RenderFrame, so the UI has to be added again for each frame.
    EXPECT_TRUE(r->Ui().Empty());
    EXPECT_EQ(r->LastFrameStats().drawCalls, 0);
    Result<CapturedImage> pixels = r->ReadPixels();
    ASSERT_FALSE(pixels.has_value());
    EXPECT_THAT(pixels.error().message, ::testing::HasSubstr("null renderer"));
}

}  // namespace
}  // namespace eng
