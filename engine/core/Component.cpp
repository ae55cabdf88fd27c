// Component state changes; the lifecycle calls themselves are made by the World.
#include "engine/core/Component.h"

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace eng {

// Stores a component's own state changes and hands those that need a lifecycle call to the World.
// The default per-frame methods take the component out of the matching phase when they first run,
// so a phase keeps calling only components that override its method.
Component::~Component() = default;

const std::string& Component::Name() const {
    static const std::string unattached;
    return gameObject_ != nullptr ? gameObject_->Name() : unattached;
}

// The flag is stored even when no lifecycle call follows: on an unattached, inactive, not yet
// awoken or dying component only enabled_ changes.
void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) {
        return;
    }
    enabled_ = enabled;
    if (gameObject_ == nullptr || !gameObject_->ActiveInHierarchy() || !awoken_ || IsDestroying()) {
        return;
    }
    if (enabled) {
        World::Get().EnableComponent(this);
    } else {
        World::Get().DisableComponent(this);
    }
}

Result<void> Component::Load(const nlohmann::json&) {
    return {};
}

void Component::MarkDestroying() {
    Object::MarkDestroying();
    if (hasRoutines_) {
        StopAllRoutines();
    }
}

void Component::FixedUpdate() {
    World::Get().DropFromPhase(this, World::kFixedPhase);
}
void Component::Update() {
    World::Get().DropFromPhase(this, World::kUpdatePhase);
}
void Component::LateUpdate() {
    World::Get().DropFromPhase(this, World::kLatePhase);
}

}  // namespace eng
