// RoutineHost: the always-present host of routines that must outlive the window that starts them
// (the flying rewards). Lives on the persistent window root; instance() makes that root when needed.
#pragma once

#include "engine/core/Component.h"

namespace game {

class RoutineHost final : public eng::Component {
public:
    static RoutineHost* instance();  // Never null.

protected:
    void Awake() override;
};

}  // namespace game
