// The operator's console (ConsoleSuite) against the server on PostgreSQL, one database per test.
#include "backend/store/PgStore.h"
#include "tests/backend/support/ConsoleSuite.h"
#include "tests/pg/support/PgCluster.h"

namespace srv::test {
namespace {

GameBackend PgBackend() {
    return {.name = "Postgres",
            .serverArgs =
                [](const std::string&) {
                    // A new database on every call keeps two servers started through this backend
                    // from seeing each other's rows.
                    std::string conninfo =
                        SharedPgCluster().Conninfo(SharedPgCluster().CreateDatabase().value());
                    return std::vector<std::string>{"--store", "postgres", "--pg", conninfo};
                },
            .openStore =
                [](const std::vector<std::string>& args) {
                    // Index 3 is the conninfo in the vector built above (--store, postgres, --pg,
                    // conninfo), so an argument inserted before it breaks this; at() throws on a
                    // shorter list.
                    return OpenPgStore({.conninfo = args.at(3), .connections = 1}).value();
                }};
}

INSTANTIATE_TEST_SUITE_P(OnPostgres, ConsoleSuite, ::testing::Values(PgBackend()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace srv::test
