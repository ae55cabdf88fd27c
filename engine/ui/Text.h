// Text: a label laid out in its RectTransform by the renderer's text layout (engine/render/Text.h):
// Chinese and Latin, rich-text <color='#RRGGBB'> runs, alignment, wrapping, outline and shadow.
// Sizes are canvas units. Preferred sizes measure the string headless, for layouts that follow
// a text's width ("+10" placed just right of a counter).
#pragma once

#include <string>

#include "engine/render/Text.h"
#include "engine/ui/Graphic.h"

namespace eng {

class Text final : public Graphic {
public:
    std::string text;
    float fontSize = 30;  // Canvas units: title 44, body 30, button 36, HUD 40, small print 24.
    TextAlign alignment = TextAlign::MiddleCenter;
    bool bold = false;
    bool richText = true;
    bool wrap = false;  // Wraps at the rect's width.
    float lineSpacing = 1;
    float outlineWidth = 0;  // Canvas units; 0: none.
    Color outlineColor = Color::Black();
    Vec2 shadowOffset{2, -2};
    Color shadowColor = Color::Clear();

    Text() { raycastTarget = false; }  // Labels let taps through to their button or panel.

    // Width of the longest line unwrapped, canvas units; tags not counted.
    float PreferredWidth() const;
    // Height of the text, wrapped at the rect's width when wrap is on; canvas units.
    float PreferredHeight() const;
    TextStyle Style(float scale) const;  // The style drawn at that canvas scale.
    void Draw(UiDrawList& list, const UiPaint& paint) const override;

    // Fields: text, color, fontSize, alignment (UpperLeft ... LowerRight), bold, richText, wrap,
    // lineSpacing, outline {width, color}, shadow {offset, color}, raycastTarget.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;
};

}  // namespace eng
