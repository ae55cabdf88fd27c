// Benchmarks for the design tables: parsing the shipped "Configs/base" completely (all eighteen
// tables), against the bare baseline of reading the same text and cutting it into lines and cells.
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/resources/Resources.h"
#include "game/gamedata/Configs.h"

namespace {

// Adding up the sizes calls the accessor of each of the eighteen tables once, and DoNotOptimize
// keeps the otherwise unused sum from being dropped. A table left out here would not count towards
// the parse time.
void TouchAllTables() {
    using game::Configs;
    benchmark::DoNotOptimize(Configs::combo().size() + Configs::dailyReward().size() +
                             Configs::ecpm().size() + Configs::endless().size() + Configs::global().size() +
                             Configs::item().size() + Configs::miracle().size() + Configs::name().size() +
                             Configs::rankReward().size() + Configs::redPacket().size() +
                             Configs::redPacketGlobal().size() + Configs::shop().size() +
                             Configs::signIn().size() + Configs::stage().size() + Configs::starBox().size() +
                             Configs::task().size() + Configs::toies().size() + Configs::turntable().size());
}

void BM_ParseConfigs(benchmark::State& state) {
    for (auto _ : state) {
        // Throwing the previous iteration's tables away is not part of parsing them.
        state.PauseTiming();
        // Update runs while the timer is paused, so only TouchAllTables is timed.
        game::Configs::Update();
        state.ResumeTiming();
        TouchAllTables();
    }
    // The counter covers three of the tables, not the rows of the whole parse.
    state.counters["rows"] = static_cast<double>(
        game::Configs::stage().size() + game::Configs::combo().size() + game::Configs::rankReward().size());
}
BENCHMARK(BM_ParseConfigs)->Unit(benchmark::kMicrosecond);

void BM_SplitLines(benchmark::State& state) {
    // Lives outside the loop so that clear() keeps its capacity and later iterations rarely
    // allocate.
    std::vector<std::string_view> cells;
    for (auto _ : state) {
        // Reading the text is timed on purpose, as the parse being compared reads it too. The cell
        // views point into this string and hold only for the current iteration.
        std::string text = eng::Resources::LoadText("Configs/base").value();
        size_t count = 0;
        std::string_view rest = text;
        while (!rest.empty()) {
            const size_t lineEnd = rest.find('\n');
            std::string_view line = rest.substr(0, lineEnd);
            // Without a newline the rest becomes empty and ends the loop, so a trailing newline
            // adds no extra empty line.
            rest = lineEnd == std::string_view::npos ? std::string_view{} : rest.substr(lineEnd + 1);
            cells.clear();
            // Every line yields at least one cell: "a&b&" gives "a", "b" and an empty one, and an
            // empty line gives a single empty cell.
            while (true) {
                const size_t cellEnd = line.find('&');
                cells.push_back(line.substr(0, cellEnd));
                if (cellEnd == std::string_view::npos) {
                    break;
                }
                line.remove_prefix(cellEnd + 1);
            }
            count += cells.size();
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_SplitLines)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
