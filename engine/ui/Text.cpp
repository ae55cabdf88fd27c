// Text labels.
#include "engine/ui/Text.h"

#include "engine/core/GameObject.h"
#include "engine/resources/detail/TemplateFields.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/detail/Walk.h"

namespace eng {

// Turns a label's fields into a TextStyle for the renderer's text layout, which does the measuring
// and drawing. Style is the shared step: the measuring methods call it with scale 1 to stay in
// canvas units, while Draw passes the canvas scale to get pixels and then tints the colours.
// Lengths are multiplied by the scale, so font size 30 at 1.5 becomes 45, but lineSpacing is
// passed through unscaled.
TextStyle Text::Style(float scale) const {
    return {.size = fontSize * scale,
            .color = color,
            .align = alignment,
            .bold = bold,
            .richText = richText,
            .wrap = wrap,
            .lineSpacing = lineSpacing,
            .outlineWidth = outlineWidth * scale,
            .outlineColor = outlineColor,
            .shadowOffset = shadowOffset * scale,
            .shadowColor = shadowColor};
}

float Text::PreferredWidth() const {
    return TextLayout::PreferredWidth(text, Style(1));
}

float Text::PreferredHeight() const {
    // Wrapping needs the laid-out width, which is resolved from the parent chain at each call;
    // without wrapping, 0 is passed as the width.
    float width = wrap ? uidetail::ResolveGeom(*GetGameObject()).rect.width : 0;
    return TextLayout::Measure(text, Style(1), width).y;
}

void Text::Draw(UiDrawList& list, const UiPaint& paint) const {
    if (text.empty()) {
        return;
    }
    TextStyle style = Style(paint.scale);
    style.color = paint.Tint(style.color);
    style.outlineColor =
        paint.Tint({outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * color.a});
    style.shadowColor = paint.Tint({shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a * color.a});
    list.Text(text, paint.rect, style);
}

Result<void> Text::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "Text");
    ReadGraphicFields(f);
    f.Read("text", text);
    f.Read("fontSize", fontSize);
    // Starts from the current value, so a read that writes nothing leaves the alignment as it was.
    int align = static_cast<int>(alignment);
    f.ReadEnum("alignment", align,
               {"UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter", "MiddleRight",
                "LowerLeft", "LowerCenter", "LowerRight"});
    // The index is cast straight to TextAlign, so the names above must stay in the enum's order.
    alignment = static_cast<TextAlign>(align);
    f.Read("bold", bold);
    f.Read("richText", richText);
    f.Read("wrap", wrap);
    f.Read("lineSpacing", lineSpacing);
    if (const nlohmann::json* j = f.Find("outline")) {
        detail::TemplateFields o(*j, "Text: outline");
        o.Read("width", outlineWidth);
        o.Read("color", outlineColor);
        // A bad nested object ends the load here, ahead of the fontSize check and of whatever f
        // has to report.
        if (Result<void> read = o.Finish(); !read) {
            return read;
        }
    }
    if (const nlohmann::json* j = f.Find("shadow")) {
        detail::TemplateFields o(*j, "Text: shadow");
        // Set before the colour is read, so a shadow given without a colour shows as black at 0.35
        // and not as the clear default.
        shadowColor = {0, 0, 0, 0.35f};
        o.Read("offset", shadowOffset);
        o.Read("color", shadowColor);
        if (Result<void> read = o.Finish(); !read) {
            return read;
        }
    }
    if (f.Ok() && !(fontSize > 0)) {
        f.Error("fontSize", fmt::format("{}; expected > 0", fontSize));
    }
    return f.Finish();
}

}  // namespace eng
