// BattleType and GoldScale: the mode of a battle and the reward multiplier chosen at settlement.
// The player data store holds the current values (PlayerData::battleType, goldScale); they live
// apart so that battle code can name them without the whole store.
#pragma once

namespace game {

enum class BattleType { normal = 0, endless = 1 };

// 0 (no value named) until the player picks a multiplier at settlement.
enum class GoldScale { x2 = 2, x5 = 5, x10 = 10 };

}  // namespace game
