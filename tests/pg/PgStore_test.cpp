// Tests for PgStore: the shared store suite on a fresh database of a throwaway PostgreSQL
// cluster, and the refusal of a database that cannot be reached.
#include "backend/store/PgStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/backend/support/OutsideCalls.h"
#include "tests/backend/support/StoreContract.h"
#include "tests/pg/support/PgCluster.h"

namespace srv::test {
namespace {

// Puts PgStore behind the two shared suites, StoreContract and OutsideCalls. Their factory builds
// a PgHarness, and its constructor creates a database for that harness alone. Open and RawExec
// both work on that database, but RawExec goes through the cluster and so bypasses the store.
class PgHarness final : public StoreHarness {
public:
    PgHarness() : database_(SharedPgCluster().CreateDatabase().value()) {}

    // Can be called again: each store it opens is on the same database, so data written through
    // one can be read through the next.
    eng::Result<std::unique_ptr<Store>> Open() override {
        return OpenPgStore({.conninfo = SharedPgCluster().Conninfo(database_), .connections = 8});
    }

    eng::Result<void> RawExec(const std::string& sql) override {
        return SharedPgCluster().Exec(sql, database_);
    }

private:
    std::string database_;
};

INSTANTIATE_TEST_SUITE_P(Postgres, StoreContract,
                         ::testing::Values(StoreBackend{"Postgres",
                                                        [] { return std::make_unique<PgHarness>(); }}),
                         [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Postgres, OutsideCalls,
                         ::testing::Values(StoreBackend{"Postgres",
                                                        [] { return std::make_unique<PgHarness>(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PgStoreWithoutADatabase, FailsNamingTheConnection) {
    // The cluster is running, but CreateDatabase only hands out names like test_1, so this one
    // doesn't exist and the connection itself is refused.
    eng::Result<std::unique_ptr<Store>> store =
        OpenPgStore({.conninfo = SharedPgCluster().Conninfo("no_such_database"), .connections = 1});
    ASSERT_FALSE(store.has_value());
    EXPECT_THAT(store.error().message, ::testing::HasSubstr("postgres: connect"));
}

}  // namespace
}  // namespace srv::test
