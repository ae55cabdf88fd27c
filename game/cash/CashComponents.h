// RegisterCashWindows: the cash windows by type and the cash components by name, so templates and
// UIManager::Show find them. Safe to call more than once.
#pragma once

namespace game {

void RegisterCashWindows();

}  // namespace game
