// brightlake: the game's entry point. Parses the command line, sets the engine up and runs the
// frame loop, with a window or headless (--headless, for tests, CI and the autoplay bot).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/shell/GameApp.h"

int main(int argc, char** argv) {
    game::GameOptions options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto next = [&](const char* what) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "brightlake: %s needs a value\n", what);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--headless") {
            options.headless = true;
        } else if (arg == "--seconds") {
            options.seconds = std::atof(next("--seconds"));
        } else if (arg == "--frames") {
            options.frames = std::atoi(next("--frames"));
        } else if (arg == "--screenshot") {
            options.screenshot = next("--screenshot");
        } else if (arg == "--stage") {
            options.stage = std::atoi(next("--stage"));
        } else if (arg == "--settings") {
            options.settingsFile = next("--settings");
        } else if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: brightlake [--headless] [--seconds S | --frames N] [--screenshot FILE]\n"
                "                  [--stage N] [--settings FILE]\n");
            return 0;
        } else {
            std::fprintf(stderr, "brightlake: unknown option '%s' (try --help)\n", arg.c_str());
            return 2;
        }
    }
    return game::RunGame(options);
}
