// The simulator: its figures per stage against the curve, and the real brightlake-sim run on a
// few levels in two jobs, writing its CSV, chart and report.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "engine/render/Texture.h"
#include "tools/sim/Balance.h"

namespace game::sim {
namespace {

// Made-up level results are grouped by stage, summarised, then checked as curve verdicts, as a
// report and as CSV rows, with no simulation involved. The last test instead launches the built
// simulator through the shell and reads back what it leaves on disk. The helpers here build one
// result and a stage of ten, so each expected percentage can be worked out by hand.
LevelResult Level(int stage, bool win, float used, float limit) {
    LevelResult r;
    r.stage = stage;
    r.run.ended = true;
    r.run.win = win;
    r.run.secondsUsed = used;
    r.run.timeLimit = limit;
    r.run.merges = win ? 5 : 2;
    r.run.gold = win ? 120 : 40;
    return r;
}

// Ten levels of a stage: `wins` of them won, each won leaving `leftShare` of the limit.
std::vector<LevelResult> Stage(int stage, int wins, double leftShare) {
    std::vector<LevelResult> out;
    for (int i = 0; i < 10; ++i) {
        const bool win = i < wins;
        // A share of 0.6 makes a win use 200 * 0.4 = 80 seconds, while a loss uses the full 200
        // and leaves nothing.
        out.push_back(Level(stage, win, static_cast<float>(win ? 200 * (1 - leftShare) : 200), 200));
    }
    return out;
}

TEST(SimBalance, StagesAreHeldAgainstTheirBandOfTheCurve) {
    struct Case {
        int stage, wins;
        double left;
        std::string off;  // What OffCurve must name; empty: on the curve.
    };
    // Time left is expected to be averaged over wins alone: stage 90 has three wins at 50 % and
    // seven losses at 0 %, which together would give 15 %, inside the band, yet 50 % must be
    // reported.
    const std::vector<Case> cases = {
        {5, 10, 0.6, ""},
        {5, 9, 0.6, "win rate 90 % under at least 95 %"},
        {20, 9, 0.3, ""},
        {20, 10, 0.3, "win rate 100 % over 85-95 %"},
        {45, 8, 0.1, "time left 10 % under 15-35 %"},
        {90, 3, 0.5, "win rate 30 % under 55-75 %; time left 50 % over 10-25 %"},
        {121, 0, 0, ""},  // Past the curve: nothing to hold it against.
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stage);
        const std::vector<StageFigures> f = Summarise(Stage(c.stage, c.wins, c.left));
        ASSERT_EQ(f.size(), 1u);
        EXPECT_EQ(f[0].levels, 10);
        EXPECT_DOUBLE_EQ(f[0].winRate, c.wins / 10.0);
        EXPECT_EQ(OffCurve(f[0]), c.off);
    }
}

TEST(SimBalance, TheReportListsTooHardAndTooEasyStagesWithTheirFiguresAndNoOther) {
    std::vector<LevelResult> all;
    for (auto& part : {Stage(3, 10, 0.6), Stage(15, 5, 0.3), Stage(70, 10, 0.5)}) {
        all.insert(all.end(), part.begin(), part.end());
    }
    const std::vector<StageFigures> f = Summarise(all);
    const std::string report = FormatReport(f, "how");
    const size_t hard = report.find("## Too hard"), easy = report.find("## Too easy");
    ASSERT_NE(hard, std::string::npos);
    ASSERT_NE(easy, std::string::npos);
    EXPECT_NE(report.find("| 15 | 50 % (5/10)"), std::string::npos) << report;
    // `find` gives the first match, so stage 15's first row must lie between the two headings.
    EXPECT_GT(report.find("| 15 |"), hard);
    EXPECT_LT(report.find("| 15 |"), easy);
    EXPECT_GT(report.find("| 70 | 100 % (10/10)"), easy) << report;
    EXPECT_EQ(report.find("| 3 |"), std::string::npos) << "stage 3 is on the curve";
    const std::string csv = FormatCsv(f);
    // Three stages and a header make 4, which holds only if the last row ends in a newline too.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4) << "a header and one row per stage";
}

// Binary mode keeps the PNG's bytes intact. A file that can't be opened yields an empty string.
std::string Slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(SimTool, ARunOfTwoJobsWritesEveryLevelToTheCsvTheChartAndTheReport) {
    const std::filesystem::path out =
        std::filesystem::temp_directory_path() / ("brightlake-sim-" + std::to_string(::getpid()));
    std::filesystem::remove_all(out);
    // The shell opens the error file before the tool starts, so it sits beside the output
    // directory, which has just been removed.
    const std::string cmd = std::string(BRIGHTLAKE_BINARY_DIR) +
                            "/brightlake-sim --stages 1-3 --seeds 2 --jobs 2 --fast --out " + out.string() +
                            " 2>" + (out.string() + ".err") + " >/dev/null";
    // `system` returns a wait status, not an exit code, hence the two macros.
    const int rc = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << Slurp(out.string() + ".err");

    const std::string csv = Slurp(out / "sim.csv");
    std::vector<std::string> rows;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        rows.push_back(line);
    }
    ASSERT_EQ(rows.size(), 4u) << csv;
    EXPECT_EQ(rows[0].rfind("stage,levels,wins,win_rate,", 0), 0u);
    for (int s = 1; s <= 3; ++s) {
        // `rfind` from position 0 matches only at the row's start, and the closing comma keeps 2
        // from matching 20.
        EXPECT_EQ(rows[static_cast<size_t>(s)].rfind(std::to_string(s) + ",2,", 0), 0u)
            << "two levels of stage " << s;
    }
    EXPECT_NE(Slurp(out / "balance.md").find("# Balancing report"), std::string::npos);
    const std::string png = Slurp(out / "sim.png");
    auto chart = eng::DecodeTexture(png, "sim");
    ASSERT_TRUE(chart) << chart.error().message;
    EXPECT_EQ((*chart)->width, 1200);
    EXPECT_EQ(Slurp(out.string() + ".err").find('\r'), std::string::npos)
        << "no progress line off a terminal";
    // A failed ASSERT returns before this, leaving the output in place to look at.
    std::filesystem::remove_all(out);
    std::filesystem::remove(out.string() + ".err");
}

}  // namespace
}  // namespace game::sim
