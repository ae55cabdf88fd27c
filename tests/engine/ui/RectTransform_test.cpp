// Tests for RectTransform layout (anchors, pivots, offsets) and canvas scaling on phone screens.
#include "engine/ui/RectTransform.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/engine/ui/UiFixture.h"

namespace eng {
namespace {

// One row of the layout table, in coordinates with y pointing up. The size is the anchor span
// times the parent's size, plus sizeDelta, and the pivot lands at the anchor point plus
// anchoredPosition. For the insets row the width is 750 - 72 = 678 and x is 375 - 339 = 36. For
// the top-left row the pivot is at y = 1334 - 30 = 1304, so the bottom edge is at 1204.
struct LayoutCase {
    const char* name;
    Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    UiRect expected;  // In a 750 x 1334 parent at the origin.
};
// clang-format off
const LayoutCase kLayoutCases[] = {
    {"CentredPointAnchorCentresTheRect", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {325, 642, 100, 50}},
    {"AnchoredPositionMovesThePivot", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {10, -20}, {100, 50}, {335, 622, 100, 50}},
    {"TopLeftAnchorWithTopLeftPivot", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100}, {20, 1204, 200, 100}},
    {"BottomRightPivotHangsLeftAndUp", {1, 0}, {1, 0}, {1, 0}, {-10, 10}, {80, 40}, {660, 10, 80, 40}},
    {"StretchWithNegativeSizeInsets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-72, -72}, {36, 36, 678, 1262}},
    {"TopBandStretchesAcross", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 120}, {0, 1214, 750, 120}},
};
// clang-format on

class RectTransformLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(RectTransformLayout, PlacesTheRectInItsParent) {
    const LayoutCase& c = GetParam();
    // The rect has no GameObject or canvas. LayoutIn works from its own fields and the parent rect
    // passed in, so the cases need no frame loop.
    RectTransform rt;
    rt.anchorMin = c.anchorMin;
    rt.anchorMax = c.anchorMax;
    rt.pivot = c.pivot;
    rt.anchoredPosition = c.anchoredPosition;
    rt.sizeDelta = c.sizeDelta;
    UiRect r = rt.LayoutIn({0, 0, 750, 1334});
    EXPECT_FLOAT_EQ(r.x, c.expected.x);
    EXPECT_FLOAT_EQ(r.y, c.expected.y);
    EXPECT_FLOAT_EQ(r.width, c.expected.width);
    EXPECT_FLOAT_EQ(r.height, c.expected.height);
}
INSTANTIATE_TEST_SUITE_P(Anchors, RectTransformLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RectTransformOffsets, SettingOneEdgeKeepsTheOther) {
    RectTransform rt;
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.SetOffsetMin({10, 20});
    // Setting the upper offsets must not disturb the lower ones set just before, which is why both
    // pairs are read back only after the second call. Negative values move the right and top edges
    // inwards.
    rt.SetOffsetMax({-30, -40});
    EXPECT_EQ(rt.OffsetMin(), (Vec2{10, 20}));
    EXPECT_EQ(rt.OffsetMax(), (Vec2{-30, -40}));
    UiRect r = rt.LayoutIn({0, 0, 750, 1334});
    EXPECT_FLOAT_EQ(r.x, 10);
    EXPECT_FLOAT_EQ(r.width, 750 - 10 - 30);
    EXPECT_FLOAT_EQ(r.y + r.height, 1334 - 40);
}

class NestedLayout : public testui::UiFixture {};

TEST_F(NestedLayout, ChildrenLayOutInTheirParentAndScaleAboutItsPivot) {
    // On the 750 x 1334 canvas the panel's centre is at (375, 767), so it covers x from 75 to 675
    // and y from 567 to 967.
    RectTransform* panel = Node("panel", nullptr, {0, 100}, {600, 400});
    RectTransform* header = Node("header", panel->GetTransform(), {0, 0}, {0, 80}, {0, 1}, {1, 1});
    // With the pivot on its top edge, position 0 puts the header flush with the panel's top, at
    // 967. Its width delta of 0 makes it as wide as the panel.
    header->pivot = {0.5f, 1};
    UiRect r = header->CanvasRect();
    EXPECT_FLOAT_EQ(r.x, 75);
    EXPECT_FLOAT_EQ(r.width, 600);
    EXPECT_FLOAT_EQ(r.y + r.height, 667 + 100 + 200);
    // Scaling the panel to a half about its centre halves the header on screen, not in layout.
    panel->GetTransform()->SetLocalScale({0.5f, 0.5f, 1});
    Vec2 c[4];
    header->GetWorldCorners(c);
    // Corner 0 is the bottom left, 1 the top left and 2 the top right. The header's top was 200
    // above the panel's centre at 767 and is 100 above it at half scale, so it is drawn at 867.
    EXPECT_FLOAT_EQ(c[2].x - c[0].x, 300);
    EXPECT_FLOAT_EQ(c[1].y, 767 + 100);  // The panel's top edge, pulled halfway to its centre.
    EXPECT_FLOAT_EQ(header->CanvasRect().width, 600);
}

// One screen with the scale it should get. A match of 0 takes the width ratio, 1080 / 750 = 1.44,
// so a height of 2340 gives 2340 / 1.44 = 1625 canvas units. A match of 1 takes the height ratio,
// 2340 / 1334 or about 1.754, so the width becomes about 616 units. The canvas size times the
// scale gives back the screen size.
struct ScreenCase {
    const char* name;
    int width, height;
    float match;
    float scale;
    Vec2 canvasSize;
};
// clang-format off
const ScreenCase kScreens[] = {
    {"Reference9x16IsOneToOne", 750, 1334, 0, 1.0f, {750, 1334}},
    {"FullHd9x16MatchesWidth", 1080, 1920, 0, 1.44f, {750, 1333.33f}},
    {"Tall9x19p5GainsHeight", 1080, 2340, 0, 1.44f, {750, 1625}},
    {"Tall9x19p5MatchingHeightGainsWidth", 1080, 2340, 1, 2340.0f / 1334, {1080 / (2340.0f / 1334), 1334}},
};
// clang-format on

class CanvasOnScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(CanvasOnScreen, ScalesTheReferenceResolution) {
    const ScreenCase& c = GetParam();
    // Each case starts its own frame loop because the screen size is passed in at the start. It
    // must exist before the canvas is created.
    Headless app({.screenWidth = c.width, .screenHeight = c.height});
    Canvas* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    canvas->matchWidthOrHeight = c.match;
    EXPECT_NEAR(canvas->ScaleFactor(), c.scale, 1e-4f);
    EXPECT_NEAR(canvas->Size().x, c.canvasSize.x, 0.01f);
    EXPECT_NEAR(canvas->Size().y, c.canvasSize.y, 0.01f);
    // A bottom-centre button stays at the bottom centre of the screen, at the scaled size.
    auto* rt = GameObject::Create("button", canvas->GetTransform())->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.5f, 0};
    // A pivot on the bottom edge makes anchoredPosition.y the gap below the button. At scale 1.44
    // that gap is 60 * 1.44 = 86.4 pixels, the width is 432 and the centre stays at 540 on a
    // screen 1080 wide.
    rt->pivot = {0.5f, 0};
    rt->anchoredPosition = {0, 60};
    rt->sizeDelta = {300, 100};
    Vec2 corners[4];
    rt->GetWorldCorners(corners);
    EXPECT_NEAR(corners[0].y, 60 * c.scale, 0.01f);
    EXPECT_NEAR(corners[2].x - corners[0].x, 300 * c.scale, 0.01f);
    EXPECT_NEAR((corners[0].x + corners[2].x) / 2, c.width / 2.0f, 0.01f);
}
INSTANTIATE_TEST_SUITE_P(Phones, CanvasOnScreen, ::testing::ValuesIn(kScreens),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eng
