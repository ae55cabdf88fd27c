// NormalBattle: the ordinary stage; it adds nothing to BattleBase. Game thread only.
#pragma once

#include "game/battle/BattleBase.h"

namespace game {

class NormalBattle : public BattleBase {
public:
    explicit NormalBattle(int stage) : BattleBase(stage) {}
};

}  // namespace game
