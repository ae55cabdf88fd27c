// The first game scene after login. A player below stage 2 has not finished the tutorial level,
// so goes to "battle" with battle items 3001 to 3005 set (not added) to the global table's rows
// 13 to 17 on every such start; everyone else goes to the main menu.
#pragma once

#include <string_view>

namespace game {

// Applies the tutorial's item counts when they apply and returns the scene to load.
std::string_view ChooseFirstScene();

}  // namespace game
