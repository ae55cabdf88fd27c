// GoldBattle: on its first deal it puts the gold toy's copies in place of the ordinary kinds after
// the first birthObjNums - conditions.
#include "game/battle/GoldBattle.h"

#include <algorithm>
#include <utility>

#include "engine/core/Log.h"
#include "engine/resources/Template.h"
#include "game/gamedata/Utils.h"

namespace game {

GoldBattle::GoldBattle(int stage) : BattleBase(stage) {}

eng::GameObject* GoldBattle::GetBirthObj(std::vector<std::shared_ptr<const eng::Template>>& birthObjs,
                                         int index, float scale) {
    if (goldId != 0) {
        const std::string goldName = std::to_string(goldId);
        const auto goldIt = std::find_if(birthObjs.begin(), birthObjs.end(),
                                         [&](const auto& t) { return t->Name() == goldName; });
        if (goldIt == birthObjs.end()) {
            ENG_LOG_WARN("game",
                         "GoldBattle stage {}: its toy groups hold no toy {}; dealt as a normal stage",
                         stageCfg.id, goldName);
        } else {
            const std::shared_ptr<const eng::Template> goldTmpl = *goldIt;
            // The ordinary kinds are the first templates other than the gold one: taking the first
            // birthObjNums - conditions entries as they stand would deal the gold toy once more
            // whenever it lies among them.
            const int ordinary = std::max(0, pile.birthObjNums - stageCfg.conditions);
            std::vector<std::shared_ptr<const eng::Template>> dealt;
            for (const auto& t : birthObjs) {
                if (static_cast<int>(dealt.size()) >= ordinary) {
                    break;
                }
                if (t != goldTmpl) {
                    dealt.push_back(t);
                }
            }
            for (int c = 0; c < stageCfg.conditions; ++c) {
                dealt.push_back(goldTmpl);
            }
            mShuffleByKeys(dealt);
            birthObjs = std::move(dealt);
        }
        goldId = 0;
    }
    return BattleBase::GetBirthObj(birthObjs, index, scale);
}

}  // namespace game
