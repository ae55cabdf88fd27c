// The layer name table.
#include "engine/core/Layers.h"

#include <array>

#include "engine/core/Log.h"

namespace eng {
namespace {

// Keeps one process-wide array of layer names, built with its preset entries on first use. Lookups
// scan it by name or index it by number, and a found index becomes a single mask bit.
std::array<std::string, Layers::kCount>& Names() {
    static std::array<std::string, Layers::kCount> names = [] {
        std::array<std::string, Layers::kCount> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}

}  // namespace

void Layers::Define(int layer, std::string name) {
    ENG_ASSERT(layer >= 0 && layer < kCount, "Layers::Define({}): layer must be 0..31", layer);
    Names()[layer] = std::move(name);
}

int Layers::NameToLayer(std::string_view name) {
    const auto& names = Names();
    for (int i = 0; i < kCount; ++i) {
        // Unnamed slots hold empty strings, so without this test looking up "" would give 3, not
        // -1.
        if (!names[i].empty() && names[i] == name) {
            return i;
        }
    }
    return -1;
}

const std::string& Layers::LayerToName(int layer) {
    static const std::string empty;
    return (layer >= 0 && layer < kCount) ? Names()[layer] : empty;
}

uint32_t Layers::Mask(std::string_view name) {
    int layer = NameToLayer(name);
    // Shifting by -1 would be undefined. "Water" is layer 4, giving 16.
    return layer < 0 ? 0u : (1u << layer);
}

}  // namespace eng
