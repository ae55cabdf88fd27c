// RGBA colours with components in [0, 1]; FromHex reads "#RRGGBB" and "#RRGGBBAA".
#pragma once

#include <optional>
#include <string_view>

namespace eng {

struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    static std::optional<Color> FromHex(std::string_view hex);
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
    bool operator==(const Color&) const = default;
};

}  // namespace eng
