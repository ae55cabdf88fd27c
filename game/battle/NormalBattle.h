// NormalBattle and GoldBattle: the ordinary stage and the gold stage, whose pile holds
// `conditions` kinds of the gold coin toy in place of ordinary kinds. Game thread only.
#pragma once

#include <memory>
#include <vector>

#include "game/battle/BattleBase.h"

namespace game {

class NormalBattle : public BattleBase {
public:
    explicit NormalBattle(int stage) : BattleBase(stage) {}
};

class GoldBattle : public BattleBase {
public:
    explicit GoldBattle(int stage);

    int goldId = 2005;  // The gold toy; 0 once its copies are in the template list.

    eng::GameObject* GetBirthObj(std::vector<std::shared_ptr<const eng::Template>>& birthObjs, int index,
                                 float scale) override;
};

}  // namespace game
