// SceneNames: the four scenes the game loads by name. The start-up scene before them has no name.
#pragma once

#include <string_view>

namespace game {

struct SceneNames {
    static constexpr std::string_view loading = "loading";
    static constexpr std::string_view main = "main";
    static constexpr std::string_view battle = "battle";
    static constexpr std::string_view toyroom = "toyroom";
};

}  // namespace game
