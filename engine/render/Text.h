// Text: measuring, wrapping and laying out strings in the UI font (WenQuanYi Micro Hei; Chinese and
// Latin), with rich-text <color='#RRGGBB'>...</color> runs. Layout works headless (no window is
// needed to measure), and produces glyph quads in screen pixels (origin bottom-left) over a glyph
// atlas the renderer uploads. Glyphs are rasterised once per size and style and cached, so laying
// out the same strings every frame is cheap. Game thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vec.h"

namespace eng {

struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;  // Pixels, origin bottom-left.
};

enum class TextAlign {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

struct TextStyle {
    float size = 30;  // Pixel height of the em square.
    Color color = Color::White();
    TextAlign align = TextAlign::MiddleCenter;
    bool bold = false;
    bool richText = true;    // Reads <color=...> tags; false shows them as typed.
    bool wrap = false;       // Wraps at the box width (between words, or between CJK characters).
    float lineSpacing = 1;   // Multiplies the font's line height.
    float outlineWidth = 0;  // Pixels; 0: none.
    Color outlineColor = Color::Black();
    Vec2 shadowOffset{2, -2};  // Pixels (y up); used when shadowColor.a > 0.
    Color shadowColor = Color::Clear();
};

struct PlacedGlyph {
    UiRect rect;           // Screen pixels.
    float u0, v0, u1, v1;  // Glyph atlas coordinates, v0 at the glyph's top.
    Color color;
};

struct TextLayoutResult {
    Vec2 size;  // Of the text block, pixels.
    int lineCount = 0;
    std::vector<PlacedGlyph> glyphs;  // Shadows, then outlines, then fills: draw in order.
};

struct TextRun {
    std::string text;
    Color color;
};

class TextLayout {
public:
    // Size of the text, unwrapped or wrapped at maxWidth (> 0).
    static Vec2 Measure(std::string_view text, const TextStyle& style, float maxWidth = 0);
    // Width of the longest line without wrapping: what a Text's preferred width is.
    static float PreferredWidth(std::string_view text, const TextStyle& style);
    static float LineHeight(const TextStyle& style);  // Baseline to baseline, pixels.

    // Places the glyphs inside box by style.align (wrapping at box.width when style.wrap).
    // Text overflowing the box is placed all the same. Valid until the next Layout.
    static TextLayoutResult Layout(std::string_view text, const TextStyle& style, UiRect box);

    // Splits rich text into coloured runs; unknown or unbalanced tags stay as literal text.
    static std::vector<TextRun> ParseRichText(std::string_view text, Color baseColor);
    // The text with its colour tags removed.
    static std::string StripRichText(std::string_view text);

    // True when the UI font was found and opened. Without it text measures by a fixed estimate and
    // draws nothing (a warning is logged once). The font is the `fontFile` setting, else the first
    // of the usual system places of WenQuanYi Micro Hei.
    static bool HasFont();
};

}  // namespace eng
