// UnlockToy: the window that shows the toys a newly reached stage brings, before the level summary.
// Not built yet: this holds the call the battle makes after a win; the toy-unlock work builds the
// window (its template, the spinning toys) and replaces the body. Game thread only.
#pragma once

#include <functional>
#include <vector>

#include "game/shell/UIBase.h"

namespace game {

class UnlockToy : public UIBase {
public:
    // The toy groups the new stage adds and the action that opens the level summary (run once
    // the window has gone). Not built yet: keeps the action and runs it at once.
    void SetData(std::vector<int> toygroups, std::function<void()> closeAction);

    std::function<void()> closeAction;
};

}  // namespace game
