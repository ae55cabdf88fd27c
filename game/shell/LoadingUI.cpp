// LoadingUI: seams until the loading window is built.
#include "game/shell/LoadingUI.h"

#include "game/shell/NotBuiltYet.h"

namespace game {

void LoadingUI::DoWeiXinLogin(const std::string& code) {
    NotBuiltYet::Call("LoadingUI::DoWeiXinLogin", code);
}

}  // namespace game
