// EndlessRewardUI: not built yet.
#include "game/battlefront/EndlessRewardUI.h"

#include <string>

#include "game/shell/NotBuiltYet.h"

namespace game {

void EndlessRewardUI::SetRank(int rank, eng::Transform* /*gold*/, std::function<void()> /*callback*/) {
    NotBuiltYet::Call("EndlessRewardUI::SetRank", std::to_string(rank));
}

}  // namespace game
