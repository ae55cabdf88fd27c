/*
 * Ties the side features' classes to the keys by which the rest of the game asks for them. Two
 * registries are filled: ComponentRegistry maps a name, as written in templates, to a component
 * class, and UIRegistry maps an eUIType value to a window class. A window's template can thus name
 * the rows and controls that its code later looks up by type. Each name is a contract with the
 * templates: changing a string here means changing it there too.
 */
#include "game/features/FeatureComponents.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/battle/BirthGold.h"
#include "game/features/ButtonSwitchPresenter.h"
#include "game/features/DailyTaskUI.h"
#include "game/features/LampTipsScrollView.h"
#include "game/features/LuckyWheelController.h"
#include "game/features/LuckyWheelScroller.h"
#include "game/features/LuckyWheelUI.h"
#include "game/features/MainLineTaskItem.h"
#include "game/features/OfflineUI.h"
#include "game/features/SettingUI.h"
#include "game/features/SettleRewardUI.h"
#include "game/features/ShopItem.h"
#include "game/features/ShopOwnedItem.h"
#include "game/features/ShopUI.h"
#include "game/features/ShowLog.h"
#include "game/features/SignInUI.h"
#include "game/features/TigerMachine.h"
#include "game/shell/UIManager.h"

namespace game {

void RegisterFeatureWindows() {
    eng::ComponentRegistry::Register<SignInItem>("SignInItem");
    // The enumerator is spelled SingInUI, unlike the class; code that opens this window has to use
    // that spelling.
    UIRegistry::Register<SignInUI>(eUIType::SingInUI);
    UIRegistry::Register<LuckyWheelUI>(eUIType::LuckyWheelUI);
    eng::ComponentRegistry::Register<TigerMachine>("TigerMachine");
    eng::ComponentRegistry::Register<LuckyWheelController>("LuckyWheelController");
    eng::ComponentRegistry::Register<LuckyWheelScroller>("LuckyWheelScroller");
    eng::ComponentRegistry::Register<BirthGold>("BirthGold");  // The multiplier window's coin rain.
    UIRegistry::Register<SettleRewardUI>(eUIType::SettleRewardUI);
    // Settings, offline earnings, tasks, shop and the notice lamp.
    eng::ComponentRegistry::Register<TaskItem>("TaskItem");
    eng::ComponentRegistry::Register<MainLineTaskItem>("MainLineTaskItem");
    eng::ComponentRegistry::Register<ShopItem>("ShopItem");
    eng::ComponentRegistry::Register<ShopOwnedItem>("ShopOwnedItem");
    eng::ComponentRegistry::Register<ButtonSwitchPresenter>("ButtonSwitchPresenter");
    eng::ComponentRegistry::Register<LampTipsScrollView>("LampTipsScrollView");
    // LampTipsScrollView::ShowNext looks for this component on each line it instantiates, and
    // stops its chain when it finds none.
    eng::ComponentRegistry::Register<LampTipsItem>("LampTipsItem");
    eng::ComponentRegistry::Register<ShowLog>("ShowLog");
    UIRegistry::Register<SettingUI>(eUIType::SettingUI);
    UIRegistry::Register<OfflineUI>(eUIType::OfflineUI);
    UIRegistry::Register<DailyTaskUI>(eUIType::TaskUI);
    UIRegistry::Register<ShopUI>(eUIType::ShopUI);
}

}  // namespace game
