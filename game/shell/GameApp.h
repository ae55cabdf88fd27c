// GameApp: sets up the engine for the game (settings, log file, resources, the device store) and
// runs the frame loop until the player quits or a headless run's time is up.
#pragma once

#include <string>

namespace game {

struct GameOptions {
    bool headless = false;
    double seconds = 0;      // Headless: stop after this much game time (0: frames decide).
    int frames = 0;          // Headless: stop after this many frames.
    std::string screenshot;  // Write a PNG of the last frame here.
    int stage = 0;           // Testers: start this stage's level directly.
    std::string settingsFile;
};

// Testers (--stage): straight into the level of `stage` on the battle scene, past the loading
// flow and its login, with the player record in memory only (the device's stored progress stays as
// it was). The back key still opens the exit confirmation.
void StartTesterLevel(int stage);

// Returns the process exit code: 0 on a clean run, 2 when asked for something not built yet.
int RunGame(const GameOptions& options);

}  // namespace game
