// SimBattle: one level of the real game headless, for the simulator, its bot and replays: the
// shipped tables, the battle scene and screen as the game opens them, a player whose record says
// `stage`, real physics under the headless driver's fixed frame time, and the battle's seed forced.
// It owns the game's process-wide state while it lives: one at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/app/Headless.h"
#include "engine/core/Result.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BattleReplay.h"

namespace game::sim {

class SimBattle {
public:
    // Opens the level and steps until its pile is dealt and play starts.
    [[nodiscard]] static eng::Result<std::unique_ptr<SimBattle>> Open(int stage, uint32_t seed);
    // An endless run on its own screen, opened the same way: play starts with the first wave.
    [[nodiscard]] static eng::Result<std::unique_ptr<SimBattle>> OpenEndless(uint32_t seed);
    ~SimBattle();
    SimBattle(const SimBattle&) = delete;
    SimBattle& operator=(const SimBattle&) = delete;

    eng::Headless& App() { return *app_; }
    // The battle being played; null once the screen let go of it.
    BattleBase* Battle() const;
    bool InBattle() const;

private:
    SimBattle();
    [[nodiscard]] static eng::Result<std::unique_ptr<SimBattle>> OpenAs(int stage, uint32_t seed,
                                                                        bool endless);
    std::unique_ptr<eng::Headless> app_;
};

// A hash of what a level leaves behind: stage, gold, stars, the inventory, the battle's clock,
// merge count and ledger, and every dealt toy still there (kind, state, exact pose), 16 hex digits.
std::string FinalStateHash();

struct ReplayRun {
    std::string error;     // Empty when the replay could be played.
    int resultFrame = -1;  // Frame of the result, counted as the recording counts; -1: none came.
    bool win = false;
};

// Plays a replay into the open level: each event is queued so that it applies in its own frame
// (frames counted from the battle's reseed). The level must have been opened with the replay's
// seed and stage and the tables must hash alike. Steps until the result (the last one, when the
// battle was continued after a loss) or maxFrames.
ReplayRun PlayReplay(SimBattle& level, const Replay& replay, int maxFrames = 60 * 60 * 8);

}  // namespace game::sim
