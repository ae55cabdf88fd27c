// Tests for Settings: file values by type, the order Set > environment > file > default, the
// derived environment names, and bad files reported with their path and position.
#include "engine/app/Settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/core/Log.h"
#include "tests/support/TempDir.h"

namespace eng {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

using test::TempDir;

// Sets (or with nullopt, unsets) one environment variable and puts the old value back, so a
// developer's own BRIGHTLAKE_* variables neither break nor survive a test.
class ScopedEnv {
public:
    // Takes the old value as a copy before changing anything, because the text getenv points to
    // may be overwritten by the setenv or unsetenv that follows.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        // A null from getenv means the variable was unset. old_ then stays nullopt and the
        // destructor unsets it again, instead of leaving an empty string behind.
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        Apply(value);
    }
    // Nested instances for one name must end in reverse order of creation, which block scope
    // gives: each puts back what it found.
    ~ScopedEnv() { Apply(old_); }

private:
    // nullopt removes the variable, while an empty string sets it to "". The precedence test
    // depends on that difference.
    void Apply(const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name_, value->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    // Borrowed, not copied, and read again in the destructor, so the name must outlive the object.
    // The tests pass string literals.
    const char* name_;
    std::optional<std::string> old_;
};

// Settings holds its values statically, so a Load or Set in one test would reach the next; the
// Reset on both sides prevents that. The aliases below share this fixture and only give the suites
// their names.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { Settings::Reset(); }
    void TearDown() override { Settings::Reset(); }
    LogCapture quiet_;  // The tests provoke warnings on purpose.
    TempDir dir_;
    // As a member it is in force before SetUp and until after TearDown. Without it a server URL
    // from the developer's shell would hide the file values and defaults that several tests
    // expect.
    ScopedEnv noServerEnv_{"BRIGHTLAKE_SERVER_BASE_URL", std::nullopt};
};

using SettingsFromAFile = SettingsTest;
using SettingsPrecedence = SettingsTest;
using SettingsDataDirDefault = SettingsTest;
using SettingsLoad = SettingsTest;

TEST_F(SettingsFromAFile, ReadsEachTypeAndFallsBackForTheRest) {
    // Mixes native JSON types with values that need converting: "off" is a string read as a bool,
    // and "many" cannot be read as a number.
    std::string file = dir_.Write("settings.json", R"({
        "serverBaseUrl": "https://game.example:9443", "retries": 3, "volume": 0.5,
        "music": true, "vibrate": "off", "caFile": "", "count": "many"
    })");
    ASSERT_TRUE(Settings::Load(file));
    EXPECT_EQ(Settings::GetString("serverBaseUrl"), "https://game.example:9443");
    EXPECT_EQ(Settings::GetInt("retries"), 3);
    EXPECT_EQ(Settings::GetFloat("volume"), 0.5f);
    // An integer in the file also reads as a float.
    EXPECT_EQ(Settings::GetFloat("retries"), 3.0f);
    EXPECT_TRUE(Settings::GetBool("music"));
    // The caller's default is true, so a false result can only come from parsing "off".
    EXPECT_FALSE(Settings::GetBool("vibrate", true));
    EXPECT_EQ(Settings::GetString("caFile", "unused"), "");  // Known key: its default, not the caller's.
    EXPECT_EQ(Settings::GetString("unknownKey", "def"), "def");

    // Starts a fresh capture here, so that the count below covers just the two failing reads: one
    // warning for "many" and one for 0.5.
    LogCapture log;
    EXPECT_EQ(Settings::GetInt("count", 7), 7);
    EXPECT_EQ(Settings::GetInt("volume", 7), 7);  // 0.5 is no integer; not rounded to 0 or 1.
    EXPECT_EQ(log.Count("[warn] [settings]"), 2);
    EXPECT_TRUE(log.Contains("'count'"));
}

TEST_F(SettingsPrecedence, SetBeatsEnvironmentBeatsFile) {
    std::string file = dir_.Write("settings.json", R"({"serverBaseUrl": "https://from-file"})");
    ASSERT_TRUE(Settings::Load(file));
    {
        // The inner block ends before the next ScopedEnv starts, so the variable is unset again
        // when the real value goes in.
        ScopedEnv empty("BRIGHTLAKE_SERVER_BASE_URL", "");  // Empty counts as unset.
        EXPECT_EQ(Settings::GetString("serverBaseUrl"), "https://from-file");
    }
    // Set after Load and still seen by the next read, so the environment is consulted at lookup
    // and not captured when the file is loaded.
    ScopedEnv env("BRIGHTLAKE_SERVER_BASE_URL", "https://from-env");
    EXPECT_EQ(Settings::GetString("serverBaseUrl"), "https://from-env");
    Settings::Set("serverBaseUrl", "https://from-set");
    EXPECT_EQ(Settings::GetString("serverBaseUrl"), "https://from-set");
    // Reset drops the Set value, and the environment, which it does not touch, shows through
    // again.
    Settings::Reset();
    EXPECT_EQ(Settings::GetString("serverBaseUrl"), "https://from-env");
}

TEST_F(SettingsPrecedence, EnvironmentValuesParseAsTheAskedType) {
    // No file is loaded here, so both values can only come from the environment. "Yes" also shows
    // that the bool words are not limited to lower case.
    ScopedEnv retries("BRIGHTLAKE_RETRIES", "5");
    ScopedEnv music("BRIGHTLAKE_MUSIC", "Yes");
    EXPECT_EQ(Settings::GetInt("retries"), 5);
    EXPECT_TRUE(Settings::GetBool("music"));
}

struct EnvNameCase {
    const char* key;
    const char* expected;
};
// GoogleTest finds this by argument-dependent lookup and prints the key in place of the struct's
// raw bytes.
void PrintTo(const EnvNameCase& c, std::ostream* os) {
    *os << c.key;
}
class SettingsEnvName : public ::testing::TestWithParam<EnvNameCase> {};

// An underscore goes before each capital and a digit stays with the word before it: adSlot2Id
// gives AD_SLOT2_ID. A key without capitals, such as timeserver, gets none.
TEST_P(SettingsEnvName, IsUpperSnakeWithThePrefix) {
    EXPECT_EQ(Settings::EnvName(GetParam().key), GetParam().expected);
}
// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, SettingsEnvName, ::testing::Values(
    EnvNameCase{"serverBaseUrl", "BRIGHTLAKE_SERVER_BASE_URL"},
    EnvNameCase{"caFile", "BRIGHTLAKE_CA_FILE"},
    EnvNameCase{"dataDir", "BRIGHTLAKE_DATA_DIR"},
    EnvNameCase{"resourcesDir", "BRIGHTLAKE_RESOURCES_DIR"},
    EnvNameCase{"adSlot2Id", "BRIGHTLAKE_AD_SLOT2_ID"},
    EnvNameCase{"timeserver", "BRIGHTLAKE_TIMESERVER"}),
    [](const auto& info) { return std::string(info.param.key); });
// clang-format on

TEST_F(SettingsDataDirDefault, FollowsXdgDataHomeThenHome) {
    // dataDir has an environment name of its own, which would win over the default under test.
    // HOME is fixed below so that the expected paths do not depend on the machine.
    ScopedEnv noOverride("BRIGHTLAKE_DATA_DIR", std::nullopt);
    ScopedEnv home("HOME", "/home/player");
    {
        ScopedEnv xdg("XDG_DATA_HOME", "/xdg/data");
        EXPECT_EQ(Settings::GetString("dataDir"), "/xdg/data/brightlake");
        // The log file's default is built from the data folder, so it follows XDG_DATA_HOME too.
        EXPECT_EQ(Settings::GetString("logFile"), "/xdg/data/brightlake/brightlake.log");
    }
    {
        ScopedEnv xdg("XDG_DATA_HOME", "relative/data");  // Invalid by the XDG rules: ignored.
        EXPECT_EQ(Settings::GetString("dataDir"), "/home/player/.local/share/brightlake");
    }
    ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(Settings::GetString("dataDir"), "/home/player/.local/share/brightlake");
}

TEST_F(SettingsLoad, AMissingFileMeansDefaults) {
    // Loads a value first, so the test can tell that a missing file succeeds and also clears what
    // the earlier file gave. A malformed file, by contrast, keeps the old values.
    ASSERT_TRUE(Settings::Load(dir_.Write("other.json", R"({"serverBaseUrl": "https://old"})")));
    ASSERT_TRUE(Settings::Load(dir_.File("missing.json")));
    EXPECT_EQ(Settings::GetString("serverBaseUrl"), "https://127.0.0.1:8443");
}

TEST_F(SettingsLoad, TheSampleFileLoadsWithEveryDefault) {
    ScopedEnv noResources("BRIGHTLAKE_RESOURCES_DIR", std::nullopt);
    std::string sample =
        (fs::path(BRIGHTLAKE_SOURCE_RESOURCES).parent_path() / "config/settings.json").string();
    // Load also succeeds for a missing file and leaves the defaults, so without this check the
    // test would pass on a wrong path.
    ASSERT_TRUE(fs::exists(sample)) << sample;
    ASSERT_TRUE(Settings::Load(sample));
    EXPECT_EQ(Settings::GetString("serverBaseUrl"), "https://127.0.0.1:8443");
    EXPECT_EQ(Settings::GetString("resourcesDir"), BRIGHTLAKE_SOURCE_RESOURCES);
}

TEST_F(SettingsLoad, ThePrivacyPageDefaultsToOurOwnPageInTheResourcesFolder) {
    ScopedEnv resources("BRIGHTLAKE_RESOURCES_DIR", std::nullopt);
    ScopedEnv noUrl("BRIGHTLAKE_PRIVACY_POLICY_URL", std::nullopt);
    // The space in the path must come out as %20 in the file URL.
    Settings::Set("resourcesDir", "/opt/brightlake/my resources");
    EXPECT_EQ(Settings::GetString("privacyPolicyUrl"),
              "file:///opt/brightlake/my%20resources/privacy/privacy.html");
    // A default worked out from another key does not count as set.
    EXPECT_FALSE(Settings::IsSet("privacyPolicyUrl"));
    // Loading a file does not drop values given by Set: the URL below is still built from the
    // resources folder chosen above.
    ASSERT_TRUE(Settings::Load(dir_.Write("placeholder.json", R"({"privacyPolicyUrl": ""})")));
    EXPECT_EQ(Settings::GetString("privacyPolicyUrl"), "file:///opt/brightlake/my%20resources/privacy/privacy.html")
        << "an empty string is a placeholder, as for every key";
}

TEST_F(SettingsLoad, ANullInTheFileOrAnEmptySetClearsAKeyOnPurpose) {
    ScopedEnv noUrl("BRIGHTLAKE_PRIVACY_POLICY_URL", std::nullopt);
    // Unlike the empty string in the test before, null counts as a value: the string reads as ""
    // even though the caller offers a fallback, and IsSet is true.
    ASSERT_TRUE(Settings::Load(dir_.Write("cleared.json", R"({"privacyPolicyUrl": null, "httpTimeoutSec": null})")));
    EXPECT_EQ(Settings::GetString("privacyPolicyUrl", "fallback"), "");
    EXPECT_TRUE(Settings::IsSet("privacyPolicyUrl"));
    EXPECT_EQ(Settings::GetInt("httpTimeoutSec", 7), 7) << "a cleared number reads as the caller's default";
    // Forgets the file's null, so the checks after it show that Set with an empty string clears
    // the key by itself.
    Settings::Reset();
    Settings::Set("privacyPolicyUrl", "");
    EXPECT_EQ(Settings::GetString("privacyPolicyUrl"), "");
    EXPECT_TRUE(Settings::IsSet("privacyPolicyUrl"));
    EXPECT_FALSE(Settings::IsSet("timeServer"));
}

struct BadFileCase {
    const char* name;  // Read as part of the test name.
    const char* text;
    const char* expected;  // Part of the error message besides the path.
};
void PrintTo(const BadFileCase& c, std::ostream* os) {
    *os << c.name;
}
// The trailing comma is reported where the parser meets the closing brace, the first character of
// the third line. Empty text fails at the very start, so an empty file is an error although a
// missing one is not.
const BadFileCase kBadFiles[] = {
    {"TrailingComma", "{\n  \"retries\": 3,\n}\n", "line 3, column 1"},
    {"NotAnObject", "[\"serverBaseUrl\"]", "expected a JSON object"},
    {"NestedValue", "{\"caFile\": {\"path\": \"x\"}}", "'caFile' is object"},
    {"Empty", "", "line 1, column 1"},
};

class SettingsLoadABadFile : public ::testing::TestWithParam<BadFileCase> {
protected:
    void TearDown() override { Settings::Reset(); }
    TempDir dir_;
};

// The good file sets retries to 4 and the trailing-comma case carries 3, so a parser that applied
// values before reaching the error would show up in the last check.
TEST_P(SettingsLoadABadFile, FailsWithThePathAndKeepsTheOldValues) {
    Settings::Reset();
    ASSERT_TRUE(Settings::Load(dir_.Write("good.json", R"({"retries": 4})")));
    std::string bad = dir_.Write("bad.json", GetParam().text);
    Result<void> loaded = Settings::Load(bad);
    // Stops the test here on an unexpected success, since the lines below read the error.
    ASSERT_FALSE(loaded.has_value());
    EXPECT_THAT(loaded.error().message, HasSubstr(bad));
    EXPECT_THAT(loaded.error().message, HasSubstr(GetParam().expected));
    EXPECT_EQ(Settings::GetInt("retries"), 4);
}
INSTANTIATE_TEST_SUITE_P(Files, SettingsLoadABadFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eng
