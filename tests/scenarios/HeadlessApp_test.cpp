// The game binary run headless, as `make play` and CI run it: it boots from its settings, steps
// its start-up scene and says plainly what is not built yet; bad input fails with a message.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

struct GameRun {
    int exitCode;
    std::string output;
};

GameRun RunGame(const std::string& args, const std::string& env = "") {
    std::string cmd = env + " " + std::string(BRIGHTLAKE_BINARY_DIR) + "/brightlake " + args + " 2>&1";
    GameRun run{-1, ""};
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) {
        return run;
    }
    std::array<char, 512> buf{};
    while (fgets(buf.data(), buf.size(), pipe) != nullptr) {
        run.output += buf.data();
    }
    int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class HeadlessGame : public ::testing::Test {
protected:
    void SetUp() override {
        dataDir_ = std::filesystem::temp_directory_path() /
                   ("brightlake-scenario-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dataDir_);
    }
    void TearDown() override { std::filesystem::remove_all(dataDir_); }
    std::string Env() const { return "BRIGHTLAKE_DATA_DIR=" + dataDir_.string(); }
    std::filesystem::path dataDir_;
};

TEST_F(HeadlessGame, StepsItsStartUpSceneAndNamesWhatIsNotBuilt) {
    GameRun run = RunGame("--headless --seconds 2", Env());
    EXPECT_EQ(run.exitCode, 0) << run.output;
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
    for (const Case& c : cases) {
        GameRun run = RunGame(c.args, Env());
        EXPECT_EQ(run.exitCode, c.exitCode) << c.args << "\n" << run.output;
        EXPECT_THAT(run.output, ::testing::HasSubstr(c.says)) << c.args;
    }
    std::filesystem::create_directories(dataDir_);
    std::string bad = (dataDir_ / "bad.json").string();
    FILE* f = std::fopen(bad.c_str(), "w");
    std::fputs("{\"dataDir\": ", f);
    std::fclose(f);
    GameRun run = RunGame("--headless --settings " + bad, Env());
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.output, ::testing::HasSubstr(bad));
}

}  // namespace
