// SDKManager: holds the one platform adapter of the process, the vor adapter (SDKYLH), made on
// first use. Nothing swaps it at run time. Game thread only.
#pragma once

#include "game/platform/SDKCoreBase.h"

namespace game {

class SDKManager {
public:
    // The adapter in use; lives until the process ends (or ResetProcessState).
    static SDKCoreBase& instance();
    // Tests and restarts: a fresh adapter next time, with no pending callbacks and no last video.
    static void ResetProcessState();
};

}  // namespace game
