// LoadingUI: the loading window (privacy agreement, login, version check). Not built yet: this
// holds only the calls the game already makes, each a seam (NotBuiltYet) that does nothing. The
// window manager replaces the bodies; callers and their arguments stay. Game thread only.
#pragma once

#include <string>

namespace game {

class LoadingUI {
public:
    // The WeChat authorization code arrived from the Android side ("weiLogin"); logs the player in
    // with it. Not built yet: logs nothing in.
    static void DoWeiXinLogin(const std::string& code);
};

}  // namespace game
