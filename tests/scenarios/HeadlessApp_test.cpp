// The game binary run headless, as `make play` and CI run it: it boots from its settings, steps
// its start-up scene and says plainly what is not built yet; bad input fails with a message. On
// the player's own data folder it stores true dates (the last run, the offline earnings' start);
// on a chosen one, the fixed test clock's.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include "engine/storage/PlayerPrefs.h"
#include "tests/support/TempDir.h"

namespace {

// The outcome of one launch of the binary; exitCode is -1 when there is no normal exit status to
// report.
struct GameRun {
    int exitCode;
    std::string output;
};

// Runs the binary through the shell, so env must be written as NAME=value assignments and args is
// split on spaces. Stderr is folded into stdout, which lets one string be searched for both normal
// output and error messages.
GameRun RunGame(const std::string& args, const std::string& env = "") {
    std::string cmd = env + " " + std::string(BRIGHTLAKE_BINARY_DIR) + "/brightlake " + args + " 2>&1";
    GameRun run{-1, ""};
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 512> buf{};
    // Reads until end of file before closing the pipe; a line over 511 characters arrives in
    // pieces and is joined again here.
    while (fgets(buf.data(), buf.size(), pipe) != nullptr) {
        run.output += buf.data();
    }
    int status = pclose(pipe);
    // pclose returns a wait status, not the exit code: on Linux, exit 2 comes back as 512. A run
    // ended by a signal gives -1, which matches no expected code.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class HeadlessGame : public ::testing::Test {
protected:
    std::string Env() const { return "BRIGHTLAKE_DATA_DIR=" + dataDir_.string(); }
    eng::test::TempDir temp_{"brightlake-scenario"};
    const std::filesystem::path dataDir_{temp_.File("data")};
};

TEST_F(HeadlessGame, StepsItsStartUpSceneAndNamesWhatIsNotBuilt) {
    GameRun run = RunGame("--headless --seconds 2", Env());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // Two seconds at 60 frames each make 120.
    EXPECT_THAT(run.output, ::testing::HasSubstr("stepped 120 frames"));
    EXPECT_THAT(run.output, ::testing::HasSubstr("progress 100%"));
    EXPECT_THAT(run.output, ::testing::HasSubstr("music: 'main'"));
    EXPECT_THAT(run.output, ::testing::HasSubstr("not built yet"));
    EXPECT_TRUE(std::filesystem::exists(dataDir_ / "prefs.db"));
    EXPECT_TRUE(std::filesystem::exists(dataDir_ / "brightlake.log"));
}

// A window whose swap does not wait for vsync (the off-screen driver has none) is held to the
// start-up's 60 frames per second by the frame pacer; a slow machine may fall below it.
TEST_F(HeadlessGame, AWindowedRunWithoutVsyncIsHeldToTheTargetFrameRate) {
    GameRun run =
        RunGame("--seconds 3",
                Env() + " SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const size_t at = run.output.find(" frames per second over the last ");
    ASSERT_NE(at, std::string::npos) << run.output;
    const size_t from = run.output.rfind(' ', at - 1) + 1;
    const double fps = std::stod(run.output.substr(from, at - from));
    EXPECT_GT(fps, 0.0);
    EXPECT_LE(fps, 65.0) << "the frame pacer holds the target of 60";
    EXPECT_THAT(run.output, ::testing::HasSubstr("(target 60)"));
}

// A stored date of the prefs file, read back as a time stamp of the local zone.
std::optional<std::time_t> StoredTime(const std::filesystem::path& prefs, const std::string& key) {
    if (!eng::PlayerPrefs::Open(prefs.string())) {
        return std::nullopt;
    }
    const std::string stored = eng::PlayerPrefs::GetString(key);
    eng::PlayerPrefs::Close();
    std::tm t{};
    if (std::sscanf(stored.c_str(), "%d-%d-%d,%d:%d:%d", &t.tm_year, &t.tm_mon, &t.tm_mday, &t.tm_hour,
                    &t.tm_min, &t.tm_sec) != 6) {
        return std::nullopt;
    }
    t.tm_year -= 1900;
    t.tm_mon -= 1;
    t.tm_isdst = -1;
    return std::mktime(&t);
}

TEST_F(HeadlessGame, OnThePlayersOwnDataFolderItStoresTheTrueDateOfTheRun) {
    // The data folder at its default place (under XDG_DATA_HOME), as `make play` runs it.
    const std::string env = "env -u BRIGHTLAKE_DATA_DIR XDG_DATA_HOME=" + dataDir_.string();
    const std::time_t before = std::time(nullptr);
    GameRun run = RunGame("--headless --seconds 2", env);
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The last run, and the offline earnings' first collection time, which a fake date would
    // hold back or run ahead.
    for (const char* key : {"lastLoginDate", "lastOfflineEarning"}) {
        std::optional<std::time_t> stored = StoredTime(dataDir_ / "brightlake" / "prefs.db", key);
        ASSERT_TRUE(stored.has_value()) << "no readable " << key;
        // Whole seconds, and the run's game time may run ahead of the wall clock by its 2 s.
        EXPECT_GE(*stored, before - 1) << key;
        EXPECT_LE(*stored, after + 3) << key;
    }
}

TEST_F(HeadlessGame, OnAChosenDataFolderItKeepsTheFixedClockSoRunsRepeat) {
    GameRun run = RunGame("--headless --seconds 2", Env());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ASSERT_TRUE(eng::PlayerPrefs::Open((dataDir_ / "prefs.db").string()));
    const std::string stored = eng::PlayerPrefs::GetString("lastLoginDate");
    const std::string offline = eng::PlayerPrefs::GetString("lastOfflineEarning");
    eng::PlayerPrefs::Close();
    EXPECT_THAT(stored, ::testing::StartsWith("2027-01-01,08:00:0")) << "2027-01-01 00:00 UTC in China time";
    EXPECT_THAT(offline, ::testing::StartsWith("2027-01-01,08:00:0"));
}

TEST_F(HeadlessGame, RefusesBadInputWithAClearMessage) {
    struct Case {
        const char* args;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"--bogus", 2, "unknown option '--bogus'"},
        {"--seconds", 2, "--seconds needs a value"},
        {"--headless --settings /nonexistent-dir/x.json", 0, "stepped"},  // A missing file means defaults.
    };
    // Usage errors exit with 2, while the unreadable settings file below exits with 1.
    for (const Case& c : cases) {
        GameRun run = RunGame(c.args, Env());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.output;
        EXPECT_THAT(run.output, ::testing::HasSubstr(c.says)) << c.args;
    }
    // fopen does not create parent directories; an existing one is no error here.
    std::filesystem::create_directories(dataDir_);
    std::string bad = (dataDir_ / "bad.json").string();
    FILE* f = std::fopen(bad.c_str(), "w");
    // The JSON stops after the colon, so it cannot parse.
    std::fputs("{\"dataDir\": ", f);
    std::fclose(f);
    GameRun run = RunGame("--headless --settings " + bad, Env());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, ::testing::HasSubstr(bad));
}

}  // namespace
