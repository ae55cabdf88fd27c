// RegisterBattleComponents: one list, so a template never names a component nobody registered.
#include "game/battlefront/BattleComponents.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BirthGold.h"
#include "game/battle/DisplayComponents.h"
#include "game/battle/SceneCollider.h"
#include "game/battlefront/BattleEndlessStartUI.h"
#include "game/battlefront/BattleEndlessUI.h"
#include "game/battlefront/BattleUI.h"
#include "game/battlefront/EndlessRewardUI.h"
#include "game/battlefront/GuideUI.h"
#include "game/battlefront/MainUI.h"
#include "game/battlefront/PauseEndlessUI.h"
#include "game/battlefront/PauseUI.h"
#include "game/battlefront/RankUI.h"
#include "game/battlefront/RichRankUI.h"
#include "game/battlefront/SettleEndlessUI.h"
#include "game/battlefront/SettleFailEndUI.h"
#include "game/battlefront/SettleFailUI.h"
#include "game/battlefront/SettleNormalUI.h"
#include "game/battlefront/UnlockToy.h"
#include "game/cash/CashComponents.h"
#include "game/features/FeatureComponents.h"
#include "game/features/FreeUseUI.h"
#include "game/features/MiracleUI.h"
#include "game/features/MiracleUpgradeUI.h"
#include "game/features/TouchPad.h"
#include "game/features/ToyRoomAdapter.h"
#include "game/shell/UIManager.h"

namespace game {

// Fills two lookup tables in one straight pass: component types under the string names that
// templates use, and window types under the eUIType value by which UIManager shows them. The cash
// and feature windows are added by two functions of their own, called midway. There is no
// condition and no state here, so each call makes the same registrations again. A new class for
// this list needs its registration as well as its include, because code that looks it up has only
// the key to go by.
void RegisterBattleComponents() {
    // The string is the key and is independent of the C++ name. Renaming a class may leave it
    // alone, but changing the string breaks the templates that still carry the old one.
    eng::ComponentRegistry::Register<Toy>("Toy");
    eng::ComponentRegistry::Register<SceneCollider>("SceneCollider");
    eng::ComponentRegistry::Register<BirthGold>("BirthGold");
    eng::ComponentRegistry::Register<AlphaFadeOut>("AlphaFadeOut");
    eng::ComponentRegistry::Register<FloatMove>("FloatMove");
    eng::ComponentRegistry::Register<JumpAnimation>("JumpAnimation");
    eng::ComponentRegistry::Register<MoveUpper>("MoveUpper");
    eng::ComponentRegistry::Register<UIRotate>("UIRotate");
    eng::ComponentRegistry::Register<DelayShow>("DelayShow");
    eng::ComponentRegistry::Register<LookAtCamera>("LookAtCamera");
    // Type and key must stay paired. GuideBattleStage1, for instance, asks for
    // Show<GuideUI>(eUIType::GuideUI), so the class entered under a key has to be the one its
    // callers name.
    UIRegistry::Register<BattleUI>(eUIType::BattleUI);
    UIRegistry::Register<PauseUI>(eUIType::PauseUI);
    UIRegistry::Register<BattleEndlessUI>(eUIType::BattleEndlessUI);
    UIRegistry::Register<PauseEndlessUI>(eUIType::PauseEndlessUI);
    UIRegistry::Register<BattleEndlessStartUI>(eUIType::BattleEndlessStartUI);
    UIRegistry::Register<SettleEndlessUI>(eUIType::SettleEndlessUI);
    UIRegistry::Register<EndlessRewardUI>(eUIType::EndlessRewardUI);
    UIRegistry::Register<RankUI>(eUIType::RankUI);
    UIRegistry::Register<RichRankUI>(eUIType::RichRankUI);
    UIRegistry::Register<GuideUI>(eUIType::GuideUI);
    UIRegistry::Register<MainUI>(eUIType::MainUI);
    UIRegistry::Register<SettleNormalUI>(eUIType::SettleNormalUI);
    UIRegistry::Register<SettleFailUI>(eUIType::SettleFailUI);
    UIRegistry::Register<SettleFailEndUI>(eUIType::SettleFailEndUI);
    RegisterCashWindows();  // The win's red packet and the gain window open from battle and menu.
    RegisterFeatureWindows();
    UIRegistry::Register<UnlockToy>(eUIType::UnlockToy);
    // The toy room's scene and windows.
    eng::ComponentRegistry::Register<ToyRoomAdapter>("ToyRoomAdapter");
    // These go to the component table under a string; the windows after them go to the other table
    // under their eUIType.
    eng::ComponentRegistry::Register<ToyRoomPartsAdapter>("ToyRoomPartsAdapter");
    eng::ComponentRegistry::Register<MiracleItem>("MiracleItem");
    eng::ComponentRegistry::Register<TouchPad>("TouchPad");
    UIRegistry::Register<MiracleUI>(eUIType::MiracleUI);
    UIRegistry::Register<MiracleUpgradeUI>(eUIType::MiracleUpgradeUI);
    UIRegistry::Register<FreeUseUI>(eUIType::FreeUseUI);  // Opened by no flow yet.
}

}  // namespace game
