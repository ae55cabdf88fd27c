// SDKManager: the adapter singleton.
#include "game/platform/SDKManager.h"

#include <memory>
#include <utility>

#include "engine/core/ProcessReset.h"
#include "game/platform/SDKYLH.h"

namespace game {
namespace {

// Owns the process's single adapter in a function-local static, which instance() fills when it is
// empty and ResetProcessState replaces.
std::unique_ptr<SDKCoreBase>& TheAdapter() {
    static std::unique_ptr<SDKCoreBase> adapter;
    return adapter;
}

}  // namespace

SDKCoreBase& SDKManager::instance() {
    if (!TheAdapter()) {
        TheAdapter() = std::make_unique<SDKYLH>();
    }
    return *TheAdapter();
}

void SDKManager::ResetProcessState(std::unique_ptr<SDKCoreBase> adapter) {
    // The old adapter is destroyed here, so references taken earlier from instance() dangle.
    TheAdapter() = std::move(adapter);
}

// Back to the adapter a fresh process makes; a test installs its recorder after the reset.
const eng::ProcessReset::Entry kSDKManagerReset{"SDKManager", eng::ResetStage::Game,
                                                [] { SDKManager::ResetProcessState(); }};

}  // namespace game
