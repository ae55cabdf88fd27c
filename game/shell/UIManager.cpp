// UIManager: seams until the window manager is built.
#include "game/shell/UIManager.h"

#include <fmt/format.h>

#include "game/shell/NotBuiltYet.h"

namespace game {

void UIManager::ShowGainMoneyUI(float amountYuan, std::function<void()> cb) {
    NotBuiltYet::Call("UIManager::ShowGainMoneyUI", fmt::format("{:.2f}{}", amountYuan, cb ? ", cb" : ""));
}

void UIManager::ShowMessage(const std::string& text) {
    NotBuiltYet::Call("UIManager::ShowMessage", text);
}

void UIManager::ShowShareRecordUI() {
    NotBuiltYet::Call("UIManager::ShowShareRecordUI");
}

}  // namespace game
