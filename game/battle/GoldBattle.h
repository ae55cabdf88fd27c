// GoldBattle: the gold stage, whose pile holds `conditions` kinds of the gold coin toy in place of
// ordinary kinds (three copies each, merged like any kind). Game thread only.
#pragma once

#include <memory>
#include <vector>

#include "game/battle/BattleBase.h"

namespace game {

class GoldBattle : public BattleBase {
public:
    explicit GoldBattle(int stage);

    static constexpr int kGoldToyId = 2005;
    int goldId = kGoldToyId;  // The gold toy; 0 once its copies are in the template list.

    // On the first call puts the gold toy's copies in place of the ordinary kinds after the first
    // birthObjNums - conditions, in random order; then deals as BattleBase does.
    eng::GameObject* GetBirthObj(std::vector<std::shared_ptr<const eng::Template>>& birthObjs, int index,
                                 float scale) override;
};

}  // namespace game
