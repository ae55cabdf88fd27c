/*
 * Checks when buffered log lines reach the file. Each test logs through the static Log and then
 * reads the file back from disk, so a line still held in memory shows up as absent. Flushing, a
 * warning and turning buffering off are the three ways to release held lines.
 */
#include "engine/core/Log.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace eng {
namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class BufferedLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::OpenFile(file_);
        Log::SetBuffered(true);
    }
    void TearDown() override {
        Log::SetBuffered(false);
        // Log is shared by the whole process, so the file is closed here, before dir_ is
        // destroyed.
        Log::CloseFile();
    }

    LogCapture quiet_;  // Only the file is read here.
    test::TempDir dir_;
    // Built from dir_, which must therefore stay declared above it.
    std::string file_ = dir_.File("log.txt");
};

TEST_F(BufferedLogTest, InformationWaitsForFlushWhileCapturesSeeItAtOnce) {
    LogCapture capture;
    Log::Info("first request");
    EXPECT_TRUE(capture.Contains("first request"));
    EXPECT_EQ(ReadAll(file_).find("first request"), std::string::npos);

    Log::Flush();
    EXPECT_NE(ReadAll(file_).find("first request"), std::string::npos);
}

TEST_F(BufferedLogTest, AWarningWritesTheHeldLinesFirstInOrder) {
    Log::Info("one");
    Log::Info("two");
    Log::Warning("trouble");
    std::string text = ReadAll(file_);
    size_t one = text.find("one");
    size_t two = text.find("two");
    size_t trouble = text.find("trouble");
    // npos is the largest size_t, so without this check a missing warning would pass the order
    // test below.
    ASSERT_NE(trouble, std::string::npos) << "a warning is never held";
    EXPECT_LT(one, two);
    EXPECT_LT(two, trouble);
}

TEST_F(BufferedLogTest, TurningBufferingOffWritesWhatIsHeld) {
    Log::Info("held");
    Log::SetBuffered(false);
    EXPECT_NE(ReadAll(file_).find("held"), std::string::npos);
    Log::Info("direct");
    EXPECT_NE(ReadAll(file_).find("direct"), std::string::npos);
}

}  // namespace
}  // namespace eng
