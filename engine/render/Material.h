// Material: a shader name and the named values it reads ("_Color", "_Outline", "_SaoGuang",
// "_Point"). A MeshRenderer or an image shares one Material with others until it asks for its own
// copy (MeshRenderer::GetMaterial, Image::GetMaterial), as Unity's sharedMaterial / material.
// Shaders the GL renderer knows for meshes: "Standard" (lit), "Unlit", "My/ToonRim" (lit, outlined,
// rim shine), "Sprite"; any other name draws as "Standard". For UI images: none (the plain look) or
// "UI/Mask" (see kUiMaskShader). Game thread only.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Result.h"
#include "engine/math/Color.h"
#include "engine/math/Vec.h"

namespace eng {

struct Texture;

// The UI shader that cuts a soft round hole out of what an image draws: full cover outside the
// circle of radius "_Radius" around "_Point" (x, y in screen pixels, origin bottom-left), nothing
// inside radius - "_Softness", a smooth ramp between. _Radius and _Softness are canvas units, so the
// hole keeps its size against the canvas on any screen.
inline constexpr const char* kUiMaskShader = "UI/Mask";

class Material {
public:
    explicit Material(std::string shader = "Standard") : shader_(std::move(shader)) {}

    const std::string& Shader() const { return shader_; }
    void SetShader(std::string shader);

    // Missing names read as the defaults below (0, zero vector, white); Has* tells them apart.
    float GetFloat(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    bool HasFloat(std::string_view name) const { return floats_.contains(name); }
    Vec4 GetVector(std::string_view name) const;
    void SetVector(std::string_view name, Vec4 value);
    bool HasVector(std::string_view name) const { return vectors_.contains(name); }
    Color GetColor(std::string_view name) const;
    void SetColor(std::string_view name, Color value);
    bool HasColor(std::string_view name) const { return colors_.contains(name); }

    Color MainColor() const { return GetColor("_Color"); }  // White unless set.
    void SetMainColor(Color c) { SetColor("_Color", c); }
    // Optional texture modulated by _Color; null draws the colour alone.
    const std::shared_ptr<const Texture>& MainTexture() const { return mainTexture_; }
    void SetMainTexture(std::shared_ptr<const Texture> texture);

    // Bumped by every change; the renderer re-reads values only when it moves.
    uint64_t Version() const { return version_; }

    // Reads {"shader": "My/ToonRim", "color": "#FF8800", "floats": {"_Outline": 0.05},
    // "vectors": {"_Point": [x, y, z, w]}, "colors": {"_RimColor": "#FFFFFF"}}. Colours are
    // "#RRGGBB[AA]" or [r, g, b(, a)] in 0..1. Fails naming the member.
    [[nodiscard]] static Result<std::shared_ptr<Material>> FromJson(const nlohmann::json& fields);
    // As FromJson, but every caller with identical fields gets the same Material while one of them
    // holds it, as the instances of one template share one material asset.
    [[nodiscard]] static Result<std::shared_ptr<Material>> Shared(const nlohmann::json& fields);

private:
    void Touch() { ++version_; }

    std::string shader_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, Vec4, std::less<>> vectors_;
    std::map<std::string, Color, std::less<>> colors_;
    std::shared_ptr<const Texture> mainTexture_;
    uint64_t version_ = 1;
};

}  // namespace eng
