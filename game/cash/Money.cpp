/*
 * Cuts float noise by a round trip through decimal text.
 */
#include "game/cash/Money.h"

#include <cstdlib>

#include <fmt/format.h>

namespace game {

float MoneyValue(float yuan) {
    return static_cast<float>(std::strtod(fmt::format("{:.7g}", yuan).c_str(), nullptr));
}

std::string MoneyText(float yuan) {
    const double cut = std::strtod(fmt::format("{:.7g}", yuan).c_str(), nullptr);
    std::string text = fmt::format("{:.2f}", cut);
    // A tiny negative such as -0.001 rounds to "-0.00"; the sign is dropped.
    return text == "-0.00" ? "0.00" : text;
}

}  // namespace game
