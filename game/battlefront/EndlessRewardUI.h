// EndlessRewardUI: the ranking reward the main menu shows when the server reports the player's rank
// in the previous ranking period: the rank, the stars it pays, and the stars flying to the menu.
// The window is not built yet: it has no template, so UIManager::Show reaches its seam, and
// SetRank is a seam of its own for the change that builds it. Game thread only.
#pragma once

#include <functional>

#include "engine/core/Transform.h"
#include "game/shell/UIBase.h"

namespace game {

class EndlessRewardUI : public UIBase {
public:
    // Shows the reward of `rank`, flies it to `gold` (borrowed for the call), then runs callback.
    void SetRank(int rank, eng::Transform* gold, std::function<void()> callback);
};

}  // namespace game
