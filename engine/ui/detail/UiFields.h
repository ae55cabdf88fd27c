// UiFields: reads a UI component's template fields by name and keeps the first error, so each Load
// reads as a list of fields. Absent members keep the caller's default. UI components only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Result.h"
#include "engine/math/Color.h"
#include "engine/math/Vec.h"

namespace eng::uidetail {

class UiFields {
public:
    // owner names the component in errors: "Image: fillAmount: expected a number, got string".
    UiFields(const nlohmann::json& fields, std::string_view owner);

    const nlohmann::json* Find(std::string_view key) const;  // Null when absent.
    void Read(std::string_view key, bool& out);
    void Read(std::string_view key, int& out);
    void Read(std::string_view key, float& out);
    void Read(std::string_view key, std::string& out);
    void Read(std::string_view key, Vec2& out);   // [x, y]
    void Read(std::string_view key, Color& out);  // "#RRGGBB[AA]" or [r, g, b(, a)] in 0..1
    // One of names (exact spelling); returns its index, or leaves out unchanged and records an error.
    void ReadEnum(std::string_view key, int& out, const std::vector<std::string_view>& names);

    void Error(std::string_view key, std::string what);  // The first one wins.
    bool Ok() const { return !error_.has_value(); }
    Result<void> Finish() const;  // Also fails on a member no Read or Find asked for (a typo).

    static std::optional<Color> ParseColor(const nlohmann::json& j);
    static std::optional<std::vector<float>> ParseFloats(const nlohmann::json& j);

private:
    const nlohmann::json& fields_;
    std::string owner_;
    mutable std::vector<std::string> asked_;  // Keys looked up; any other member is unknown.
    std::optional<eng::Error> error_;
};

}  // namespace eng::uidetail
