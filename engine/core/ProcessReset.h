// ProcessReset: one list of the resets that return the process-wide state (managers, the world,
// input, settings) to what a fresh process has. Tests call ProcessReset::All() before and after
// each run so that no test sees what the one before left; Headless runs it when a run ends.
//
// Each piece of state registers its own reset, next to where the state is defined:
//
//     inline const eng::ProcessReset::Entry kGlobalDataReset{
//         "GlobalData", eng::ResetStage::Game, [] { GlobalData::ResetProcessState(); }};
//
// Put the entry in the header when the state lives there (static inline members), else in the
// .cpp file that defines the state's accessor. A static library's link leaves out a .cpp file
// nothing refers to, and its entry with it; an inline variable in the header is built into every
// file that includes the header, so wherever the state can be touched its reset is registered.
#pragma once

#include <string>
#include <vector>

namespace eng {

// Resets run stage by stage, in this order, and by name within a stage.
enum class ResetStage {
    Screens,   // What holds objects or scene loads across frames: windows, the battle screen.
    Objects,   // The world: every object (their OnDestroy still sees the managers), routine, tween.
    Game,      // The game's managers: the player record, the battle, the adapters, the events.
    Engine,    // Engine services: pointer and key input, the UI event system, HTTP transfers.
    Settings,  // The settings the process started with; last, as resets above may read them.
};

class ProcessReset {
public:
    using Fn = void (*)();

    // Registers a reset at static initialisation. Names are unique; a second entry of a name is
    // ignored, so an entry included twice still runs once.
    struct Entry {
        Entry(const char* name, ResetStage stage, Fn reset);
    };

    // Every registered reset: what a test fixture calls before and after its run.
    static void All();
    // Every reset but the settings': the end of one run of the game inside a process that keeps
    // its configuration, as a restarted game reads the same settings again.
    static void AllButSettings();
    // The registered names in the order they run (for tests).
    static std::vector<std::string> Names();
};

}  // namespace eng
