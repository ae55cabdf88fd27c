// Images and raw images.
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/resources/detail/TemplateFields.h"

namespace eng {

// Draws images and raw images into the UI draw list and reads their settings from template fields.
// Load fills the public members, which code may also change later; Draw reads them afresh each
// time, turns canvas units into pixels with the paint's scale and passes colours through Tint. An
// Image draws either as a textured or filled quad or as a plain shape, optionally between a
// material push and pop, and that material is shared until GetMaterial makes a private copy.
Color UiPaint::Tint(Color c) const {
    if (!desaturate) {
        return c;
    }
    float luma = 0.299f * c.r + 0.587f * c.g + 0.114f * c.b;
    // Moves each channel halfway to the grey of equal brightness and keeps alpha. Pure red (1, 0,
    // 0) has luma 0.299 and becomes about (0.65, 0.15, 0.15); greys do not change.
    return {luma + (c.r - luma) * 0.5f, luma + (c.g - luma) * 0.5f, luma + (c.b - luma) * 0.5f, c.a};
}

void Graphic::ReadGraphicFields(detail::TemplateFields& f) {
    f.Read("color", color);
    f.Read("raycastTarget", raycastTarget);
}

void Image::SetSharedMaterial(std::shared_ptr<Material> material) {
    material_ = std::move(material);
    // Clearing the flag makes the next GetMaterial copy again, so edits never reach the material
    // shared with other images.
    ownMaterial_ = false;
}

Material* Image::GetMaterial() {
    // Copies once; later calls return the same object, so values set on it persist between frames.
    if (!ownMaterial_) {
        material_ = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>("");
        ownMaterial_ = true;
    }
    return material_.get();
}

void Image::Draw(UiDrawList& list, const UiPaint& paint) const {
    if (material_) {
        // The push and pop must stay paired around the shape, or the material would carry over to
        // graphics drawn after this one.
        list.PushMaterial(material_, paint.scale);
        DrawShape(list, paint);
        list.PopMaterial();
        return;
    }
    DrawShape(list, paint);
}

void Image::DrawShape(UiDrawList& list, const UiPaint& paint) const {
    // paint.rect is already in pixels, but lengths stored on the image are in canvas units: a
    // radius of 20 at scale 1.5 is drawn as 30.
    const float s = paint.scale;
    // A fill method without a sprite also comes this way, with a null texture. Gradient and
    // outline are not used in this branch.
    if (sprite != nullptr || fillMethod != FillMethod::None) {
        if (shadow.color.a > 0) {
            // The image call carries no shadow, so a fully transparent rect casts it, added first
            // so that it lies beneath the image.
            list.Rect({.rect = paint.rect,
                       .radius = radius * s,
                       .top = Color::Clear(),
                       .bottom = Color::Clear(),
                       .shadow = {shadow.offset * s, shadow.blur * s, shadow.color}});
        }
        // Code may set fillAmount directly, past the check in Load, hence the clamp here.
        list.Image({.rect = paint.rect,
                    .texture = sprite,
                    .uv = uv,
                    .color = paint.Tint(color),
                    .radius = radius * s,
                    .fill = fillMethod,
                    .fillAmount = std::clamp(fillAmount, 0.0f, 1.0f),
                    .fillOrigin = fillOrigin,
                    .fillClockwise = fillClockwise});
        return;
    }
    // The alphas of the gradient's bottom, the outline and the shadow are multiplied by color.a,
    // so fading color fades the whole shape: at color.a 0.5 the drop shadow's 0.25 becomes 0.125.
    // The shadow colour is not passed through Tint.
    list.Rect({.rect = paint.rect,
               .radius = radius * s,
               .top = paint.Tint(color),
               .bottom = paint.Tint(gradient ? Color{gradientBottom.r, gradientBottom.g, gradientBottom.b,
                                                     gradientBottom.a * color.a}
                                             : color),
               .outlineWidth = outlineWidth * s,
               .outlineColor =
                   paint.Tint({outlineColor.r, outlineColor.g, outlineColor.b, outlineColor.a * color.a}),
               .shadow = {shadow.offset * s,
                          shadow.blur * s,
                          {shadow.color.r, shadow.color.g, shadow.color.b, shadow.color.a * color.a}}});
}

Result<void> Image::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "Image");
    ReadGraphicFields(f);
    std::string spritePath;
    f.Read("sprite", spritePath);
    // No texture is loaded once an earlier field has failed.
    if (f.Ok() && !spritePath.empty()) {
        Result<std::shared_ptr<const Texture>> tex = LoadTexture(spritePath);
        if (!tex) {
            f.Error("sprite", tex.error().message);
        } else {
            sprite = *tex;
        }
    }
    if (const nlohmann::json* j = f.Find("uv")) {
        auto v = detail::TemplateFields::ParseFloats(*j);
        if (v && v->size() == 4) {
            uv = {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
        } else {
            f.Error("uv", fmt::format("expected [x, y, w, h], got {}", j->dump()));
        }
    }
    f.Read("radius", radius);
    if (const nlohmann::json* j = f.Find("gradient")) {
        auto top =
            j->is_array() && j->size() == 2 ? detail::TemplateFields::ParseColor((*j)[0]) : std::nullopt;
        auto bottom =
            j->is_array() && j->size() == 2 ? detail::TemplateFields::ParseColor((*j)[1]) : std::nullopt;
        // Both colours must parse before either is stored, so a half-valid gradient changes
        // nothing.
        if (top && bottom) {
            gradient = true;
            // Replaces whatever the "color" field set, since the top of a gradient is color
            // itself.
            color = *top;
            gradientBottom = *bottom;
        } else {
            f.Error("gradient", fmt::format("expected [top colour, bottom colour], got {}", j->dump()));
        }
    }
    if (const nlohmann::json* j = f.Find("outline")) {
        detail::TemplateFields o(*j, "Image: outline");
        o.Read("width", outlineWidth);
        o.Read("color", outlineColor);
        // The nested reader collects its own errors, so a failure returns at once and the fields
        // after it are not read.
        if (Result<void> read = o.Finish(); !read) {
            return read;
        }
    }
    if (const nlohmann::json* j = f.Find("shadow")) {
        if (j->is_boolean()) {
            // False leaves the shadow as it is and does not clear one set earlier.
            if (j->get<bool>()) {
                SetDropShadow();
            }
        } else {
            // Sets the look's values first, so an object giving only blur keeps the usual offset
            // and colour.
            SetDropShadow();
            detail::TemplateFields o(*j, "Image: shadow");
            o.Read("offset", shadow.offset);
            o.Read("blur", shadow.blur);
            o.Read("color", shadow.color);
            if (Result<void> read = o.Finish(); !read) {
                return read;
            }
        }
    }
    // Goes through an int and is cast back, so the order of the names must match the order of the
    // enumerators. The same holds for fillOrigin.
    int method = static_cast<int>(fillMethod);
    f.ReadEnum("fillMethod", method, {"None", "Horizontal", "Vertical", "Radial360"});
    fillMethod = static_cast<FillMethod>(method);
    f.Read("fillAmount", fillAmount);
    int origin = static_cast<int>(fillOrigin);
    f.ReadEnum("fillOrigin", origin, {"Bottom", "Right", "Top", "Left"});
    fillOrigin = static_cast<FillOrigin>(origin);
    f.Read("fillClockwise", fillClockwise);
    // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
    if (f.Ok() && !(fillAmount >= 0 && fillAmount <= 1)) {
        f.Error("fillAmount", fmt::format("{}; expected 0..1", fillAmount));
    }
    // Made last and only if all the fields before it were good. It is set as shared, so
    // GetMaterial still copies before any change.
    if (const nlohmann::json* j = f.Find("material"); j != nullptr && f.Ok()) {
        Result<std::shared_ptr<Material>> made = Material::Shared(*j);
        if (!made) {
            f.Error("material", made.error().message);
        } else {
            SetSharedMaterial(*made);
        }
    }
    // Members are written as they are read, so a failed Load can leave the image partly changed.
    return f.Finish();
}

void RawImage::Draw(UiDrawList& list, const UiPaint& paint) const {
    // The camera's target goes in as renderTexture, not as the texture that Image uses. Only the
    // radius needs scaling.
    list.Image({.rect = paint.rect,
                .renderTexture = texture,
                .uv = uvRect,
                .color = paint.Tint(color),
                .radius = radius * paint.scale});
}

Result<void> RawImage::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "RawImage");
    ReadGraphicFields(f);
    if (const nlohmann::json* j = f.Find("uvRect")) {
        auto v = detail::TemplateFields::ParseFloats(*j);
        // Exactly four numbers are accepted; otherwise uvRect keeps its value and the error quotes
        // what was given.
        if (v && v->size() == 4) {
            uvRect = {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
        } else {
            f.Error("uvRect", fmt::format("expected [x, y, w, h], got {}", j->dump()));
        }
    }
    f.Read("radius", radius);
    return f.Finish();
}

}  // namespace eng
