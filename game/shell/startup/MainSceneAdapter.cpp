// MainSceneAdapter: the main menu comes up and the loading window goes.
#include "game/shell/startup/MainSceneAdapter.h"

#include "game/shell/UIManager.h"
#include "game/shell/startup/LoadingController.h"

namespace game {

void MainSceneAdapter::Start() {
    UIManager::instance()->Show(eUIType::MainUI, true);
    if (LoadingController* controller = LoadingController::instance()) {
        controller->DestroyLoadingUI();
    }
}

}  // namespace game
