// MainSceneAdapter: on the main scene. When the scene starts it opens the main menu alone
// (closing every other window) and destroys the loading window.
#pragma once

#include "engine/core/Component.h"

namespace game {

class MainSceneAdapter final : public eng::Component {
protected:
    void Start() override;
};

}  // namespace game
