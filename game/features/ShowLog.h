// ShowLog: the on-screen log window's component. The game shows no log window: it removes itself
// as it is created.
#pragma once

#include "engine/core/Component.h"

namespace game {

class ShowLog final : public eng::Component {
protected:
    void Awake() override;
};

}  // namespace game
