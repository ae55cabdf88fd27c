// BattleReplay: what makes a level replayable. Every battle reseeds eng::Random with a seed of
// its own, so the deal and every draw after it follow from that seed; the pointer events the
// frame loop applies from then on are logged with their frame (counted from the reseed) and
// screen point. Seed, stage, the tables' hash and that log replay the level exactly under the
// headless driver's fixed frame time. With the setting "writeReplay" on, the last battle's replay
// is written to <dataDir>/last-battle.replay for bug reports. Game thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ProcessReset.h"
#include "engine/core/Result.h"
#include "engine/input/Input.h"
#include "engine/math/Vec.h"

namespace game {

struct ReplayEvent {
    int frame = 0;  // Frames after the battle's reseed; the event is applied in that frame.
    eng::PointerEvent::Type type = eng::PointerEvent::Type::Down;
    eng::Vec2 position;  // Screen pixels, origin bottom-left.

    bool operator==(const ReplayEvent&) const = default;
};

struct Replay {
    static constexpr int kVersion = 1;
    uint32_t seed = 0;
    int stage = 0;       // 0: an endless run.
    std::string tables;  // Configs::TablesHash() when recorded.
    std::vector<ReplayEvent> events;
    int resultFrame = -1;  // Frame of the level's result; -1 while none came.
    bool win = false;

    bool operator==(const Replay&) const = default;
};

// A line-based text: a version header, then "key value" lines, then one line per event. Positions
// are written as float bit patterns so that a replay reads back to the very same points.
std::string FormatReplay(const Replay& replay);
// Fails on another version, a missing field or a malformed line.
[[nodiscard]] eng::Result<Replay> ParseReplay(std::string_view text);

class BattleReplay {
public:
    // The seed the next battle takes instead of drawing one (once: the battles after it draw
    // theirs again); nullopt cancels it. Replays, the simulator and test fixtures set it.
    static void ForceSeed(std::optional<uint32_t> seed);
    // Called as a battle starts dealing: reseeds eng::Random and starts the log.
    static void BeginBattle(int stage);
    // Called as an endless run's wave starts dealing: reseeds eng::Random from the run's seed and
    // the wave alone, so a wave deals alike however many draws the play before it made.
    static void BeginWave(int wave);
    // Called with the level's result: stops the log and, with "writeReplay" on, writes the file.
    static void EndBattle(bool win);
    // Called as a lost battle is continued (a revival): the log goes on from where it stopped,
    // with the taps made since the result, so the replay covers the whole run; its result is the
    // next one. Nothing after another battle began.
    static void ContinueBattle();
    static bool Recording();
    // Frames since the last BeginBattle; -1 before any.
    static int BattleFrame();
    // The battle being recorded, or the last one ended.
    static const Replay& Last();
    // Drops the log and the forced seed and unhooks from the frame loop (tests between runs).
    static void Reset();
};

inline const eng::ProcessReset::Entry kBattleReplayReset{"BattleReplay", eng::ResetStage::Game,
                                                         [] { BattleReplay::Reset(); }};

}  // namespace game
