// Registration of the start-up flow's components and windows.
#include "game/shell/startup/StartupComponents.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/battlefront/BattleComponents.h"
#include "game/server/CertificateUI.h"
#include "game/shell/LoadingUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/CertificatePopupUI.h"
#include "game/shell/startup/ExitConfirmUI.h"
#include "game/shell/startup/LoadingController.h"
#include "game/shell/startup/LoadingMaskUI.h"
#include "game/shell/startup/LoginButtonAdapter.h"
#include "game/shell/startup/LoginManager.h"
#include "game/shell/startup/MainSceneAdapter.h"
#include "game/shell/startup/UpdateAPKUI.h"
#include "game/shell/startup/mStartUp.h"

namespace game {

void RegisterStartupComponents() {
    eng::ComponentRegistry::Register<LoadingUI>("LoadingUI");
    eng::ComponentRegistry::Register<LoadingController>("LoadingController");
    eng::ComponentRegistry::Register<LoginManager>("LoginManager");
    eng::ComponentRegistry::Register<MainSceneAdapter>("MainSceneAdapter");
    eng::ComponentRegistry::Register<LoginButtonAdapter>("LoginButtonAdapter");
    eng::ComponentRegistry::Register<mStartUp>("mStartUp");
    UIRegistry::Register<UpdateAPKUI>(eUIType::UpdateAPKUI);
    UIRegistry::Register<LoadingMaskUI>(eUIType::LoadingMaskUI);
    UIRegistry::Register<ExitConfirmUI>(eUIType::ExitConfirmUI);
    UIRegistry::Register<CertificatePopupUI>(eUIType::CertificatePopupUI);
    RegisterServerWindows();     // The real-name check that the login may ask for (game/server).
    RegisterBattleComponents();  // The first scene may be the battle; its toys and screen name them.
}

}  // namespace game
