// Tests for text layout without a window: measuring, preferred width, wrapping of Chinese and Latin
// text, alignment, rich-text colour runs, and the outline and shadow layers.
#include "engine/render/Text.h"

#include <algorithm>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace eng {
namespace {

const Color kRed = *Color::FromHex("#FF0000");
const Color kGold = *Color::FromHex("#FFC629");

class TextLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a missing font gives this
        // one message and not a row of wrong widths.
        ASSERT_TRUE(TextLayout::HasFont()) << "the UI font (fonts-wqy-microhei) is missing";
    }
    TextStyle style_{.size = 30};
};

TEST_F(TextLayoutTest, MeasuresChineseWiderThanDigitsAndLinesByLineHeight) {
    Vec2 cjk = TextLayout::Measure("加载中", style_);
    Vec2 digits = TextLayout::Measure("999", style_);
    // Three glyphs of 30 pixels make 90. The slack leaves room for the font's own advances.
    EXPECT_NEAR(cjk.x, 90, 6);  // CJK glyphs are one em wide.
    EXPECT_GT(cjk.x, digits.x * 1.5f);
    EXPECT_FLOAT_EQ(cjk.y, TextLayout::LineHeight(style_));
    // Two line breaks make three lines, and the height counts whole lines, not the ink in them.
    EXPECT_FLOAT_EQ(TextLayout::Measure("a\nb\nc", style_).y, 3 * TextLayout::LineHeight(style_));
    TextStyle big = style_;
    big.size = 60;
    EXPECT_NEAR(TextLayout::Measure("加载中", big).x, 2 * cjk.x, 4);
}

TEST_F(TextLayoutTest, PreferredWidthIsTheLongestLineAndIgnoresColourTags) {
    // The longest line is in the middle, so taking the first or the last line would fail.
    EXPECT_FLOAT_EQ(TextLayout::PreferredWidth("ab\nabcdef\nabc", style_),
                    TextLayout::PreferredWidth("abcdef", style_));
    EXPECT_FLOAT_EQ(TextLayout::PreferredWidth("得分<color='#FF0000'>99</color>", style_),
                    TextLayout::PreferredWidth("得分99", style_));
    TextStyle plain = style_;
    plain.richText = false;
    // With rich text off the tag is ordinary text and adds its own width.
    EXPECT_GT(TextLayout::PreferredWidth("<color='#FF0000'>99</color>", plain),
              TextLayout::PreferredWidth("99", plain));
}

struct WrapCase {
    const char* name;
    const char* text;
    float width;
    int minLines;
};
// The line counts are lower bounds because exact breaks depend on the font. The first text has 17
// characters of about 30 pixels, some 510 in all, and 200 holds six per line, so three lines are
// needed.
const WrapCase kWraps[] = {
    {"ChineseBreaksBetweenCharacters", "每天登录都可以领取丰厚的金币奖励哦", 200, 3},
    {"LatinBreaksBetweenWords", "tap three toys of a kind to merge them", 200, 2},
    {"MixedTextBreaksAtBoth", "合成3个相同的toy即可得到gold金币", 180, 2},
};

class TextWrapping : public ::testing::TestWithParam<WrapCase> {};

TEST_P(TextWrapping, KeepsEveryLineInsideTheWidth) {
    // Repeated here because this suite does not derive from TextLayoutTest and so does not run its
    // SetUp.
    ASSERT_TRUE(TextLayout::HasFont());
    TextStyle style{.size = 30, .align = TextAlign::UpperLeft, .wrap = true};
    const WrapCase& c = GetParam();
    // The box starts at the origin, so glyph positions can be compared directly with 0 and the
    // width.
    TextLayoutResult laid = TextLayout::Layout(c.text, style, {0, 0, c.width, 1000});
    EXPECT_GE(laid.lineCount, c.minLines);
    EXPECT_LE(laid.size.x, c.width);
    for (const PlacedGlyph& g : laid.glyphs) {
        // A glyph's ink may reach slightly past its advance, hence two pixels of slack on either
        // side.
        EXPECT_GE(g.rect.x, -2);
        EXPECT_LE(g.rect.x + g.rect.width, c.width + 2);
    }
    // Measure and Layout must break the same text in the same places, or a box sized by one would
    // not fit the other.
    EXPECT_EQ(TextLayout::Measure(c.text, style, c.width).y, laid.size.y);
}
INSTANTIATE_TEST_SUITE_P(Texts, TextWrapping, ::testing::ValuesIn(kWraps),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextLayoutTest, LatinWordsAreNotSplit) {
    TextStyle style{.size = 30, .wrap = true};
    // Measured with the font in use, so the limit of one word plus 5 pixels holds for its real
    // widths.
    float word = TextLayout::PreferredWidth("merge", style);
    // Room for one word per line: each line is one whole word.
    Vec2 size = TextLayout::Measure("merge merge merge", style, word + 5);
    // The space at which a line breaks does not count towards the line's width.
    EXPECT_FLOAT_EQ(size.x, word);
    EXPECT_FLOAT_EQ(size.y, 3 * TextLayout::LineHeight(style));
}

TEST_F(TextLayoutTest, MiddleCenterCentresTheInkInTheBox) {
    UiRect box{100, 200, 400, 100};
    TextLayoutResult laid = TextLayout::Layout("加载中99%", {.size = 40}, box);
    ASSERT_EQ(laid.glyphs.size(), 6u);
    // The extremes start inside out so that the first glyph replaces all four.
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const PlacedGlyph& g : laid.glyphs) {
        x0 = std::min(x0, g.rect.x);
        x1 = std::max(x1, g.rect.x + g.rect.width);
        y0 = std::min(y0, g.rect.y);
        y1 = std::max(y1, g.rect.y + g.rect.height);
        EXPECT_LT(g.u0, g.u1);
        EXPECT_LT(g.v0, g.v1);
    }
    // The box's centre is (100 + 400 / 2, 200 + 100 / 2) = (300, 250). The vertical slack is
    // larger because ink need not sit in the middle of its line.
    EXPECT_NEAR((x0 + x1) / 2, 300, 4);
    EXPECT_NEAR((y0 + y1) / 2, 250, 6);
}

TEST_F(TextLayoutTest, RichTextColoursItsRunsAndOutlinesAndShadowsComeFirst) {
    std::vector<TextRun> runs =
        TextLayout::ParseRichText("得到<color='#FF0000'>99</color>金币", Color::White());
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, "99");
    EXPECT_EQ(runs[1].color, kRed);
    // After the closing tag the text returns to the base colour passed in.
    EXPECT_EQ(runs[2].color, Color::White());
    // A bad colour leaves its tag, and then its closing tag, as typed.
    EXPECT_EQ(TextLayout::StripRichText("<color=#FF0000>a</color><color='#zz'>b</color>"),
              "a<color='#zz'>b</color>");

    TextStyle style{.size = 30, .outlineWidth = 3, .outlineColor = kGold, .shadowColor = {0, 0, 0, 0.5f}};
    // Glyphs are listed layer by layer in drawing order: 0 and 1 are shadows, 2 and 3 outlines, 4
    // and 5 fills. Glyphs 2 and 4 are thus the same character in two layers.
    TextLayoutResult laid = TextLayout::Layout("金<color='#FF0000'>9</color>", style, {0, 0, 200, 50});
    ASSERT_EQ(laid.glyphs.size(), 6u);              // Two glyphs in three layers.
    EXPECT_FLOAT_EQ(laid.glyphs[0].color.a, 0.5f);  // Shadows.
    EXPECT_EQ(laid.glyphs[2].color, kGold);         // Outlines.
    EXPECT_EQ(laid.glyphs[5].color, kRed);          // Fills, in their run's colour.
    // The outline glyph is the fill glyph grown by the outline on every side.
    EXPECT_NEAR(laid.glyphs[2].rect.width, laid.glyphs[4].rect.width + 6, 2);
    EXPECT_NEAR(laid.glyphs[2].rect.x, laid.glyphs[4].rect.x - 3, 1.5f);
}

}  // namespace
}  // namespace eng
