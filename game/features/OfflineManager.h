// OfflineManager: the offline-earnings component on the loading controller's object. Not built
// yet: a seam (NotBuiltYet) that earns nothing; the offline-earnings module replaces the body.
#pragma once

#include "engine/core/Component.h"

namespace game {

class OfflineManager final : public eng::Component {
protected:
    void Awake() override;  // Not built yet: reports the seam and does nothing else.
};

}  // namespace game
