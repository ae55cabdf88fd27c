// Whole-file writes checked to the last byte: a full disk (the real /dev/full and the test fault)
// is an error naming the path and the reason, and leaves no short file; WritePng goes through it.
#include "engine/storage/FileWrite.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/ProcessReset.h"
#include "engine/render/Texture.h"
#include "tests/support/TempDir.h"

namespace eng {
namespace {

using ::testing::HasSubstr;

// Reads through stream-buffer iterators, which keep whitespace and NUL bytes. A missing file reads
// as an empty string.
std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileWriteTest : public ::testing::Test {
protected:
    void TearDown() override { ProcessReset::All(); }
    test::TempDir dir_{"brightlake-filewrite"};
};

TEST_F(FileWriteTest, WritesTheBytesAndReplacesAnOlderFile) {
    const std::string path = dir_.File("a.bin");
    // The old text is 27 bytes, so a write that failed to truncate would leave its tail behind the
    // 4 new bytes. The temporary stream closes at the end of this statement, before the write
    // under test.
    std::ofstream(path) << "an older and longer content";
    const std::vector<uint8_t> bytes{1, 2, 0, 255};
    ASSERT_TRUE(WriteFileBytes(path, bytes));
    // The length is passed because the literal holds a NUL, where a plain C string would end.
    EXPECT_EQ(ReadBytes(path), std::string("\x01\x02\x00\xff", 4));
}

TEST_F(FileWriteTest, AFailedWriteNamesThePathAndTheReasonAndLeavesNoFile) {
    struct Case {
        const char* name;
        int fault;          // The injected errno; 0: none.
        const char* where;  // File name under the temp dir, or an absolute path.
        const char* reason;
    };
    const Case cases[] = {
        {"the fault's full disk", ENOSPC, "full.png", "No space left on device"},
        {"the fault's I/O error", EIO, "io.png", "Input/output error"},
        {"a real full device", 0, "/dev/full", "No space left on device"},
        {"a folder that is not there", 0, "missing/x.png", "No such file or directory"},
    };
    const std::vector<uint8_t> bytes(4096, 7);
    for (const Case& c : cases) {
        // Set anew for each row, so the injected errno of one row cannot reach the next. A row
        // with 0 installs an empty function and meets the system's own error.
        SetFileWriteFault(c.fault != 0 ? FileWriteFault([&c](const std::string&) { return c.fault; })
                                       : FileWriteFault());
        const std::string path = c.where[0] == '/' ? c.where : dir_.File(c.where);
        Result<void> written = WriteFileBytes(path, bytes);
        ASSERT_FALSE(written) << c.name;
        EXPECT_THAT(written.error().message, HasSubstr(path)) << c.name;
        EXPECT_THAT(written.error().message, HasSubstr(c.reason)) << c.name;
        // Only the rows under the temp dir must leave nothing; /dev/full has to outlive its failed
        // write.
        if (c.where[0] != '/') {
            EXPECT_FALSE(std::filesystem::exists(path)) << c.name << ": no short file left";
        }
    }
    EXPECT_TRUE(std::filesystem::exists("/dev/full")) << "a device is never removed";
}

TEST_F(FileWriteTest, WritePngReportsAFullDiskInsteadOfAShortFile) {
    const std::vector<uint8_t> rgba(8 * 8 * 4, 90);
    Result<void> full = WritePng("/dev/full", 8, 8, rgba);
    ASSERT_FALSE(full);
    EXPECT_THAT(full.error().message, HasSubstr("No space left on device"));

    const std::string path = dir_.File("ok.png");
    // Returns 0, meaning no fault, for ok.png, so the write has to succeed while a fault is
    // installed.
    SetFileWriteFault([](const std::string& p) { return p.ends_with("full.png") ? ENOSPC : 0; });
    ASSERT_TRUE(WritePng(path, 8, 8, rgba)) << "the fault answers only for the paths it names";
    // Decoding what is on disk checks the file itself, not merely the success that WritePng
    // reported.
    Result<std::shared_ptr<const Texture>> back = DecodeTexture(ReadBytes(path), "ok");
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)->width, 8);
}

}  // namespace
}  // namespace eng
