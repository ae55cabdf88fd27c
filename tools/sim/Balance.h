// Balance: what the simulator makes of many played levels. Figures per stage, held against the
// difficulty curve of docs/difficulty.md, written as CSV, a chart and a Markdown report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/sim/Bot.h"

namespace game::sim {

struct LevelResult {
    int stage = 0;
    uint32_t seed = 0;
    LevelRun run;
};

// The curve's target for a range of stages: the win rate and, at a win, the median share of the
// time limit still left on the clock.
struct CurveTarget {
    int from = 0, to = 0;
    double winMin = 0, winMax = 1;
    double leftMin = 0, leftMax = 1;
};
const std::vector<CurveTarget>& Curve();
const CurveTarget* TargetFor(int stage);  // Null past the curve.

struct StageFigures {
    int stage = 0;
    int levels = 0;
    int wins = 0;
    int unfinished = 0;            // Levels that reached no result within the frame budget.
    double winRate = 0;            // wins / levels.
    double medianSecondsUsed = 0;  // Over the wins; 0 without one.
    double medianLeftShare = 0;    // Time left / limit at a win, median over the wins.
    double timeLimit = 0;
    double merges = 0, bestCombo = 0, gold = 0, stars = 0, itemsUsed = 0;  // Means over all levels.
    double goldPerWin = 0;                                                 // Mean gold of the won levels.
};

// One row per stage, in stage order.
std::vector<StageFigures> Summarise(const std::vector<LevelResult>& results);

// How a stage stands against the curve: empty when on it, else what is off ("win rate 40 % below
// 55-75 %", ...).
std::string OffCurve(const StageFigures& f);

std::string FormatCsv(const std::vector<StageFigures>& stages);
// The stages off the curve, too hard first, each with its figures; `how` says how the run was made.
std::string FormatReport(const std::vector<StageFigures>& stages, const std::string& how);
// Win rate and time left per stage over the target bands, RGBA8 (top row first), size x size.
std::vector<uint8_t> DrawChart(const std::vector<StageFigures>& stages, int size);

}  // namespace game::sim
