// The soak run: the real battle headless, level after level and endless run after endless run,
// played by the bot as fast as the toys settle for a stretch of game time (BRIGHTLAKE_SOAK_MINUTES, 5 by
// default; bench/soak.sh runs the hour). Every level must reach its result within its limit and
// the process must not grow: the resident size over the second half stays flat, and the leak
// checker of the sanitised build reads the process at exit. The log line of each level says what
// was played and when, in game time.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "game/battle/BattleReplay.h"
#include "game/battle/EndlessBattle.h"
#include "game/gamedata/GlobalData.h"
#include "tests/soak/support/SoakBudget.h"
#include "tools/sim/Bot.h"
#include "tools/sim/SimBattle.h"

namespace game::sim {
namespace {

constexpr int kFps = 60;
constexpr int kEndlessEvery = 4;  // Every fourth run is an endless one.
// Past every stage's limit: a level still open then is stuck.
constexpr int kLevelFrameLimit = 60 * kFps * 7;
// Allowed growth of the resident size over the second half: allocator and sanitiser caches
// settle, a leak of a level's worth of objects per level does not.
constexpr long kFlatKb = 48 * 1024;

using test::ResidentKb;
using test::SoakMinutes;

int WaveOf() {
    const auto* run = dynamic_cast<const EndlessBattle*>(GlobalData::battleInfo.get());
    return run != nullptr ? run->wave : 0;
}

TEST(Soak, LevelsAndEndlessRunsForAStretchOfGameTimeNeverStickAndNeverGrow) {
    const long budgetFrames = static_cast<long>(SoakMinutes() * 60 * kFps);
    long frames = 0;
    int runs = 0, stuck = 0, wins = 0;
    std::vector<std::pair<long, long>> resident;  // (frames, kB) after each run.
    for (; frames < budgetFrames; ++runs) {
        const bool endless = runs % kEndlessEvery == kEndlessEvery - 1;
        const int stage = 2 + (runs * 7) % 60;
        const uint32_t seed = 5000 + static_cast<uint32_t>(runs);
        auto level = endless ? SimBattle::OpenEndless(seed) : SimBattle::Open(stage, seed);
        ASSERT_TRUE(level) << level.error().message;
        Bot bot({.strength = BotStrength::Greedy, .seed = seed});
        LevelRun run;
        if (endless) {
            // An endless run goes on while it is played well: three waves well, then at random.
            const int start = BattleReplay::BattleFrame();
            for (int i = 0; i < 2000 && (*level)->InBattle() && WaveOf() < 3; ++i) {
                bot.Step(**level);
            }
            run = Bot({.strength = BotStrength::Random, .seed = seed}).Play(**level, kLevelFrameLimit);
            run.frames = BattleReplay::BattleFrame() - start;
        } else {
            run = bot.Play(**level, kLevelFrameLimit);
        }
        const int wave = WaveOf();
        const bool ended = !(*level)->InBattle();
        stuck += ended ? 0 : 1;
        wins += run.win ? 1 : 0;
        std::printf("[soak] %02ld:%02ld %s seed %u: %s after %d frames%s\n", frames / kFps / 60,
                    frames / kFps % 60, endless ? "endless" : ("stage " + std::to_string(stage)).c_str(),
                    seed, !ended ? "STUCK" : (run.win ? "won" : "lost"), run.frames,
                    endless ? (", wave " + std::to_string(wave)).c_str() : "");
        frames += run.frames;
        level->reset();
        resident.emplace_back(frames, ResidentKb());
    }
    std::printf("[soak] %d runs, %d won, %ld minutes of game time; faults injected: none\n", runs, wins,
                frames / kFps / 60);
    EXPECT_EQ(stuck, 0) << "every level reaches its result within its limit";
    ASSERT_GE(resident.size(), 4u) << "enough runs to compare the halves";
    const auto& mid = resident[resident.size() / 2];
    const auto& end = resident.back();
    std::printf("[soak] resident %ld kB at the half, %ld kB at the end\n", mid.second, end.second);
    EXPECT_LE(end.second - mid.second, kFlatKb) << "the resident size over the second half";
}

}  // namespace
}  // namespace game::sim
