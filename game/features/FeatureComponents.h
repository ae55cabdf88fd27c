// RegisterFeatureWindows: the side features' windows by type and their components by name, so
// templates and UIManager::Show find them. Safe to call more than once.
#pragma once

namespace game {

void RegisterFeatureWindows();

}  // namespace game
