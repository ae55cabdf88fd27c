// brightlake-sim: plays many levels headless with the bot and holds the results against the
// difficulty curve. The game is single-threaded with process-wide state, so each job is a process
// of its own, forked before anything of the game starts, that plays its share of the levels and
// sends one line per level back through a pipe.
//
//   brightlake-sim --stages 1-120 --seeds 20 --bot greedy --jobs 4 [--items] [--out DIR]
//
// Writes DIR/sim.csv (figures per stage), DIR/sim.png (win rate and time left against the curve)
// and DIR/balance.md (the stages off the curve), and the replay of every level lost into
// DIR/losses/. A progress line goes to the terminal.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "game/battle/BattleReplay.h"
#include "tools/sim/Balance.h"
#include "tools/sim/Bot.h"
#include "tools/sim/SimBattle.h"

namespace {

using namespace game::sim;

// With these defaults a tap with 40 toys in sight costs 1 + 40 * 0.05 = 3 s of game time.
constexpr float kPlayerSecondsPerTap = 1.0f;
constexpr float kPlayerSecondsPerSeenToy = 0.05f;

// Filled in before the first fork, so every worker starts with its own copy and nothing has to be
// sent to it.
struct Options {
    int firstStage = 1, lastStage = 120;
    int seeds = 20;
    // A player's pace by default (docs/difficulty.md): the curve's time targets are for people.
    BotOptions bot{.secondsPerTap = kPlayerSecondsPerTap, .secondsPerSeenToy = kPlayerSecondsPerSeenToy};
    int jobs = 1;
    int maxFrames = 60 * 60 * 8;  // Eight minutes of game time: past every stage's limit.
    std::string out = "sim-out";
};

void Usage() {
    std::fputs(
        "usage: brightlake-sim [--stages A-B] [--seeds N] [--bot random|greedy|lookahead] [--items]\n"
        "                      [--fast] [--jobs N] [--out DIR]\n"
        "  --fast: the bot taps as fast as the toys settle instead of at a player's pace\n",
        stderr);
}

// Returns false on an unknown option or a missing or refused value. `o` may be half changed by
// then, so the caller has to give up, as main does with status 2.
bool ParseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the option's value by moving `i` past it, so the loop does not read it again as an
        // option. At the end of the line it gives null and leaves `i` alone.
        const auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (a == "--stages") {
            const char* v = next();
            // Both ends are required: "5" converts only one number and is refused, so a single
            // stage is written "5-5".
            if (v == nullptr || std::sscanf(v, "%d-%d", &o.firstStage, &o.lastStage) != 2 ||
                o.firstStage < 1 || o.lastStage < o.firstStage) {
                return false;
            }
        } else if (a == "--seeds") {
            const char* v = next();
            // atoi gives 0 for text without a leading number, so such text fails the same test as
            // 0 and negative counts.
            if (v == nullptr || (o.seeds = std::atoi(v)) < 1) {
                return false;
            }
        } else if (a == "--bot") {
            const char* v = next();
            const auto s = v != nullptr ? ParseBotStrength(v) : std::nullopt;
            if (!s) {
                return false;
            }
            o.bot.strength = *s;
        } else if (a == "--fast") {
            o.bot.secondsPerTap = o.bot.secondsPerSeenToy = 0;
        } else if (a == "--items") {
            o.bot.useItems = true;
        } else if (a == "--jobs") {
            const char* v = next();
            if (v == nullptr || (o.jobs = std::atoi(v)) < 1) {
                return false;
            }
        } else if (a == "--out") {
            const char* v = next();
            if (v == nullptr) {
                return false;
            }
            o.out = v;
        } else {
            return false;
        }
    }
    return true;
}

struct Job {
    int stage;
    uint32_t seed;
};

// The child: plays its levels, one line each on `fd`: stage seed ended win used limit merges
// combo gold stars items frames.
int RunWorker(const Options& o, const std::vector<Job>& jobs, int fd) {
    eng::Log::SetMinLevel(eng::LogLevel::Error);
    for (const Job& j : jobs) {
        // Declared outside the block because the level is destroyed at the block's end. That has
        // to happen before the next Open, since only one SimBattle may live at a time.
        LevelRun run;
        {
            auto level = SimBattle::Open(j.stage, j.seed);
            if (!level) {
                // One level that fails to open ends the whole worker. Its remaining levels go
                // unplayed, and the parent learns of it from the exit status.
                std::fprintf(stderr, "brightlake-sim: %s\n", level.error().message.c_str());
                return 1;
            }
            BotOptions bot = o.bot;
            // The bot's seed comes from the job, not from the worker, so a different --jobs does
            // not change it.
            bot.seed = j.seed;
            run = Bot(bot).Play(**level, o.maxFrames);
            // A lost level's replay, for finding out why (PlayReplay plays it into a level
            // opened with its stage and seed).
            if (run.ended && !run.win) {
                // The temporary stream is flushed and closed at the end of this statement, so the
                // file does not depend on the worker's exit, which runs no destructors.
                std::ofstream(fmt::format("{}/losses/stage{}-seed{}.replay", o.out, j.stage, j.seed))
                    << game::FormatReplay(game::BattleReplay::Last());
            }
        }
        // The order and number of fields must match ParseLine. The time limit travels rounded to
        // whole seconds, the time used with three decimals.
        const std::string line =
            fmt::format("{} {} {} {} {:.3f} {:.0f} {} {} {} {} {} {}\n", j.stage, j.seed, run.ended ? 1 : 0,
                        run.win ? 1 : 0, run.secondsUsed, run.timeLimit, run.merges, run.bestCombo, run.gold,
                        run.stars, run.itemsUsed, run.frames);
        if (write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
            return 1;
        }
    }
    return 0;
}

// Needs all twelve fields. On false `r` may be partly filled and is not to be used.
bool ParseLine(const std::string& line, LevelResult& r) {
    int ended = 0, win = 0;
    const int n = std::sscanf(line.c_str(), "%d %u %d %d %f %f %d %d %d %d %d %d", &r.stage, &r.seed, &ended,
                              &win, &r.run.secondsUsed, &r.run.timeLimit, &r.run.merges, &r.run.bestCombo,
                              &r.run.gold, &r.run.stars, &r.run.itemsUsed, &r.run.frames);
    r.run.ended = ended != 0;
    r.run.win = win != 0;
    return n == 12;
}

// Adds half a second before truncating, so 59.6 becomes 60 and prints "1m00s". Minutes are not
// carried into hours: 3700 s is "61m40s".
std::string Duration(double seconds) {
    const int s = static_cast<int>(seconds + 0.5);
    return s >= 60 ? fmt::format("{}m{:02}s", s / 60, s % 60) : fmt::format("{}s", s);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!ParseArgs(argc, argv, o)) {
        Usage();
        return 2;
    }
    std::vector<Job> all;
    for (int s = o.firstStage; s <= o.lastStage; ++s) {
        for (int k = 1; k <= o.seeds; ++k) {
            // Stage 12 with k = 3 gets seed 12003. Up to 1000 seeds per stage no two stages share
            // one; k = 1001 of stage 1 would equal k = 1 of stage 2.
            all.push_back({s, static_cast<uint32_t>(s * 1000 + k)});
        }
    }
    // No worker is left without a level. ParseArgs guarantees at least one level, so the count
    // stays at 1 or more.
    o.jobs = std::min<int>(o.jobs, static_cast<int>(all.size()));
    std::error_code made;
    // The losses directory must exist before the fork, because the workers open their replay files
    // in it without creating it.
    std::filesystem::create_directories(o.out + "/losses", made);
    // Text still buffered here would be copied into each child and printed again by the child's
    // own flush.
    std::fflush(nullptr);

    // `fd` is the read end of the worker's pipe, -1 once closed; `pending` holds the start of a
    // line whose end has not arrived.
    struct Worker {
        pid_t pid;
        int fd;
        std::string pending;
    };
    std::vector<Worker> workers;
    for (int w = 0; w < o.jobs; ++w) {
        std::vector<Job> mine;
        // Deals the levels out in turn: with 3 jobs, worker 1 gets levels 1, 4, 7 and so on.
        // Shares differ by at most one level, and the late stages are spread over the workers.
        for (size_t i = static_cast<size_t>(w); i < all.size(); i += static_cast<size_t>(o.jobs)) {
            mine.push_back(all[i]);
        }
        int fds[2];
        if (pipe(fds) != 0) {
            std::perror("brightlake-sim: pipe");
            return 1;
        }
        const pid_t pid = fork();
        if (pid < 0) {
            std::perror("brightlake-sim: fork");
            return 1;
        }
        if (pid == 0) {
            close(fds[0]);
            // Read ends inherited from earlier forks would keep those pipes open to a reader even
            // after the parent is gone.
            for (const Worker& other : workers) {
                close(other.fd);
            }
            const int rc = RunWorker(o, mine, fds[1]);
            close(fds[1]);
            // _exit skips the exit handlers and static destructors copied from the parent, and the
            // stdio flush with them, so that is done by hand.
            std::fflush(nullptr);
            _exit(rc);
        }
        // While the parent held a write end, read would never report end of file and the
        // collecting loop would not finish.
        close(fds[1]);
        workers.push_back({pid, fds[0], {}});
    }

    const bool tty = isatty(STDERR_FILENO) != 0;
    const auto start = std::chrono::steady_clock::now();
    std::vector<LevelResult> results;
    size_t open = workers.size();
    bool bad = false;
    while (open > 0) {
        // Closed workers keep their place, so index `i` means the same in both vectors; poll
        // ignores entries with a negative descriptor.
        std::vector<pollfd> fds;
        for (const Worker& w : workers) {
            fds.push_back({w.fd, POLLIN, 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0) {
            std::perror("brightlake-sim: poll");
            return 1;
        }
        for (size_t i = 0; i < workers.size(); ++i) {
            // A hangup can arrive with lines still in the pipe, so it leads to a read like any
            // other event, and only a read that returns nothing closes the pipe.
            if (workers[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) {
                continue;
            }
            char buf[4096];
            const ssize_t n = read(workers[i].fd, buf, sizeof buf);
            if (n <= 0) {
                close(workers[i].fd);
                workers[i].fd = -1;
                --open;
                continue;
            }
            workers[i].pending.append(buf, static_cast<size_t>(n));
            // One read may bring several lines or stop inside one. Whole lines are taken off the
            // front and the rest waits for the next read.
            for (size_t nl; (nl = workers[i].pending.find('\n')) != std::string::npos;) {
                LevelResult r;
                if (ParseLine(workers[i].pending.substr(0, nl), r)) {
                    results.push_back(r);
                } else {
                    bad = true;
                }
                workers[i].pending.erase(0, nl + 1);
            }
        }
        if (tty) {
            const double secs =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const double rate = secs > 0 ? static_cast<double>(results.size()) / secs : 0;
            // With 600 of 2400 levels back after 300 s the rate is 2 per second, and the 1800 left
            // show as "15m00s". Until the first result it shows 0s.
            const double left = rate > 0 ? static_cast<double>(all.size() - results.size()) / rate : 0;
            std::fprintf(stderr, "\r%zu/%zu levels, %.2f levels/s, %s left   ", results.size(), all.size(),
                         rate, Duration(left).c_str());
        }
    }
    for (const Worker& w : workers) {
        int status = 0;
        // Waiting comes after the pipes are drained: a worker blocked on a full pipe would never
        // exit. Death by a signal counts as failure too.
        waitpid(w.pid, &status, 0);
        bad = bad || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    }
    const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (tty) {
        std::fputc('\n', stderr);
    }
    // An incomplete run writes no figures, so a report always covers every level asked for.
    if (bad || results.size() != all.size()) {
        std::fprintf(stderr, "brightlake-sim: %zu of %zu levels came back\n", results.size(), all.size());
        return 1;
    }

    // Results lie in the order they arrived from the workers, not by stage or seed.
    const std::vector<StageFigures> stages = Summarise(results);
    std::error_code ec;
    std::filesystem::create_directories(o.out, ec);
    const std::string how = fmt::format(
        "Stages {}-{}, {} seeds each, the {} bot{} at {:.2f} s a tap plus {:.2f} s per toy in sight, {} "
        "levels in {} "
        "on {} jobs ({:.2f} levels/s).",
        o.firstStage, o.lastStage, o.seeds, BotStrengthName(o.bot.strength),
        o.bot.useItems ? " with items" : " without items", o.bot.secondsPerTap, o.bot.secondsPerSeenToy,
        results.size(), Duration(secs), o.jobs, static_cast<double>(results.size()) / secs);
    std::ofstream(o.out + "/sim.csv") << FormatCsv(stages);
    std::ofstream(o.out + "/balance.md") << FormatReport(stages, how);
    constexpr int kChartPx = 1200;
    // The chart comes last, so when it fails the table and the report are already written.
    if (eng::Result<void> png =
            eng::WritePng(o.out + "/sim.png", kChartPx, kChartPx, DrawChart(stages, kChartPx));
        !png) {
        std::fprintf(stderr, "brightlake-sim: %s\n", png.error().message.c_str());
        return 1;
    }
    std::printf("%s\nwrote %s/sim.csv, %s/sim.png, %s/balance.md\n", how.c_str(), o.out.c_str(),
                o.out.c_str(), o.out.c_str());
    return 0;
}
