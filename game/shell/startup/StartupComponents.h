// The start-up flow's components and windows, registered by name for templates and by type for
// UIManager. Called once at start-up (and by tests); safe to call again.
#pragma once

namespace game {

void RegisterStartupComponents();

}  // namespace game
