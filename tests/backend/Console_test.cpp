// The operator's console (ConsoleSuite) against the server on its embedded SQLite store.
#include "backend/store/SqliteStore.h"
#include "tests/backend/support/ConsoleSuite.h"

namespace srv::test {
namespace {

// Runs the shared ConsoleSuite on SQLite by handing it a GameBackend with two ways to one database
// file: server arguments and an opened store.
GameBackend SqliteBackend() {
    return {.name = "Sqlite",
            .serverArgs =
                [](const std::string& dataDir) {
                    return std::vector<std::string>{"--sqlite-file", dataDir + "-game.db"};
                },
            .openStore =
                [](const std::vector<std::string>& args) {
                    // Index 1 is the path after the flag, so the order in serverArgs matters.
                    return OpenSqliteStore({.path = args.at(1), .connections = 1}).value();
                }};
}

INSTANTIATE_TEST_SUITE_P(OnSqlite, ConsoleSuite, ::testing::Values(SqliteBackend()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace srv::test
