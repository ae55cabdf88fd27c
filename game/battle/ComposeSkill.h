// ComposeSkill: the skill kinds a toy's or an item's `effect` names (0 = no skill). The battle's
// UseSkill dispatches on them; the tables store them as plain numbers.
#pragma once

namespace game {

enum class ComposeSkill {
    none = 0,
    compose = 1,  // Completes one group in the slots.
    freeze,       // Freezes the clock for `value` seconds more.
    ret,          // Throws the last slot toy of an incomplete group back.
    shuffle,      // Stirs the pile; once whatever the count.
    bomb,         // A bomb whose blast destroys every toy of the kinds it hits.
    addtime,      // Adds `value` seconds.
    magnet,       // Pulls out the `value` kinds nearest to it.
    rocket,       // Sweeps the table, pulls out the first `value` kinds it touches.
    train,        // As rocket, slower.
    horn,         // The horn, then a shuffle.
    gold,         // Extra gold, `value` % of the stage's (not in endless mode).
    gold1,        // As gold.
    star,         // `value` extra stars (not in endless mode).
    wind,         // A whirlwind; may turn into a random skill.
    random,       // A random skill toy's skill; may turn into wind.
    redpacket,    // Fireworks; the in-battle red packet when the server allows it.
};

}  // namespace game
