// LampData: one line of the notice lamp: a name and a withdrawn amount in yuan. A made-up notice
// gets a random name and an amount drawn from the pool of 28 (mostly small) amounts.
#pragma once

#include <array>
#include <string>

namespace game {

struct LampData {
    static constexpr std::array<float, 28> moneys = {
        0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.8f,  0.8f,
        0.8f, 0.8f, 0.8f, 0.8f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 2.0f, 8.0f, 28.0f, 58.0f};

    std::string name;
    float money = 0;

    // An empty name becomes a random one; a negative amount one drawn from moneys.
    static LampData Make(std::string name = {}, float money = -1);
};

}  // namespace game
