/*
 * Makes the cash windows and the parts inside them known to the engine through two registries.
 * Windows go into UIRegistry under their eUIType, the key that UIManager::Show is given; rows,
 * items and helpers go into ComponentRegistry under a text name, by which templates refer to them.
 * Registration has to come before the first of these windows is shown or the first template that
 * uses such a part is loaded.
 */
#include "game/cash/CashComponents.h"

#include "engine/resources/ComponentRegistry.h"
#include "game/cash/DailyRewardUI.h"
#include "game/cash/FlowMoneyHelper.h"
#include "game/cash/GainMoneyUI.h"
#include "game/cash/RedPacketRegularUI.h"
#include "game/cash/RedPacketUI.h"
#include "game/cash/StarsUI.h"
#include "game/cash/TiXianSuccessUI.h"
#include "game/cash/ZhengDianKaiQiangUI.h"
#include "game/shell/UIManager.h"

namespace game {

void RegisterCashWindows() {
    // The text is the lookup key, separate from the class name: renaming the class alone leaves
    // templates working, while changing the text breaks them.
    eng::ComponentRegistry::Register<FlowMoneyHelper>("FlowMoneyHelper");
    UIRegistry::Register<GainMoneyUI>(eUIType::GainMoneyUI);
    UIRegistry::Register<TiXianSuccessUI>(eUIType::TiXianSuccessUI);
    UIRegistry::Register<NormalRedPacketUI>(eUIType::NormalRedPacketUI);
    UIRegistry::Register<BattleRedPacketUI>(eUIType::BattleRedPacketUI);
    UIRegistry::Register<StarsUI>(eUIType::StarsUI);
    eng::ComponentRegistry::Register<StarBoxHelper>("StarBoxHelper");
    eng::ComponentRegistry::Register<TiXianItem>("TiXianItem");
    UIRegistry::Register<RedPacketRegularUI>(eUIType::RedPacketRegularUI);
    UIRegistry::Register<AddQQUI>(eUIType::AddQQUI);
    eng::ComponentRegistry::Register<RegularRedPacket>("RegularRedPacket");
    eng::ComponentRegistry::Register<QiangHelper>("QiangHelper");
    eng::ComponentRegistry::Register<RedPackageSuit>("RedPackageSuit");
    UIRegistry::Register<RedPacketQiangTiUI>(eUIType::RedPacketQiangTiUI);
    eng::ComponentRegistry::Register<MiaoShaItem>("MiaoShaItem");
    eng::ComponentRegistry::Register<MiaoShaMessage>("MiaoShaMessage");
    eng::ComponentRegistry::Register<MiaoShaSlideContent>("MiaoShaSlideContent");
    UIRegistry::Register<ZhengDianKaiQiangUI>(eUIType::ZhengDianKaiQiangUI);
    eng::ComponentRegistry::Register<DailyRewardItem>("DailyRewardItem");
    eng::ComponentRegistry::Register<DailyRankItem>("DailyRankItem");
    UIRegistry::Register<DailyRewardUI>(eUIType::DailyRewardUI);
    UIRegistry::Register<DailyRewardRankUI>(eUIType::DailyRewardRankUI);
}

}  // namespace game
