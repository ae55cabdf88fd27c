// Tests for PgStore: the shared store suite on a fresh database of a throwaway PostgreSQL
// cluster, the refusal of a database that cannot be reached, and migrations that wait longer
// than a request may.
#include "backend/store/PgStore.h"

#include <chrono>
#include <future>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "tests/backend/support/OutsideCalls.h"
#include "tests/backend/support/StoreContract.h"
#include "tests/pg/support/MuteRelay.h"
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

constexpr std::chrono::milliseconds kRequestLimit{300};

// Opens a store through a relay while another connection holds what `hold` takes (until it
// closes), for longer than a request may wait; then mutes the relay and asks a request.
void StartWaitsOutThenARequestIsRefused(const char* hold) {
    std::string database = SharedPgCluster().CreateDatabase().value();
    int migrated = OpenPgStore({.conninfo = SharedPgCluster().Conninfo(database), .connections = 1})
                       .value()
                       ->SchemaVersion()
                       .value();
    eng::Result<std::unique_ptr<MuteRelay>> relay = MuteRelay::Start(SharedPgCluster().Port());
    ASSERT_TRUE(relay.has_value()) << relay.error().message;

    PGconn* other = PQconnectdb(SharedPgCluster().Conninfo(database).c_str());
    PGresult* held = PQexec(other, hold);
    ExecStatusType status = PQresultStatus(held);
    EXPECT_TRUE(status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK) << PQresultErrorMessage(held);
    PQclear(held);
    auto opened = std::async(std::launch::async, [&] {
        return OpenPgStore({.conninfo = fmt::format("host=127.0.0.1 port={} user=postgres dbname={}",
                                                    (*relay)->Port(), database),
                            .connections = 1,
                            .answerLimit = kRequestLimit});
    });
    bool waited = opened.wait_for(kRequestLimit * 3) == std::future_status::timeout;
    PQfinish(other);
    EXPECT_TRUE(waited) << "the start did not wait for the other connection";
    eng::Result<std::unique_ptr<Store>> store = opened.get();
    ASSERT_TRUE(store.has_value()) << store.error().message;
    EXPECT_EQ((*store)->SchemaVersion().value_or(0), migrated);

    (*relay)->Mute();
    auto asked = std::async(std::launch::async, [&] { return (*store)->SchemaVersion(); });
    bool bounded = asked.wait_for(kRequestLimit * 5) == std::future_status::ready;
    (*relay)->Unmute();  // Closes its connections: a request still waiting ends as well.
    EXPECT_TRUE(bounded) << "a request waited past its limit after the migrations";
    eng::Result<int> version = asked.get();
    EXPECT_FALSE(version.has_value());
}

// Another process's migration holds up this one's start for longer than a request's answer limit:
// the start waits it out, and the store's requests still have that limit afterwards.
TEST(PgStoreMigrations, WaitPastTheRequestLimitWhileRequestsKeepIt) {
    struct Case {
        const char* what;
        const char* hold;
    };
    const Case cases[] = {
        {"another process holds the migration lock", "SELECT pg_advisory_lock(7243311)"},
        {"a migration statement waits for a table",
         "BEGIN; LOCK TABLE schema_migrations IN ACCESS EXCLUSIVE MODE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWaitsOutThenARequestIsRefused(c.hold);
    }
}

}  // namespace
}  // namespace srv::test
