#include "game/features/FeatureComponents.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/battle/BirthGold.h"
#include "game/features/LuckyWheelController.h"
#include "game/features/LuckyWheelScroller.h"
#include "game/features/LuckyWheelUI.h"
#include "game/features/SettleRewardUI.h"
#include "game/features/SignInUI.h"
#include "game/features/TigerMachine.h"
#include "game/shell/UIManager.h"

namespace game {

void RegisterFeatureWindows() {
    eng::ComponentRegistry::Register<SignInItem>("SignInItem");
    UIRegistry::Register<SignInUI>(eUIType::SingInUI);
    UIRegistry::Register<LuckyWheelUI>(eUIType::LuckyWheelUI);
    eng::ComponentRegistry::Register<TigerMachine>("TigerMachine");
    eng::ComponentRegistry::Register<LuckyWheelController>("LuckyWheelController");
    eng::ComponentRegistry::Register<LuckyWheelScroller>("LuckyWheelScroller");
    eng::ComponentRegistry::Register<BirthGold>("BirthGold");  // The multiplier window's coin rain.
    UIRegistry::Register<SettleRewardUI>(eUIType::SettleRewardUI);
}

}  // namespace game
