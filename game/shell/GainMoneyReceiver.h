// GainMoneyReceiver: what UIManager::ShowGainMoneyUI hands a cash gain to. The cash window
// (game/cash) implements it, so the window manager opens it without knowing the cash code.
#pragma once

#include <functional>

namespace game {

class GainMoneyReceiver {
public:
    virtual ~GainMoneyReceiver() = default;
    // Shows the amount (yuan); cb runs once, as the window closes (may be empty).
    virtual void SetData(float amountYuan, std::function<void()> cb) = 0;
};

}  // namespace game
