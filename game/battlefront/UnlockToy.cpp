// UnlockToy: the seam body; the summary must still open after a win.
#include "game/battlefront/UnlockToy.h"

#include <string>
#include <utility>

#include "game/shell/NotBuiltYet.h"

namespace game {

void UnlockToy::SetData(std::vector<int> toygroups, std::function<void()> action) {
    std::string args;
    for (int g : toygroups) {
        args += (args.empty() ? "" : ",") + std::to_string(g);
    }
    NotBuiltYet::Call("UnlockToy::SetData", args);
    closeAction = std::move(action);
    if (closeAction) {
        std::exchange(closeAction, nullptr)();
    }
}

}  // namespace game
