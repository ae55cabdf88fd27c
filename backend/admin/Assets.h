// Assets: the console's style sheet and scripts, compiled into the binary: nothing is loaded
// from the network and nothing needs a build step of its own.
#pragma once

#include <span>
#include <string_view>

namespace srv {

struct ConsoleAsset {
    std::string_view path;  // "/static/console.css"
    std::string_view contentType;
    std::string_view body;
};

std::span<const ConsoleAsset> ConsoleAssets();

}  // namespace srv
