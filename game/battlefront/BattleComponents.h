// RegisterBattleComponents: makes the battle's components available to templates by name and the
// battle screen to UIManager. The game's start-up calls it before it loads templates; safe to call
// more than once.
#pragma once

namespace game {

void RegisterBattleComponents();

}  // namespace game
