// SceneManager: every scene change after the loading scene. Loading "battle" closes every window
// and opens the battle screen once the scene is there (BattleEndlessUI in endless mode, else
// BattleUI), and clears the last battle first. A scene that fails to load leaves the current one
// and offers to try again. Game thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/resources/SceneLoader.h"

namespace game {

class SceneManager {
public:
    // Loads the named scene asynchronously in place of the current one.
    static std::shared_ptr<eng::AsyncOperation> LoadScene(const std::string& name);
    // The load LoadScene started last, or null.
    static std::shared_ptr<eng::AsyncOperation> LastLoad();
    // Forgets the pending action and the last load. Tests and restarts.
    static void ResetProcessState();
};

}  // namespace game
