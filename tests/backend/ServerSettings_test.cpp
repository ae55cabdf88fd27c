// Tests for ServerSettings: which source wins, the spellings of a setting, and the mistakes
// that stop start-up (including the release configuration's refusals).
#include "backend/ServerSettings.h"

#include <map>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace srv {
namespace {

using ::testing::HasSubstr;

class SettingsSources : public ::testing::Test {
protected:
    // There are two steps and each can fail. An error from parsing the arguments, such as an
    // unknown option, is returned at once, before the environment is consulted.
    eng::Result<ServerSettings> Resolve(const std::vector<std::string>& args) {
        eng::Result<CommandLine> commandLine = ParseCommandLine(args);
        if (!commandLine) {
            return commandLine.error();
        }
        // Behaves like getenv, with null for a name that is not set. The pointer belongs to the
        // string in env_, so it is valid as long as that entry is left unchanged.
        return ResolveSettings(*commandLine, [this](const char* name) -> const char* {
            auto it = env_.find(name);
            return it == env_.end() ? nullptr : it->second.c_str();
        });
    }

    std::map<std::string, std::string> env_ = {{"HOME", "/home/op"}};
    eng::test::TempDir dir_;
};

TEST_F(SettingsSources, DefaultToASqliteStoreOnLoopbackUnderTheHomeFolder) {
    ServerSettings settings = Resolve({}).value();
    EXPECT_EQ(settings.address, "127.0.0.1");
    EXPECT_EQ(settings.port, 8443);
    EXPECT_EQ(settings.threads, 4);
    EXPECT_EQ(settings.store, "sqlite");
    EXPECT_EQ(settings.dataDir, "/home/op/.local/share/brightlake-server");
    // No source sets sqliteFile here. It is derived from dataDir by adding the file name, so it
    // moves along when dataDir changes, as the next test shows.
    EXPECT_EQ(settings.sqliteFile, "/home/op/.local/share/brightlake-server/brightlake.db");
    EXPECT_FALSE(settings.release);
}

TEST_F(SettingsSources, RankFileBelowEnvironmentBelowCommandLine) {
    eng::test::WriteFileText(
        dir_.File("settings.json"),
        R"({"port": 1001, "threads": 2, "dataDir": "/from/file", "readTimeoutSec": 2.5})");
    env_["BRIGHTLAKE_SERVER_SETTINGS"] = dir_.File("settings.json");
    env_["BRIGHTLAKE_SERVER_PORT"] = "1002";
    env_["BRIGHTLAKE_SERVER_DATA_DIR"] = "/from/env";
    ServerSettings settings =
        Resolve({"--port", "1003", "--store=postgres", "--pg", "host=db port=5432"}).value();
    EXPECT_EQ(settings.port, 1003);
    EXPECT_EQ(settings.dataDir, "/from/env");
    EXPECT_EQ(settings.threads, 2);
    EXPECT_EQ(settings.readTimeoutSec, 2.5);
    EXPECT_EQ(settings.store, "postgres");
    EXPECT_EQ(settings.pg, "host=db port=5432");
    EXPECT_EQ(settings.sqliteFile, "/from/env/brightlake.db");
}

TEST_F(SettingsSources, TakeHelpAndABareBooleanOption) {
    CommandLine commandLine = ParseCommandLine({"--help"}).value();
    EXPECT_TRUE(commandLine.help);
    EXPECT_THAT(HelpText(), HasSubstr("--data-dir"));
    EXPECT_THAT(HelpText(), HasSubstr("BRIGHTLAKE_SERVER_DATA_DIR"));
    // The option comes last with no value behind it and is still accepted, whereas --port in the
    // same position is an error in the row AMissingValue.
    eng::Result<ServerSettings> release = Resolve({"--release"});
    ASSERT_FALSE(release.has_value());  // Refused, which shows the bare option switched it on.
    EXPECT_THAT(release.error().message, HasSubstr("WeChat stand-in"));
}

struct BadSettingsCase {
    const char* name;
    std::vector<std::string> args;
    const char* fileJson;  // Written as the settings file when not null.
    const char* error;
};
void PrintTo(const BadSettingsCase& c, std::ostream* out) {
    *out << c.name;
}

// SettingsSources already derives from ::testing::Test, so the parameter is added through
// WithParamInterface. TestWithParam would bring in a second Test base.
class SettingsWith : public SettingsSources, public ::testing::WithParamInterface<BadSettingsCase> {};

TEST_P(SettingsWith, FailNamingTheSetting) {
    std::vector<std::string> args = GetParam().args;
    if (GetParam().fileJson != nullptr) {
        eng::test::WriteFileText(dir_.File("s.json"), GetParam().fileJson);
        args.insert(args.begin(), {"--settings", dir_.File("s.json")});
    }
    eng::Result<ServerSettings> settings = Resolve(args);
    ASSERT_FALSE(settings.has_value());
    EXPECT_THAT(settings.error().message, HasSubstr(GetParam().error));
}

// clang-format off
const BadSettingsCase kBadSettings[] = {
    {"AnUnknownOption", {"--prot", "1"}, nullptr, "--prot: unknown option"},
    {"AMissingValue", {"--port"}, nullptr, "--port: expects a value"},
    {"APortOutOfRange", {"--port", "70000"}, nullptr, "--port: expected a number in [0, 65535]"},
    {"APortThatIsNoNumber", {"--port", "80a"}, nullptr, "--port: expected a number"},
    {"AnUnknownStore", {"--store", "mysql"}, nullptr, "store: expected sqlite or postgres"},
    {"PostgresWithoutConnection", {"--store", "postgres"}, nullptr, "pg (the connection string) is not set"},
    {"HalfATlsPair", {"--tls-cert-file", "/etc/cert.pem"}, nullptr, "tlsCertFile and tlsKeyFile"},
    {"ReleaseWithATestClock", {"--release", "--test-clock-ms", "5"}, nullptr, "release"},
    {"ATypoInTheFile", {}, R"({"prot": 1})", "prot: unknown setting"},
    {"AWrongTypeInTheFile", {}, R"({"port": "1"})", "port: expected an integer"},
    {"ABrokenFile", {}, "{", "not valid JSON"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Mistakes, SettingsWith, ::testing::ValuesIn(kBadSettings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace srv
