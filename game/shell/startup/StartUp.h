// The way in: builds the engine's first, unnamed start-up scene (a canvas with the start-up
// screen and its mStartUp, which loads "loading") after registering the start-up flow's
// components and bringing up the persistent window root. The game and the scenario tests call it
// once the engine has booted and the design tables have loaded.
#pragma once

#include "engine/core/Result.h"

namespace game {

class mStartUp;

[[nodiscard]] eng::Result<mStartUp*> BuildStartupScene();

}  // namespace game
