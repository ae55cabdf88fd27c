// SDKManager: holds the one platform adapter of the process, the vor adapter (SDKYLH), made on
// first use. Nothing swaps it at run time. Game thread only.
#pragma once

#include <memory>

#include "game/platform/SDKCoreBase.h"

namespace game {

class SDKManager {
public:
    // The adapter in use; lives until the process ends (or ResetProcessState).
    static SDKCoreBase& instance();
    // Tests and restarts: drops the adapter (its pending callbacks and last video time with it).
    // Next use makes a fresh SDKYLH, or uses `adapter` when given (tests that watch the calls).
    static void ResetProcessState(std::unique_ptr<SDKCoreBase> adapter = nullptr);
};

}  // namespace game
