// SqliteStore: SQLite sessions with a per-connection statement cache.
#include "backend/store/SqliteStore.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>

#include <fcntl.h>
#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include "backend/store/detail/SqlStore.h"

namespace srv {
namespace {

using detail::SqlParam;
using detail::SqlRows;
using eng::Fail;
using eng::Result;

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using SqlitePtr = std::unique_ptr<sqlite3, SqliteCloser>;
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// Resets the statement when the Exec that used it ends, however it ends, so it holds no read
// snapshot open between statements.
struct StatementReset {
    sqlite3_stmt* statement;
    ~StatementReset() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

class SqliteSession final : public detail::SqlSession {
public:
    static Result<std::unique_ptr<SqliteSession>> Open(const SqliteStoreDef& def) {
        // SQLite's memory statistics take one process-wide mutex on every allocation: with a
        // connection per worker, most of a read's futex calls were that lock. Nothing here reads
        // the statistics. Only possible before SQLite's first use; later it keeps them, harmlessly.
        static const bool statsOff [[maybe_unused]] = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
        sqlite3* raw = nullptr;
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        int rc = sqlite3_open_v2(def.path.c_str(), &raw, flags, nullptr);
        SqlitePtr db(raw);
        if (rc != SQLITE_OK) {
            return Fail(fmt::format("sqlite: open '{}': {}", def.path,
                                    raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
        }
        sqlite3_busy_timeout(db.get(), def.busyTimeoutMs);
        sqlite3_extended_result_codes(db.get(), 1);
        auto session = std::unique_ptr<SqliteSession>(new SqliteSession(std::move(db)));
        // synchronous=FULL: a commit is on disk before the reply says so, as money needs. WAL makes
        // that one fsync of the log per commit.
        for (std::string_view pragma :
             {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL", "PRAGMA foreign_keys = ON"}) {
            if (Result<void> set = session->ExecScript(pragma); !set) {
                return Fail(fmt::format("sqlite: '{}': {}", def.path, set.error().message));
            }
        }
        return session;
    }

    Result<SqlRows> Exec(std::string_view sql, std::span<const SqlParam> params) override {
        Result<sqlite3_stmt*> prepared = Prepare(sql);
        if (!prepared) {
            return prepared.error();
        }
        sqlite3_stmt* statement = *prepared;
        StatementReset reset{statement};
        if (sqlite3_bind_parameter_count(statement) != static_cast<int>(params.size())) {
            return Fail(fmt::format("sqlite: statement takes {} parameters, given {}",
                                    sqlite3_bind_parameter_count(statement), params.size()));
        }
        for (size_t i = 0; i < params.size(); ++i) {
            // Named "$N" parameters, so a statement may use one value twice ("$5, $5").
            std::string name = fmt::format("${}", i + 1);
            int index = sqlite3_bind_parameter_index(statement, name.c_str());
            if (index == 0) {
                return Fail(fmt::format("sqlite: statement has no parameter {}", name));
            }
            int rc = std::visit(
                [&](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, std::nullptr_t>) {
                        return sqlite3_bind_null(statement, index);
                    } else if constexpr (std::is_same_v<T, int64_t>) {
                        return sqlite3_bind_int64(statement, index, value);
                    } else {
                        return sqlite3_bind_text64(statement, index, value.data(), value.size(),
                                                   SQLITE_TRANSIENT, SQLITE_UTF8);
                    }
                },
                params[i]);
            if (rc != SQLITE_OK) {
                return Error(rc);
            }
        }
        SqlRows result;
        int columns = sqlite3_column_count(statement);
        while (true) {
            int rc = sqlite3_step(statement);
            if (rc == SQLITE_DONE) {
                break;
            }
            if (rc != SQLITE_ROW) {
                return Error(rc);
            }
            auto& row = result.rows.emplace_back();
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(statement, c) == SQLITE_NULL) {
                    row.emplace_back();
                } else {
                    const unsigned char* text = sqlite3_column_text(statement, c);
                    row.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                                 static_cast<size_t>(sqlite3_column_bytes(statement, c))));
                }
            }
        }
        result.changed = sqlite3_stmt_readonly(statement) ? 0 : sqlite3_changes64(db_.get());
        return result;
    }

    Result<void> ExecScript(std::string_view sql) override {
        std::string text(sql);
        char* message = nullptr;
        int rc = sqlite3_exec(db_.get(), text.c_str(), nullptr, nullptr, &message);
        if (rc != SQLITE_OK) {
            std::string why = message ? message : sqlite3_errstr(rc);
            sqlite3_free(message);
            return Fail(fmt::format("sqlite: {}", why));
        }
        return {};
    }

    // A SQLite connection does not break the way a network connection does.
    bool IsBroken() override { return false; }
    Result<void> Reconnect() override { return {}; }

private:
    explicit SqliteSession(SqlitePtr db) : db_(std::move(db)) {}

    Result<sqlite3_stmt*> Prepare(std::string_view sql) {
        auto it = cache_.find(std::string(sql));
        if (it != cache_.end()) {
            return it->second.get();
        }
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        StatementPtr statement(raw);
        if (rc != SQLITE_OK) {
            return Error(rc);
        }
        sqlite3_stmt* handle = statement.get();
        cache_.emplace(std::string(sql), std::move(statement));
        return handle;
    }

    eng::Error Error(int rc) const {
        return eng::Error{fmt::format("sqlite: {} ({})", sqlite3_errmsg(db_.get()), sqlite3_errstr(rc))};
    }

    SqlitePtr db_;
    std::unordered_map<std::string, StatementPtr> cache_;  // Finalized before db_ closes (declared after).
};

constexpr std::string_view kLockPlayer =
    "SELECT id, is_release, wechat_key, record, created_ms, updated_ms FROM players WHERE id = $1";

// An exclusive lock on the file for as long as the result lives. The kernel drops it when the
// process dies, so a killed server never leaves its successor locked out.
Result<std::shared_ptr<void>> LockFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        return Fail(fmt::format("lock file '{}': {}", path, std::strerror(errno)));
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) {
            return Fail(fmt::format("'{}' is held: another server is using this database", path));
        }
        return Fail(fmt::format("lock file '{}': {}", path, std::strerror(why)));
    }
    return std::shared_ptr<void>(new int(fd), [](void* held) {
        int* owned = static_cast<int*>(held);
        ::close(*owned);
        delete owned;
    });
}

}  // namespace

Result<std::unique_ptr<Store>> OpenSqliteStore(const SqliteStoreDef& def) {
    detail::Dialect dialect;
    dialect.name = "sqlite";
    // IMMEDIATE takes the write lock at BEGIN: a deferred transaction that read first and wrote
    // later could be refused its upgrade (SQLITE_BUSY) after the busy wait, losing the request.
    dialect.beginWrite = "BEGIN IMMEDIATE";
    // Deferred: the snapshot starts at the first read and holds to the end; no write lock.
    dialect.beginRead = "BEGIN DEFERRED";
    dialect.lockPlayerSql = kLockPlayer;
    dialect.serializeWriters = true;
    dialect.recordNameIs =
        "(json_extract(record, '$.data.userName') = $1 OR json_extract(record, '$.server.name') = $1)";
    dialect.recordRankName = "json_extract(p.record, '$.server.name')";
    dialect.migrations = detail::SqliteMigrations();
    bool inMemory = def.path == ":memory:" || def.path.empty();
    SqliteStoreDef opened = def;
    if (def.path.empty()) {
        opened.path = ":memory:";
    }
    // Every connection to ":memory:" is a database of its own.
    int connections = inMemory ? 1 : def.connections;
    std::shared_ptr<void> held;
    if (def.exclusive && !inMemory) {
        Result<std::shared_ptr<void>> locked = LockFile(opened.path + "-lock");
        if (!locked) {
            return locked.error();
        }
        held = std::move(locked).value();
        dialect.cacheRows = true;
    }
    return detail::OpenSqlStore(
        dialect,
        [opened]() -> Result<std::unique_ptr<detail::SqlSession>> {
            Result<std::unique_ptr<SqliteSession>> session = SqliteSession::Open(opened);
            if (!session) {
                return session.error();
            }
            return std::unique_ptr<detail::SqlSession>(std::move(session).value());
        },
        connections, std::move(held));
}

}  // namespace srv
