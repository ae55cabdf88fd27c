// Fields: reads a component's template fields by name with one error for the first bad member, so
// each Load reads as a list of fields. Absent members keep the caller's default. Used by the render
// and anim components only; not a general JSON mapper.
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

class Fields {
public:
    // owner names the component in errors: "Camera: orthographicSize: expected a number, got string".
    Fields(const nlohmann::json& fields, std::string_view owner);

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

    // Records an error found by the caller (a value out of range); the first one wins.
    void Error(std::string_view key, std::string what);
    bool Ok() const { return !error_.has_value(); }
    Result<void> Finish() const;

    // Parsing helpers for values nested deeper (clip keys, material colours).
    static std::optional<Color> ParseColor(const nlohmann::json& j);
    static std::optional<std::vector<float>> ParseFloats(const nlohmann::json& j);

private:
    const nlohmann::json& fields_;
    std::string owner_;
    std::optional<eng::Error> error_;
};

}  // namespace eng::detail
