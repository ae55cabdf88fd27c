// UIManager: opens, keeps and closes the game's windows. Not built yet: this holds only the calls
// the game already makes, each a seam (NotBuiltYet) that opens nothing. The window manager
// replaces the bodies; callers and their arguments stay. Game thread only.
#pragma once

#include <functional>

namespace game {

class UIManager {
public:
    // Shows a cash gain: opens the GainMoneyUI window (or takes the open one) and hands it
    // `amountYuan` and `cb` (GainMoneyUI::SetData: "0.35Y"; cb runs once the window has closed;
    // may be empty). Not built yet: shows nothing and never runs cb.
    static void ShowGainMoneyUI(float amountYuan, std::function<void()> cb = {});
};

}  // namespace game
