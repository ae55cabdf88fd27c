// server_bench: the floor under the game server's write path. One committed single-row UPDATE per
// iteration on a bare sqlite3 handle with the server store's settings (WAL, synchronous=FULL,
// BEGIN IMMEDIATE, a prepared statement), in a fresh folder; BM_BarePgCommit does the same on
// PostgreSQL. bench/load.sh runs them in the same run as its grant loads and compares the grant
// rates with these commit rates; BRIGHTLAKE_BENCH_DIR puts the database on the same file system as
// the server's.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

class BenchDir {
public:
    BenchDir() {
        const char* base = std::getenv("BRIGHTLAKE_BENCH_DIR");
        std::filesystem::path parent = base != nullptr && *base != '\0'
                                           ? std::filesystem::path(base)
                                           : std::filesystem::temp_directory_path();
        std::string pattern = (parent / "brightlake-commit-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
    }
    ~BenchDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    bool Ok() const { return !path_.empty(); }
    std::string File(const std::string& name) const { return (std::filesystem::path(path_) / name).string(); }

private:
    std::string path_;
};

bool Exec(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void BM_BareSqliteCommit(benchmark::State& state) {
    BenchDir dir;
    sqlite3* db = nullptr;
    if (!dir.Ok() || sqlite3_open_v2(dir.File("bare.db").c_str(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                     nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        state.SkipWithError("could not open the database");
        return;
    }
    sqlite3_busy_timeout(db, 5000);
    if (!Exec(db,
              "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;"
              "CREATE TABLE balances (id INTEGER PRIMARY KEY, amount INTEGER NOT NULL);"
              "INSERT INTO balances VALUES (1, 0)")) {
        state.SkipWithError(sqlite3_errmsg(db));
        sqlite3_close_v2(db);
        return;
    }
    sqlite3_stmt* begin = nullptr;
    sqlite3_stmt* update = nullptr;
    sqlite3_stmt* commit = nullptr;
    sqlite3_prepare_v3(db, "BEGIN IMMEDIATE", -1, SQLITE_PREPARE_PERSISTENT, &begin, nullptr);
    sqlite3_prepare_v3(db, "UPDATE balances SET amount = amount + ?1 WHERE id = 1", -1,
                       SQLITE_PREPARE_PERSISTENT, &update, nullptr);
    sqlite3_prepare_v3(db, "COMMIT", -1, SQLITE_PREPARE_PERSISTENT, &commit, nullptr);
    for (auto _ : state) {
        sqlite3_bind_int64(update, 1, 30);
        bool ok = sqlite3_step(begin) == SQLITE_DONE && sqlite3_step(update) == SQLITE_DONE &&
                  sqlite3_step(commit) == SQLITE_DONE;
        sqlite3_reset(begin);
        sqlite3_reset(update);
        sqlite3_reset(commit);
        if (!ok) {
            state.SkipWithError(sqlite3_errmsg(db));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    sqlite3_finalize(begin);
    sqlite3_finalize(update);
    sqlite3_finalize(commit);
    sqlite3_close_v2(db);
}
BENCHMARK(BM_BareSqliteCommit)->MinTime(2.0)->UseRealTime();

// The PostgreSQL counterpart: one connection committing a one-row update in a loop, each commit one
// round trip and one WAL flush, on the database BRIGHTLAKE_BENCH_PG names (a libpq connection
// string). bench/load.sh runs it on the cluster its grant case uses, in the same run.
void BM_BarePgCommit(benchmark::State& state) {
    const char* conninfo = std::getenv("BRIGHTLAKE_BENCH_PG");
    if (conninfo == nullptr || *conninfo == '\0') {
        state.SkipWithError("BRIGHTLAKE_BENCH_PG (a libpq connection string) is not set");
        return;
    }
    PGconn* conn = PQconnectdb(conninfo);
    auto exec = [conn](const char* sql) {
        PGresult* result = PQexec(conn, sql);
        bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        return ok;
    };
    if (PQstatus(conn) != CONNECTION_OK ||
        !exec("SET client_min_messages = warning; DROP TABLE IF EXISTS bare_commit;"
              "CREATE TABLE bare_commit (id integer PRIMARY KEY, amount bigint NOT NULL);"
              "INSERT INTO bare_commit VALUES (1, 0)")) {
        state.SkipWithError(PQerrorMessage(conn));
        PQfinish(conn);
        return;
    }
    PGresult* prepared =
        PQprepare(conn, "bump", "UPDATE bare_commit SET amount = amount + $1 WHERE id = 1", 1, nullptr);
    bool ready = PQresultStatus(prepared) == PGRES_COMMAND_OK;
    PQclear(prepared);
    const char* amount[] = {"30"};
    for (auto _ : state) {
        PGresult* result = ready ? PQexecPrepared(conn, "bump", 1, amount, nullptr, nullptr, 0) : nullptr;
        bool ok = result != nullptr && PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
        if (!ok) {
            state.SkipWithError(PQerrorMessage(conn));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    exec("DROP TABLE IF EXISTS bare_commit");
    PQfinish(conn);
}
BENCHMARK(BM_BarePgCommit)->MinTime(2.0)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
