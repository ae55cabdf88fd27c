// OfflineManager: a seam until the offline earnings are built.
#include "game/features/OfflineManager.h"

#include "game/shell/NotBuiltYet.h"

namespace game {

void OfflineManager::Awake() {
    NotBuiltYet::Call("OfflineManager::Awake");
}

}  // namespace game
