// Tests for brightlake-server's start-up: its help, and every reason it refuses to start, each
// with exit status 2 and a message that names the cause.
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/backend/support/ServerProcess.h"
#include "tests/support/TempDir.h"

namespace srv::test {

using eng::test::ReadFileText;
using eng::test::TempDir;
using eng::test::WriteFileText;

namespace {

using ::testing::HasSubstr;

// Help goes to standard output with status 0, while the refusals below go to standard error with
// status 2, so a script can tell them apart.
TEST(ServerHelp, DescribesEveryOptionAndExitsZero) {
    FinishedRun run = RunServerToExit({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--data-dir", "--port", "--store", "--pg", "--rules-file", "--release"}) {
        EXPECT_THAT(run.out, HasSubstr(option));
    }
}

// One start that must be refused. The error is a fragment expected on standard error, and the rest
// describes what the run is given.
struct StartupCase {
    const char* name;
    std::vector<std::string> args;  // After --data-dir DIR --port 0.
    const char* rulesJson;          // Written to DIR/rules.json first when not null.
    const char* error;
};
void PrintTo(const StartupCase& c, std::ostream* out) {
    *out << c.name;
}
// clang-format off
const StartupCase kStartupCases[] = {
    {"AnUnknownOption", {"--colour", "blue"}, nullptr, "--colour: unknown option"},
    {"TheReleaseConfigurationWithTheWeChatStandIn", {"--release"}, nullptr, "WeChat stand-in"},
    {"ABadRulesFile", {}, R"({"ranking": {"periodDays": 0}})", "ranking.periodDays: expected an integer in [1, 366], got 0"},
    {"ABadRulesValueDeepInATable", {}, R"({"grants": {"19": {"dailyCap": "many"}}})",
     "grants.19.dailyCap: expected an integer in [0, 10000], got \"many\""},
    {"AMissingRulesFile", {"--rules-file", "/nonexistent/rules.json"}, nullptr, "/nonexistent/rules.json"},
    {"AnUnreachableDatabase", {"--store", "postgres", "--pg", "host=127.0.0.1 port=1 connect_timeout=5"}, nullptr,
     "postgres: connect"},
    {"AMissingCertificate", {"--tls-cert-file", "/nonexistent/cert.pem", "--tls-key-file", "/nonexistent/key.pem"},
     nullptr, "/nonexistent/cert.pem"},
};
// clang-format on

class AServerStartingWith : public ::testing::TestWithParam<StartupCase> {};

TEST_P(AServerStartingWith, RefusesToStartAndSaysWhy) {
    TempDir dir;
    if (GetParam().rulesJson != nullptr) {
        WriteFileText(dir.File("rules.json"), GetParam().rulesJson);
    }
    std::vector<std::string> args = {"--data-dir", dir.Path(), "--port", "0"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    FinishedRun run = RunServerToExit(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_THAT(run.err, HasSubstr(GetParam().error));
    EXPECT_THAT(run.out, ::testing::Not(HasSubstr("listening on")));
}
INSTANTIATE_TEST_SUITE_P(Mistakes, AServerStartingWith, ::testing::ValuesIn(kStartupCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An operator who reads only the log file must find the reason there too, not an empty file.
TEST(AServerWithABadRulesValue, NamesTheKeyAndTheValueInItsLogFile) {
    TempDir dir;
    WriteFileText(dir.File("rules.json"), R"({"day": {"chaPingRate": 150}})");
    FinishedRun run =
        RunServerToExit({"--data-dir", dir.Path(), "--port", "0", "--log-file", dir.File("server.log")});
    EXPECT_EQ(run.exitCode, 2) << run.err;
    std::string log = ReadFileText(dir.File("server.log"));
    EXPECT_THAT(log, HasSubstr("cannot start"));
    EXPECT_THAT(log, HasSubstr(dir.File("rules.json")));
    EXPECT_THAT(log, HasSubstr("day.chaPingRate: expected an integer in [0, 100], got 150"));
}

TEST(AServerOnItsFirstRun, WritesTheDefaultRulesForTheOperator) {
    TempDir dir;
    eng::Result<std::unique_ptr<ServerProcess>> server = ServerProcess::Start({.dataDir = dir.File("data")});
    ASSERT_TRUE(server.has_value()) << server.error().message;
    EXPECT_THAT(ReadFileText(dir.File("data/rules.json")), HasSubstr("\"periodDays\": 7"));
    EXPECT_EQ((*server)->SignalAndWait(SIGTERM), 0);
}

}  // namespace
}  // namespace srv::test
