// battle_bench: what the battle's own logic costs per frame beside the physics of the same level.
//   BM_StepFrame/N             BattleBase::StepFrame plus the routines and tweens it runs (flying
//                              coins, the merge effect), no physics step.
//   BM_StepFrameWithPhysics/N  a whole headless frame of the battle screen: physics, StepFrame,
//                              routines, tweens, the screen's counters.
//   BM_PhysicsOnly/N           the same level's world stepped alone: no picks, no game logic. At
//                              72 the endless table's pile (the first wave, as BM_EndlessFrame/72
//                              deals it), else the battle's.
//   BM_BattleScreenFrame/N     a whole headless frame with the head-up display busy: the combo
//                              badge popping and fading, the skill banner, a freeze tint for the
//                              first half second, the canvases laid out into a draw list (no GL).
//   BM_EndlessFrame/N          a whole headless frame of the endless screen (its gauge and tips,
//                              the combo clock between merges) with its first wave of N / 3 kinds
//                              on the table: N = maxToy * 3, a full table that is not yet lost.
//   BM_EndlessFramePlayPace/N  the same endless frame at a player's pace, from the table as the
//                              player finds it: after the restore the pile is stepped alone until
//                              every toy sleeps (untimed), then the script's next pick every 30
//                              frames. What a pick costs the frames after it; no target.
// Counter "awake" (the endless and physics-only cases): bodies awake summed over the frames of an
// iteration, a measure of the physics work that the machine's load does not move.
// N toys (N / 3 kinds) dealt by the battle on the real battle scene and settled. Each iteration
// restores that start state (excluded from the timing: every toy re-made at its saved pose, the
// battle's lists reset) and replays one recorded script over a fixed number of frames: a pick every
// 4 frames, kind after kind, so toys fly into the slots and ten groups merge in every iteration.
// Targets: BM_StepFrameWithPhysics/150 within 1.3 x BM_PhysicsOnly/150, BM_BattleScreenFrame/150
// within 1.5 x BM_PhysicsOnly/150, BM_EndlessFrame/72 within 1.3 x BM_PhysicsOnly/72 (maxToy 24).
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "bench/BattleLevel.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/ui/Canvas.h"

namespace {

using namespace game;
using namespace bench;

void BM_StepFrame(benchmark::State& state) {
    Level& level = TheLevel(static_cast<int>(state.range(0)));
    int merges = 0;
    for (auto _ : state) {
        state.PauseTiming();
        level.Restore();
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) {
            level.PickAt(f);
            level.Battle().StepFrame(nullptr);
            eng::Routines::Tick();
            eng::Tweens::Tick();
        }
        merges = level.Battle().pile.ledger.merged / 3;
        if (!GlobalData::InBattle) {
            const BattleBase& b = level.Battle();
            state.SkipWithError(fmt::format("the script ended the level: time {} pile {} slots {} merges {}",
                                            b.clock.time, b.pile.allObjs ? b.pile.allObjs->size() : 0,
                                            b.slots.restoreObjs.size(), merges)
                                    .c_str());
            break;
        }
    }
    state.counters["frames"] = kFrames;
    state.counters["merges"] = merges;
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_StepFrameWithPhysics(benchmark::State& state) {
    StepScriptedFrames(state);
}

void StepPhysicsAlone(benchmark::State& state, bool endless) {
    Level& level = TheLevel(static_cast<int>(state.range(0)), endless);
    double awakeFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        level.Restore();
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) {
            eng::PhysicsWorld::Get().Step(1.0f / 60.0f);
            awakeFrames +=
                eng::PhysicsWorld::Get().Stats().bodies - eng::PhysicsWorld::Get().Stats().sleepingBodies;
        }
    }
    state.counters["awake"] = awakeFrames / state.iterations();
    state.counters["frames"] = kFrames;
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_PhysicsOnly(benchmark::State& state) {
    StepPhysicsAlone(state, false);
}

void BM_BattleScreenFrame(benchmark::State& state) {
    Level& level = TheLevel(static_cast<int>(state.range(0)));
    int merges = 0;
    size_t uiRecords = 0;
    for (auto _ : state) {
        state.PauseTiming();
        level.Restore();
        state.ResumeTiming();
        level.Battle().clock.freezeTime = 0.5f;
        if (BattleUI* ui = level.ui.Get()) {
            ui->ShowSkillImg(2008);
        }
        for (int f = 0; f < kFrames; ++f) {
            level.PickAt(f);
            level.app.StepFrames(1);
        }
        merges = level.Battle().pile.ledger.merged / 3;
        uiRecords = eng::UiSystem::LastFrame().size();
    }
    state.counters["frames"] = kFrames;
    state.counters["merges"] = merges;
    state.counters["ui_records"] = static_cast<double>(uiRecords);
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_EndlessFrame(benchmark::State& state) {
    const int toys = static_cast<int>(state.range(0));
    Level& level = TheLevel(toys, /*endless=*/true);
    int merges = 0;
    double awakeFrames = 0;
    if (static_cast<int>(level.saved.size()) != toys) {
        state.SkipWithError(fmt::format("the wave dealt {} toys, not {}", level.saved.size(), toys).c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        level.Restore();
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) {
            level.PickAt(f);
            level.app.StepFrames(1);
            awakeFrames +=
                eng::PhysicsWorld::Get().Stats().bodies - eng::PhysicsWorld::Get().Stats().sleepingBodies;
        }
        merges = level.Battle().pile.ledger.merged / 3;
        if (!GlobalData::InBattle) {
            state.SkipWithError("the script ended the run");
            break;
        }
    }
    state.counters["frames"] = kFrames;
    state.counters["merges"] = merges;
    state.counters["awake"] = awakeFrames / state.iterations();
    state.SetItemsProcessed(state.iterations() * kFrames);
}

constexpr int kPlayPickEvery = 30;

void BM_EndlessFramePlayPace(benchmark::State& state) {
    Level& level = TheLevel(static_cast<int>(state.range(0)), /*endless=*/true);
    eng::PhysicsWorld& physics = eng::PhysicsWorld::Get();
    int asleepAtStart = 0;
    double awakeFrames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        level.Restore();
        for (int f = 0; f < kSettleFrames && physics.Stats().sleepingBodies < physics.Stats().bodies; ++f) {
            physics.Step(1.0f / 60.0f);
        }
        asleepAtStart = physics.Stats().sleepingBodies;
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) {
            if (f % kPlayPickEvery == 0) {
                level.PickAt(0);  // Frame 0 of the script always picks: its next pick.
            }
            level.app.StepFrames(1);
            awakeFrames += physics.Stats().bodies - physics.Stats().sleepingBodies;
        }
    }
    state.counters["awake"] = awakeFrames / state.iterations();
    state.counters["frames"] = kFrames;
    state.counters["asleep_at_start"] = asleepAtStart;
    state.SetItemsProcessed(state.iterations() * kFrames);
}

}  // namespace

// Grouped by size, so each level is dealt and settled once.
BENCHMARK(BM_PhysicsOnly)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_StepFrame)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_StepFrameWithPhysics)->Arg(60)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_PhysicsOnly)->Arg(150)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_StepFrame)->Arg(150)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_StepFrameWithPhysics)->Arg(150)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
BENCHMARK(BM_BattleScreenFrame)->Arg(150)->Unit(benchmark::kMillisecond)->Iterations(kIterations);
int main(int argc, char** argv) {
    // The endless table at its limit (maxToy 24 of the shipped table), beside its own pile alone.
    benchmark::RegisterBenchmark("BM_PhysicsOnly",
                                 [](benchmark::State& state) { StepPhysicsAlone(state, true); })
        ->Arg(72)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kIterations);
    benchmark::RegisterBenchmark("BM_EndlessFrame", BM_EndlessFrame)
        ->Arg(72)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kIterations);
    benchmark::RegisterBenchmark("BM_EndlessFramePlayPace", BM_EndlessFramePlayPace)
        ->Arg(72)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kIterations);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    LevelSlot().reset();  // Before the engine's own statics go.
    benchmark::Shutdown();
    return 0;
}
