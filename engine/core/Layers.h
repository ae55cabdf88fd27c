// Layers: 32 named object layers. Physics filters collisions and ray casts by them; templates name
// them. The built-in names come first; the game defines its own at start-up.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

class Layers {
public:
    static constexpr int kCount = 32;
    static void Define(int layer, std::string name);   // Index 0..31; replaces an earlier name.
    static int NameToLayer(std::string_view name);     // -1 for an unknown name.
    static const std::string& LayerToName(int layer);  // Empty for an unnamed layer.
    static uint32_t Mask(std::string_view name);       // 1 << layer, 0 for an unknown name.
};

}  // namespace eng
