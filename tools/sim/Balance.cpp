// Balance: per-stage figures, the curve's targets, the CSV, the report and the chart.
#include "tools/sim/Balance.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <fmt/format.h>

#include "tools/skillicons/Painter.h"

namespace game::sim {
namespace {

// Turns the results of many simulated levels into per-stage figures, and turns those into CSV, a
// Markdown report and a chart. Summarise comes first: it groups the results by stage and averages
// them, and the three output functions read nothing but its rows. The target table in Curve is the
// one source for what counts as on the curve: TargetFor looks a stage up in it, OffCurve words the
// misses, the report sorts by them and the chart paints the same limits as bands. The chart is
// drawn in two passes, shapes on a canvas in units from -1 to 1 with y upwards, then labels
// straight into the finished pixels with y downwards.
double Median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    // Sorting is why the vector is taken by value: the caller's list keeps its order. With an even
    // count the two middle values are averaged, so {10, 1, 4, 3} gives (3 + 4) / 2 = 3.5.
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Rounding is for display alone; the limits are compared unrounded. A win rate of 0.953 against a
// top of 0.95 is therefore off the curve, although it prints as 95 %.
std::string Percent(double share) {
    return fmt::format("{:.0f} %", share * 100);
}

std::string Band(double lo, double hi) {
    // A share cannot exceed 1, so a band that reaches it has no upper side to miss: 0.95 to 1.0
    // reads "at least 95 %", while 0.70 to 0.85 reads "70-85 %".
    if (hi >= 1) {
        return fmt::format("at least {:.0f} %", lo * 100);
    }
    return fmt::format("{:.0f}-{:.0f} %", lo * 100, hi * 100);
}

// ---- a small bitmap font for the chart's labels (5 x 7, the characters the chart writes) -------

struct Glyph {
    char c;
    // Top row first, '#' for a set dot. Write reads five characters of each row without checking
    // the length, so a new glyph needs seven full rows of five.
    const char* rows[7];
};

constexpr Glyph kFont[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'2', {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'5', {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'%', {"##...", "##..#", "...#.", "..#..", ".#...", "#..##", "...##"}},
    {'-', {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'B', {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {'D', {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".###."}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'U', {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'W', {"#...#", "#...#", "#...#", "#.#.#", "#.#.#", "##.##", "#...#"}},
};

struct Image {
    int size;
    // A reference, not a copy: what is written here lands in the caller's buffer, which must
    // outlive the Image and hold size * size * 4 bytes.
    std::vector<uint8_t>& px;
    void Put(int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        // Clipping both axes matters for x too, since an x past the right edge would otherwise
        // land in the next row of the buffer.
        if (x < 0 || y < 0 || x >= size || y >= size) {
            return;
        }
        uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
        // Overwrites rather than blends, and sets full alpha, so text is opaque over whatever the
        // canvas drew.
        p[0] = r, p[1] = g, p[2] = b, p[3] = 255;
    }
    // Text with its top-left corner at (x, y) in pixels from the top-left; `scale` pixels per dot.
    void Write(int x, int y, std::string_view text, int scale) {
        for (char ch : text) {
            for (const Glyph& g : kFont) {
                if (g.c != ch) {
                    continue;
                }
                for (int row = 0; row < 7; ++row) {
                    for (int col = 0; col < 5; ++col) {
                        if (g.rows[row][col] != '#') {
                            continue;
                        }
                        for (int dy = 0; dy < scale; ++dy) {
                            for (int dx = 0; dx < scale; ++dx) {
                                Put(x + col * scale + dx, y + row * scale + dy, 40, 40, 48);
                            }
                        }
                    }
                }
            }
            // Five dots of glyph and one of gap. The step is taken even when the font has no such
            // character, which is how a space works without a glyph.
            x += 6 * scale;
        }
    }
    static int Width(std::string_view text, int scale) {
        // The last character's gap is taken off so that centred and right-aligned text sits true:
        // "50%" at scale 2 is 3 * 12 - 2 = 34 pixels.
        return static_cast<int>(text.size()) * 6 * scale - scale;
    }
};

}  // namespace

// Each row is first stage, last stage, lowest and highest win rate, lowest and highest share of
// time left. The ranges are inclusive and must not overlap, as TargetFor takes the first match.
// The table is static, so pointers into it stay valid.
const std::vector<CurveTarget>& Curve() {
    // docs/difficulty.md, "What the simulator should find".
    static const std::vector<CurveTarget> curve = {
        {1, 10, 0.95, 1.0, 0.40, 1.0},
        {11, 30, 0.85, 0.95, 0.25, 0.45},
        {31, 60, 0.70, 0.85, 0.15, 0.35},
        {61, 120, 0.55, 0.75, 0.10, 0.25},
    };
    return curve;
}

const CurveTarget* TargetFor(int stage) {
    for (const CurveTarget& t : Curve()) {
        if (stage >= t.from && stage <= t.to) {
            return &t;
        }
    }
    return nullptr;
}

std::vector<StageFigures> Summarise(const std::vector<LevelResult>& results) {
    // The ordered map is what puts the rows in stage order, whatever order the results came in. It
    // holds pointers into results, so nothing is copied. A stage enters it together with its first
    // level, so no group is empty and the divisions below never see zero.
    std::map<int, std::vector<const LevelResult*>> byStage;
    for (const LevelResult& r : results) {
        byStage[r.stage].push_back(&r);
    }
    std::vector<StageFigures> out;
    for (const auto& [stage, levels] : byStage) {
        StageFigures f;
        f.stage = stage;
        f.levels = static_cast<int>(levels.size());
        std::vector<double> used, left;
        double winGold = 0;
        for (const LevelResult* r : levels) {
            const LevelRun& run = r->run;
            // The longest limit among the stage's levels, not a mean.
            f.timeLimit = std::max(f.timeLimit, static_cast<double>(run.timeLimit));
            f.unfinished += run.ended ? 0 : 1;
            // From here to the division by n the mean fields hold running sums.
            f.merges += run.merges;
            f.bestCombo += run.bestCombo;
            f.gold += run.gold;
            f.stars += run.stars;
            f.itemsUsed += run.itemsUsed;
            if (run.win) {
                ++f.wins;
                winGold += run.gold;
                used.push_back(run.secondsUsed);
                if (run.timeLimit > 0) {
                    // A win logged past its limit counts as nothing left instead of a negative
                    // share. Levels without a limit are kept out, as they have no share to take.
                    left.push_back(std::max(0.0, 1.0 - run.secondsUsed / run.timeLimit));
                }
            }
        }
        // Held as a double so that wins / n is a true fraction: 3 wins in 4 levels give 0.75, not
        // 0.
        const double n = f.levels;
        f.winRate = f.wins / n;
        f.medianSecondsUsed = Median(used);
        f.medianLeftShare = Median(left);
        f.merges /= n;
        f.bestCombo /= n;
        f.gold /= n;
        f.stars /= n;
        f.itemsUsed /= n;
        f.goldPerWin = f.wins > 0 ? winGold / f.wins : 0;
        out.push_back(f);
    }
    return out;
}

std::string OffCurve(const StageFigures& f) {
    const CurveTarget* t = TargetFor(f.stage);
    if (t == nullptr) {
        return {};
    }
    std::vector<std::string> off;
    if (f.winRate < t->winMin || f.winRate > t->winMax) {
        off.push_back(fmt::format("win rate {} {} {}", Percent(f.winRate),
                                  f.winRate < t->winMin ? "under" : "over", Band(t->winMin, t->winMax)));
    }
    // Without a win the median is a placeholder 0, not a measurement, so it is not judged. Such a
    // stage is still reported, because every win-rate floor in the table is above 0.
    if (f.wins > 0 && (f.medianLeftShare < t->leftMin || f.medianLeftShare > t->leftMax)) {
        off.push_back(fmt::format("time left {} {} {}", Percent(f.medianLeftShare),
                                  f.medianLeftShare < t->leftMin ? "under" : "over",
                                  Band(t->leftMin, t->leftMax)));
    }
    std::string s;
    for (const std::string& o : off) {
        s += (s.empty() ? "" : "; ") + o;
    }
    return s;
}

std::string FormatCsv(const std::vector<StageFigures>& stages) {
    std::string out =
        "stage,levels,wins,win_rate,median_seconds_used,median_time_left_share,time_limit,merges,best_combo,"
        "gold,gold_per_win,stars,items_used,unfinished,target_win_min,target_win_max,target_left_min,"
        "target_left_max\n";
    for (const StageFigures& f : stages) {
        const CurveTarget* t = TargetFor(f.stage);
        out += fmt::format(
            "{},{},{},{:.3f},{:.1f},{:.3f},{:.0f},{:.2f},{:.2f},{:.1f},{:.1f},{:.1f},{:.2f},{},", f.stage,
            f.levels, f.wins, f.winRate, f.medianSecondsUsed, f.medianLeftShare, f.timeLimit, f.merges,
            f.bestCombo, f.gold, f.goldPerWin, f.stars, f.itemsUsed, f.unfinished);
        // The row so far ends in a comma, so three more commas and the line end make four empty
        // target fields. Stages past the curve thus keep the same column count as the header.
        out += t != nullptr ? fmt::format("{:.2f},{:.2f},{:.2f},{:.2f}\n", t->winMin, t->winMax, t->leftMin,
                                          t->leftMax)
                            : ",,,\n";
    }
    return out;
}

std::string FormatReport(const std::vector<StageFigures>& stages, const std::string& how) {
    std::vector<const StageFigures*> hard, easy;
    for (const StageFigures& f : stages) {
        const CurveTarget* t = TargetFor(f.stage);
        if (t == nullptr || OffCurve(f).empty()) {
            continue;
        }
        // One shortfall is enough to call a stage too hard, even if its other figure is over the
        // band. Stage 20 with a 97 % win rate but 10 % time left goes under "Too hard"; "Too easy"
        // takes those that only overshoot.
        const bool tooHard = f.winRate < t->winMin || (f.wins > 0 && f.medianLeftShare < t->leftMin);
        (tooHard ? hard : easy).push_back(&f);
    }
    std::string out = "# Balancing report\n\n" + how + "\n\n";
    out += fmt::format("{} stages simulated; {} off the curve: {} too hard, {} too easy.\n\n", stages.size(),
                       hard.size() + easy.size(), hard.size(), easy.size());
    auto table = [&out](const char* title, const std::vector<const StageFigures*>& rows) {
        out += fmt::format("## {}\n\n", title);
        if (rows.empty()) {
            out += "None.\n\n";
            return;
        }
        out +=
            "| stage | win rate | time left at a win | limit, s | merges | best combo | gold per win | what "
            "is off |\n";
        out += "|---|---|---|---|---|---|---|---|\n";
        for (const StageFigures* f : rows) {
            out += fmt::format("| {} | {} ({}/{}) | {} | {:.0f} | {:.1f} | {:.1f} | {:.0f} | {} |\n",
                               f->stage, Percent(f->winRate), f->wins, f->levels,
                               f->wins > 0 ? Percent(f->medianLeftShare) : "-", f->timeLimit, f->merges,
                               f->bestCombo, f->goldPerWin, OffCurve(*f));
        }
        out += "\n";
    };
    table("Too hard", hard);
    table("Too easy", easy);
    return out;
}

std::vector<uint8_t> DrawChart(const std::vector<StageFigures>& stages, int size) {
    using namespace skillicons;
    Canvas c(size);
    // Starting at 10 keeps the first block of stages whole on the axis even for a short run or an
    // empty list.
    int last = 10;
    for (const StageFigures& f : stages) {
        last = std::max(last, f.stage);
    }
    // Icon units: x from -0.78 (stage 1) to 0.94 (the last stage); two panels stacked.
    const float x0 = -0.78f, x1 = 0.94f;
    const auto X = [&](double stage) {
        return x0 + (x1 - x0) * static_cast<float>((stage - 1) / std::max(1, last - 1));
    };
    struct Panel {
        float bottom, top;
    };
    const Panel panels[2] = {{0.12f, 0.84f}, {-0.86f, -0.14f}};
    const auto Y = [&](const Panel& p, double share) {
        // Clamping keeps a share outside 0 to 1 on the panel's edge. In the upper panel 0.70 maps
        // to 0.12 + 0.72 * 0.70 = 0.624.
        return p.bottom + (p.top - p.bottom) * static_cast<float>(std::clamp(share, 0.0, 1.0));
    };
    const Rgba ink = Hex("#282830");
    const Rgba grid = Hex("#c8c8d0");
    const Rgba band = Hex("#5cb85c", 0.28f);
    const Rgba onCurve = Hex("#2f6fd0");
    const Rgba offCurve = Hex("#d0402f");
    c.Fill(Box({0, 0}, {1, 1}), Hex("#fbfbf8"));
    // Half the distance between two stages. Bands and panels reach this far beyond their end
    // stages, so neighbouring bands meet midway, stages 1-10 and 11-30 at 10.5, and the end dots
    // are not cut through.
    const float half = 0.5f * (x1 - x0) / static_cast<float>(std::max(1, last - 1));
    for (int panel = 0; panel < 2; ++panel) {
        const Panel& p = panels[panel];
        c.Fill(Box({(x0 + x1) / 2, (p.bottom + p.top) / 2}, {(x1 - x0) / 2 + half, (p.top - p.bottom) / 2}),
               Hex("#f0f0ec"));
        // The target bands.
        for (const CurveTarget& t : Curve()) {
            if (t.from > last) {
                continue;
            }
            const double lo = panel == 0 ? t.winMin : t.leftMin;
            const double hi = panel == 0 ? t.winMax : t.leftMax;
            // The range is cut at the last stage drawn, or the band would run past the panel.
            const float l = X(t.from) - half, r = X(std::min(t.to, last)) + half;
            const float b = Y(p, lo), tp = Y(p, hi);
            c.Fill(Box({(l + r) / 2, (b + tp) / 2}, {(r - l) / 2, (tp - b) / 2}), band);
        }
        // 0, 50 and 100 %, and a line between blocks of ten.
        for (double share : {0.0, 0.5, 1.0}) {
            c.Fill(Segment({x0 - half, Y(p, share)}, {x1 + half, Y(p, share)}, 0.002f), grid);
        }
        for (int s = 10; s < last; s += 10) {
            c.Fill(Segment({X(s + 0.5), p.bottom}, {X(s + 0.5), p.top}, 0.0015f), grid);
        }
        // The figures: a line through them, a dot per stage, red where the stage is off the curve.
        std::vector<P> line;
        Sdf on, off;
        for (const StageFigures& f : stages) {
            // A stage without a win has no time left to plot; the line joins its neighbours
            // directly.
            if (panel == 1 && f.wins == 0) {
                continue;
            }
            const P at{X(f.stage), Y(p, panel == 0 ? f.winRate : f.medianLeftShare)};
            line.push_back(at);
            const CurveTarget* t = TargetFor(f.stage);
            const double v = panel == 0 ? f.winRate : f.medianLeftShare;
            // Each panel judges its own figure, so a stage can be red in one and blue in the
            // other. Stages past the curve have no target and count as on it.
            const bool inBand = t == nullptr || (panel == 0 ? v >= t->winMin && v <= t->winMax
                                                            : v >= t->leftMin && v <= t->leftMax);
            Sdf dot = Circle(at, std::clamp(half * 0.8f, 0.004f, 0.012f));
            Sdf& into = inBand ? on : off;
            // The first dot starts the shape, since there is nothing yet to unite it with.
            // Gathering the dots allows one fill per colour, and the red fill comes last so that
            // it shows where dots overlap.
            into = into ? Union(into, dot) : dot;
        }
        if (line.size() >= 2) {
            c.Fill(Polyline(line, 0.0025f), WithAlpha(onCurve, 0.6f));
        }
        if (on) {
            c.Fill(on, onCurve);
        }
        if (off) {
            c.Fill(off, offCurve);
        }
    }
    std::vector<uint8_t> px = c.Rgba8();
    Image img{size, px};
    const auto PX = [size](float x) { return static_cast<int>(std::lround((x + 1) / 2 * size)); };
    // Flips y, as the canvas counts upwards and pixel rows downwards: at size 800, y = 0.84
    // becomes row 64.
    const auto PY = [size](float y) { return static_cast<int>(std::lround((1 - y) / 2 * size)); };
    // Whole pixels per dot, by integer division: 1 below size 800, 2 from there. Titles use half
    // as much again, which at scale 1 rounds down to the same size.
    const int scale = std::max(1, size / 400);
    const int gh = 7 * scale;
    img.Write(PX(x0), PY(panels[0].top) - gh * 2 - scale * 2, "WIN RATE", scale + scale / 2);
    img.Write(PX(x0), PY(panels[1].top) - gh * 2 - scale * 2, "TIME LEFT AT A WIN", scale + scale / 2);
    for (const Panel& p : panels) {
        for (double share : {0.0, 0.5, 1.0}) {
            const std::string label = fmt::format("{:.0f}%", share * 100);
            // Right-aligned to end three dots left of the grid line, and raised by half the text
            // height to centre on it.
            img.Write(PX(x0 - half) - Image::Width(label, scale) - 3 * scale, PY(Y(p, share)) - gh / 2, label,
                      scale);
        }
        // Labels run 1, 10, 20 and so on; adding ten to 1 would give 11, 21 instead.
        for (int s = 1; s <= last; s = s == 1 ? 10 : s + 10) {
            const std::string label = std::to_string(s);
            img.Write(PX(X(s)) - Image::Width(label, scale) / 2, PY(p.bottom) + 2 * scale, label, scale);
        }
    }
    const std::string axis = "STAGE";
    // Clears the stage numbers, which start two dots below the panel and are gh tall, and leaves
    // three more dots of space.
    img.Write(PX(x1) - Image::Width(axis, scale), PY(panels[1].bottom) + gh + 5 * scale, axis, scale);
    return px;
}

}  // namespace game::sim
