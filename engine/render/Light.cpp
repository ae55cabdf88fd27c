// Directional light.
#include "engine/render/Light.h"

#include <fmt/format.h>

#include "engine/core/Transform.h"
#include "engine/render/detail/RenderLists.h"
#include "engine/resources/detail/TemplateFields.h"

namespace eng {

// Turns a directional light component into what the renderer reads: enabling adds it to the shared
// light list, disabling takes it out by slot, and Main scans that list for the strongest entry.
Vec3 Light::Direction() const {
    return GetTransform()->Forward().Normalized();
}

Light* Light::Main() {
    Light* best = nullptr;
    for (Light* l : detail::RenderLists::Lights().Items()) {
        // The strict comparison keeps the earlier light on a tie: intensities 1, 2, 2 pick the
        // second. An empty list leaves null.
        if (best == nullptr || l->intensity > best->intensity) {
            best = l;
        }
    }
    return best;
}

void Light::OnEnable() {
    detail::RenderLists::Lights().Add(this, listSlot_);
}
void Light::OnDisable() {
    detail::RenderLists::Lights().Remove(listSlot_);
}

Result<void> Light::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "Light", detail::UnknownFields::Allow);
    // Preset so a template without "type" passes the check below.
    std::string t = "Directional";
    f.Read("type", t);
    if (t != "Directional") {
        f.Error("type", fmt::format("'{}'; only Directional lights exist", t));
    }
    f.Read("color", color);
    f.Read("intensity", intensity);
    return f.Finish();
}

}  // namespace eng
