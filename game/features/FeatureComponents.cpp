#include "game/features/FeatureComponents.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/features/LuckyWheelUI.h"
#include "game/features/SignInUI.h"
#include "game/shell/UIManager.h"

namespace game {

void RegisterFeatureWindows() {
    eng::ComponentRegistry::Register<SignInItem>("SignInItem");
    UIRegistry::Register<SignInUI>(eUIType::SingInUI);
    UIRegistry::Register<LuckyWheelUI>(eUIType::LuckyWheelUI);
}

}  // namespace game
