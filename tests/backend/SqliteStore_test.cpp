// Tests for SqliteStore: the shared store suite and the routes' outside calls on a database file in
// a temporary directory, plus what only SQLite has (WAL, the single connection of ":memory:").
#include "backend/store/SqliteStore.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "tests/backend/support/OutsideCalls.h"
#include "tests/backend/support/StoreContract.h"
#include "tests/support/TempDir.h"

namespace srv::test {

using eng::test::TempDir;

namespace {

class SqliteHarness final : public StoreHarness {
public:
    explicit SqliteHarness(bool exclusive = false) : exclusive_(exclusive) {}

    eng::Result<std::unique_ptr<Store>> Open() override {
        // More connections than a server uses, so the concurrency test has readers and writers
        // on connections of their own.
        return OpenSqliteStore({.path = Path(), .connections = 8, .exclusive = exclusive_});
    }

    eng::Result<void> RawExec(const std::string& sql) override {
        sqlite3* db = nullptr;
        sqlite3_open(Path().c_str(), &db);
        char* message = nullptr;
        int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        std::string why = message ? message : "";
        sqlite3_free(message);
        sqlite3_close(db);
        if (rc != SQLITE_OK) {
            return eng::Fail(why);
        }
        return {};
    }

    std::string Path() const { return dir_.File("store.db"); }

private:
    TempDir dir_;
    bool exclusive_;
};

// Exclusive, as the server opens it: reads come from the cached rows wherever they can.
INSTANTIATE_TEST_SUITE_P(
    Sqlite, StoreContract,
    ::testing::Values(StoreBackend{"Sqlite", [] { return std::make_unique<SqliteHarness>(); }},
                      StoreBackend{"SqliteExclusive", [] { return std::make_unique<SqliteHarness>(true); }}),
    [](const auto& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Sqlite, OutsideCalls,
                         ::testing::Values(StoreBackend{"Sqlite",
                                                        [] { return std::make_unique<SqliteHarness>(); }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SqliteStoreOnAFile, WritesAheadToALog) {
    TempDir dir;
    std::unique_ptr<Store> store = OpenSqliteStore({.path = dir.File("wal.db")}).value();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.File("wal.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)), "wal");
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

TEST(SqliteStoreOpenedExclusively, RefusesASecondExclusiveOpenUntilItCloses) {
    TempDir dir;
    std::string path = dir.File("owned.db");
    std::unique_ptr<Store> owner = OpenSqliteStore({.path = path, .exclusive = true}).value();

    eng::Result<std::unique_ptr<Store>> second = OpenSqliteStore({.path = path, .exclusive = true});
    ASSERT_FALSE(second.has_value());
    EXPECT_THAT(second.error().message, ::testing::HasSubstr("another server is using this database"));
    EXPECT_THAT(second.error().message, ::testing::HasSubstr(path));

    owner.reset();
    EXPECT_TRUE(OpenSqliteStore({.path = path, .exclusive = true}).has_value());
}

TEST(SqliteStoreInAFolderThatCannotExist, FailsNamingTheFile) {
    eng::Result<std::unique_ptr<Store>> store = OpenSqliteStore({.path = "/proc/no-such-dir/store.db"});
    ASSERT_FALSE(store.has_value());
    EXPECT_THAT(store.error().message, ::testing::HasSubstr("/proc/no-such-dir/store.db"));
}

}  // namespace
}  // namespace srv::test
