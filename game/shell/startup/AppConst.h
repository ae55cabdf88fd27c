// AppConst: build constants. Version is what the game server and the version check see; isRelease
// picks the server's release cloud functions and the release flag of every request (false: the
// test functions, "&release=0").
#pragma once

#include <string_view>

namespace game {

struct AppConst {
    static constexpr std::string_view Version = "1.1.3";
    static constexpr bool isRelease = false;
};

}  // namespace game
