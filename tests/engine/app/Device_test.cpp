// Tests for DesktopDevice: a device id that stays put on one data folder, OpenURL refusing
// anything but web pages and surviving a missing opener, and the shape of NewGuid.
#include "engine/app/Device.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "tests/support/OpenerScript.h"
#include "tests/support/TempDir.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using ::testing::MatchesRegex;

using test::OpenerScript;
using test::TempDir;

// Never a real browser in a test: a name that is on no PATH.
constexpr const char* kNoOpener = "brightlake-test-no-such-opener";

// Leaves every other field of the definition at its default.
DesktopDeviceDef WithOpener(const char* openCommand) {
    DesktopDeviceDef def;
    def.openCommand = openCommand;
    return def;
}

TEST(DesktopDeviceId, IsTheSameForEveryInstanceOnOneDataFolder) {
    TempDir dir;
    // None of these nested folders exist yet, so the device has to create them before it can store
    // an id.
    const std::string dataDir = dir.File("not/yet/there");
    // Each device is a temporary that is gone by the end of its statement. The second one can
    // therefore match the first through the stored file, not through memory kept in an instance.
    std::string first = DesktopDevice({.dataDir = dataDir}).DeviceUniqueId();
    std::string second = DesktopDevice({.dataDir = dataDir}).DeviceUniqueId();

    EXPECT_THAT(first, MatchesRegex("[0-9a-f]{32}"));
    EXPECT_EQ(first, second);
    std::ifstream stored(fs::path(dataDir) / "device-id");
    // The file holds the 32 hex digits and one newline, nothing else.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stored), {}), first + "\n");
    EXPECT_NE(DesktopDevice({.dataDir = dir.File("other")}).DeviceUniqueId(), first);
}

TEST(DesktopDeviceId, ReplacesAFileThatHoldsNoId) {
    LogCapture quiet;  // The warnings below are expected.
    TempDir dir;
    fs::create_directories(dir.File("data"));
    std::ofstream(dir.File("data/device-id")) << "half-writ";
    LogCapture log;
    std::string id = DesktopDevice({.dataDir = dir.File("data")}).DeviceUniqueId();
    EXPECT_THAT(id, MatchesRegex("[0-9a-f]{32}"));
    EXPECT_TRUE(log.Contains("does not hold a device id"));
    EXPECT_EQ(DesktopDevice({.dataDir = dir.File("data")}).DeviceUniqueId(), id);
}

struct UrlCase {
    const char* name;  // Read as part of the test name.
    const char* url;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const UrlCase kRefusedUrls[] = {
    {"LocalFile", "file:///etc/passwd"},
    {"Script", "javascript:alert(document.cookie)"},
    {"Empty", ""},
    {"NoHost", "https://"},
    {"PathAsHost", "http:///etc/passwd"},
    {"OtherScheme", "ftp://example.com/a"},
    {"Space", "https://example.com/a b"},
    {"NewlineAndOption", "https://example.com/\n--help"},
    {"LeadingSpace", " https://example.com"},
};
// clang-format on

class DesktopDeviceOpenURLRefuses : public ::testing::TestWithParam<UrlCase> {};

TEST_P(DesktopDeviceOpenURLRefuses, AnythingButAWebAddress) {
    LogCapture quiet;  // The warnings below are expected.
    DesktopDevice device(WithOpener(kNoOpener));
    LogCapture log;
    EXPECT_FALSE(device.OpenURL(GetParam().url));
    // Refused before any opener was tried, not merely because none was found.
    EXPECT_TRUE(log.Contains("only http and https"));
}
INSTANTIATE_TEST_SUITE_P(Urls, DesktopDeviceOpenURLRefuses, ::testing::ValuesIn(kRefusedUrls),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopDeviceOpenURL, HandsAWebAddressToTheOpener) {
    // The command "true" ignores its arguments and exits with success, so it stands for an opener
    // that worked.
    DesktopDevice device(WithOpener("true"));
    // The upper-case scheme must be accepted, as schemes ignore case. The query holds characters
    // that a shell would interpret, and the address must still count as valid.
    EXPECT_TRUE(device.OpenURL("HTTPS://example.com/privacy?a=1&b=$(id);c`id`"));
    EXPECT_TRUE(device.OpenURL("http://127.0.0.1:8443/"));
}

TEST(DesktopDeviceOpenURL, WarnsWhenThereIsNoOpener) {
    LogCapture quiet;  // The warnings below are expected.
    DesktopDevice device(WithOpener(kNoOpener));
    LogCapture log;
    EXPECT_FALSE(device.OpenURL("https://example.com/"));
    EXPECT_TRUE(log.Contains(kNoOpener));
}

// A resources folder with our page, a page beside it and a link out of it; the opener is a
// script that writes down the one argument it was given.
class DesktopDeviceOpenFile : public ::testing::Test {
protected:
    void SetUp() override {
        res_ = dir_.File("res");
        fs::create_directories(res_ + "/privacy");
        fs::create_directories(dir_.File("res-evil"));
        dir_.Write("res/privacy/privacy.html", "<html></html>");
        dir_.Write("res/privacy/隐私 政策.html", "<html></html>");
        dir_.Write("outside.html", "<html></html>");
        dir_.Write("res-evil/a.html", "<html></html>");
        fs::create_symlink(dir_.File("outside.html"), res_ + "/link.html");
        Settings::Set("resourcesDir", res_);
    }
    void TearDown() override { ProcessReset::All(); }

    TempDir dir_;
    std::string res_;
    OpenerScript opener_{dir_.File("opener.sh")};
};

TEST_F(DesktopDeviceOpenFile, HandsAPageInsideTheResourcesFolderToTheOpener) {
    DesktopDevice device({.dataDir = "", .openCommand = opener_.Path()});
    EXPECT_TRUE(device.OpenURL(FileUrl(res_ + "/privacy/privacy.html")));
    EXPECT_TRUE(device.OpenURL("FILE://" + res_ + "/privacy/../privacy/privacy.html"));
    EXPECT_TRUE(device.OpenURL(FileUrl(res_ + "/privacy/隐私 政策.html")));
    const std::string page = FileUrl(fs::canonical(res_ + "/privacy/privacy.html").string());
    EXPECT_THAT(
        opener_.Opened(3),
        ::testing::UnorderedElementsAre(
            page, page, ::testing::EndsWith("/privacy/%E9%9A%90%E7%A7%81%20%E6%94%BF%E7%AD%96.html")));
}

TEST_F(DesktopDeviceOpenFile, RefusesEveryOtherFile) {
    LogCapture quiet;  // The warnings below are expected.
    DesktopDevice device({.dataDir = "", .openCommand = opener_.Path()});
    const std::string refused[] = {
        "file://" + res_ + "/../outside.html",     // Up and out.
        "file://" + res_ + "/link.html",           // A link that leads out.
        "file://" + dir_.File("res-evil/a.html"),  // A folder whose name starts like ours.
        "file://" + res_ + "/privacy",             // A folder.
        "file://" + res_ + "/missing.html",
        "file://" + res_ + "/privacy/privacy.html?x=1",
        "file://" + res_ + "/privacy/privacy.html#privacy",
        "file://" + res_ + "/privacy/privacy.html%00.png",
        "file://localhost" + res_ + "/privacy/privacy.html",
        "file:" + res_ + "/privacy/privacy.html",
    };
    for (const std::string& url : refused) {
        LogCapture log;
        EXPECT_FALSE(device.OpenURL(url)) << url;
        EXPECT_TRUE(log.Contains("files inside the resources folder")) << url;
    }
    EXPECT_FALSE(opener_.Ran()) << "the opener never ran";
}

TEST(DesktopDeviceNewGuid, IsARandomVersion4UuidInLowerCase) {
    DesktopDevice device;
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string guid = device.NewGuid();
        // The fixed 4 is the UUID version. The next group starts with 8, 9, a or b because the
        // variant sets its top two bits to binary 10.
        ASSERT_THAT(guid,
                    MatchesRegex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
        seen.insert(guid);
    }
    // The set drops duplicates, so a size of 100 means that no id came up twice.
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace eng
