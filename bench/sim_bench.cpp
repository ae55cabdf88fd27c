// sim_bench: what the autoplay bot costs beside the battle it plays, and how fast whole levels go.
//   BM_StepFrameWithPhysics/N  the battle benchmark's frames: the scripted picks, a pick every 4
//                              frames, through the battle's own call.
//   BM_SimLevel/N              the same level and frames played by the greedy bot: every 4 frames it
//                              looks (a grid of camera rays), decides and taps, the tap going through
//                              the screen's touch path. Target: at most 1.25 x the frames above.
//                              Its play is not the script's (fewer merges, more still frames), so
//                              bot_share also says what the bot itself costs beside the frames it
//                              watched: the time outside them (looks, decisions, the press's way
//                              through the screen's input) over the time in them.
//   BM_WholeLevels             whole levels (stages 2-11, the bot at full speed, open to result),
//                              one after the other on one core: items/s is levels per second.
// The --jobs speed-up is a property of the process pool, measured with brightlake-sim itself
// (bench/sim_jobs.sh).
#include <chrono>

#include <benchmark/benchmark.h>

#include "bench/BattleLevel.h"
#include "engine/app/Time.h"
#include "game/battle/GuideBattleStage1.h"
#include "tools/sim/Bot.h"
#include "tools/sim/SimBattle.h"

namespace {

using namespace game;
using namespace bench;

void BM_StepFrameWithPhysics(benchmark::State& state) {
    StepScriptedFrames(state);
}

void BM_SimLevel(benchmark::State& state) {
    Level& level = TheLevel(static_cast<int>(state.range(0)));
    int merges = 0, taps = 0;
    // Press, release and two frames of thought: one tap every kPickEvery frames, as the script.
    sim::BotOptions options{.strength = sim::BotStrength::Greedy, .thinkFrames = kPickEvery - 2};
    // The frames' own time, from a frame's input hooks to its render hooks; what is left of the
    // iteration is the bot's.
    using Clock = std::chrono::steady_clock;
    Clock::time_point frameStart;
    double inFrames = 0, total = 0;
    const uint64_t begin =
        level.app.Loop().AddHook(eng::FramePhase::Input, [&] { frameStart = Clock::now(); });
    const uint64_t end = level.app.Loop().AddHook(eng::FramePhase::Render, [&] {
        inFrames += std::chrono::duration<double>(Clock::now() - frameStart).count();
    });
    for (auto _ : state) {
        state.PauseTiming();
        level.Restore();
        // The level is stage 1's row: no tutorial finger over it here.
        if (auto* guide = dynamic_cast<GuideBattleStage1*>(&level.Battle())) {
            guide->ClearGuide();
        }
        sim::Bot bot(options);
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        taps = 0;
        // The same number of frames as the script, however many of them the bot spent waiting.
        for (int start = eng::Time::FrameCount(); eng::Time::FrameCount() - start < kFrames;) {
            const sim::BotAction a = bot.Step(level.app);
            taps += a.kind == sim::BotAction::Kind::TapToy ? 1 : 0;
        }
        total += std::chrono::duration<double>(Clock::now() - start).count();
        merges = level.Battle().pile.ledger.merged / 3;
    }
    level.app.Loop().RemoveHook(begin);
    level.app.Loop().RemoveHook(end);
    state.counters["frames"] = kFrames;
    state.counters["merges"] = merges;
    state.counters["taps"] = taps;
    state.counters["bot_share"] = inFrames > 0 ? (total - inFrames) / inFrames : 0;
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_WholeLevels(benchmark::State& state) {
    LevelSlot().reset();  // SimBattle owns the process state while it plays.
    int levels = 0, wins = 0;
    for (auto _ : state) {
        const int stage = 2 + levels % 10;
        auto level = sim::SimBattle::Open(stage, static_cast<uint32_t>(1000 + levels));
        if (!level) {
            state.SkipWithError(level.error().message.c_str());
            break;
        }
        wins += sim::Bot({.strength = sim::BotStrength::Greedy}).Play(**level).win ? 1 : 0;
        ++levels;
    }
    state.counters["win_rate"] = levels > 0 ? static_cast<double>(wins) / levels : 0;
    state.SetItemsProcessed(levels);
}

}  // namespace

BENCHMARK(BM_StepFrameWithPhysics)->Arg(150)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_SimLevel)->Arg(150)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_WholeLevels)->Unit(benchmark::kMillisecond)->Iterations(40);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    LevelSlot().reset();  // Before the engine's own statics go.
    benchmark::Shutdown();
    return 0;
}
