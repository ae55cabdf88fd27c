// TemplateFields: reads a component's template fields (the JSON members of its entry in a template)
// by name and keeps the first error, so each Load reads as a list of fields. Absent members keep the
// caller's default. Shared by the render, anim and UI components; not a general JSON mapper.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Result.h"
#include "engine/math/Color.h"
#include "engine/math/Vec.h"

namespace eng::detail {

// Whether Finish fails on a member that no Has, Find or Read asked for (a typo in a template).
enum class UnknownFields { Reject, Allow };

class TemplateFields {
public:
    // owner names the component in errors: "Image: fillAmount: expected a number, got \"half\"".
    TemplateFields(const nlohmann::json& fields, std::string_view owner,
                   UnknownFields unknown = UnknownFields::Reject);

    bool Has(std::string_view key) const;
    const nlohmann::json* Find(std::string_view key) const;  // Null when absent.

    void Read(std::string_view key, bool& out);
    void Read(std::string_view key, int& out);
    void Read(std::string_view key, float& out);
    void Read(std::string_view key, std::string& out);
    void Read(std::string_view key, Vec2& out);   // [x, y]
    void Read(std::string_view key, Vec3& out);   // [x, y, z]
    void Read(std::string_view key, Vec4& out);   // [x, y, z, w]
    void Read(std::string_view key, Color& out);  // "#RRGGBB[AA]" or [r, g, b(, a)] in 0..1
    // A layer mask: an integer, or an array of layer names ("Default", "UI").
    void ReadLayerMask(std::string_view key, uint32_t& out);
    // One of names (exact spelling); returns its index, or leaves out unchanged and records an error.
    void ReadEnum(std::string_view key, int& out, const std::vector<std::string_view>& names);

    // Records an error found by the caller (a value out of range); the first one wins.
    void Error(std::string_view key, std::string what);
    bool Ok() const { return !error_.has_value(); }
    // The first error; with UnknownFields::Reject also the first member nothing asked for.
    Result<void> Finish() const;

    // Parsing helpers for values nested deeper (clip keys, material colours, gradients).
    static std::optional<Color> ParseColor(const nlohmann::json& j);
    static std::optional<std::vector<float>> ParseFloats(const nlohmann::json& j);

private:
    const nlohmann::json& fields_;
    std::string owner_;
    UnknownFields unknown_;
    mutable std::vector<std::string> asked_;  // Keys looked up; any other member is unknown.
    std::optional<eng::Error> error_;
};

}  // namespace eng::detail
