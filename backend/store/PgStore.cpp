// PgStore: libpq sessions with per-connection prepared statements.
#include "backend/store/PgStore.h"

#include <charconv>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>
#include <libpq-fe.h>

#include "backend/store/detail/SqlStore.h"

namespace srv {
namespace {

using detail::SqlParam;
using detail::SqlRows;
using eng::Fail;
using eng::Result;

// Runs the store's SQL over libpq. OpenPgStore fills a Dialect with what PostgreSQL needs and
// hands it to OpenSqlStore with a factory that opens a connected PgSession per call. Exec works in
// two steps: Prepare finds or makes a named server-side statement, then PQexecPrepared runs it and
// the reply is copied into SqlRows. ExecScript sends plain SQL without parameters. The connection
// and its map of prepared names belong together, so Connect empties the map before it opens a new
// connection.
struct PgConnCloser {
    void operator()(PGconn* conn) const { PQfinish(conn); }
};
struct PgResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgConnPtr = std::unique_ptr<PGconn, PgConnCloser>;
using PgResultPtr = std::unique_ptr<PGresult, PgResultClearer>;

// Only the primary message: the DETAIL of a constraint error quotes the row's values (a player
// id, say), which must not reach a log.
std::string PrimaryMessage(const PGresult* result, PGconn* conn) {
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    if (primary != nullptr) {
        return primary;
    }
    // Reached without a result, as when connecting fails, or when the result has no primary field.
    // libpq ends its messages with a newline, trimmed here to keep a log entry on one line.
    std::string text = PQerrorMessage(conn);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
        text.pop_back();
    }
    return text.empty() ? std::string("no result") : text;
}

// Quiet NOTICEs ("relation already exists, skipping") that libpq would print to stderr.
void IgnoreNotice(void*, const char*) {}

// One connection for one thread at a time: libpq forbids concurrent calls on a PGconn, and
// prepared_ has no lock.
class PgSession final : public detail::SqlSession {
public:
    static Result<std::unique_ptr<PgSession>> Open(const std::string& conninfo) {
        auto session = std::unique_ptr<PgSession>(new PgSession(conninfo));
        if (Result<void> connected = session->Connect(); !connected) {
            return connected.error();
        }
        return session;
    }

    Result<SqlRows> Exec(std::string_view sql, std::span<const SqlParam> params) override {
        Result<const std::string*> name = Prepare(sql, static_cast<int>(params.size()));
        if (!name) {
            return name.error();
        }
        // Sized up front because values points into these strings: growing the vector would move
        // short strings and leave those pointers dangling. An entry left at nullptr is sent as SQL
        // NULL.
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size(), nullptr);
        for (size_t i = 0; i < params.size(); ++i) {
            if (const auto* number = std::get_if<int64_t>(&params[i])) {
                texts[i] = std::to_string(*number);
                values[i] = texts[i].c_str();
            } else if (const auto* text = std::get_if<std::string_view>(&params[i])) {
                texts[i] = std::string(*text);
                values[i] = texts[i].c_str();
            }
        }
        // Null lengths and formats mean NUL-terminated text parameters, and the final 0 asks for
        // text results, which the loop below copies as they come.
        PgResultPtr result(PQexecPrepared(conn_.get(), (*name)->c_str(), static_cast<int>(params.size()),
                                          values.data(), nullptr, nullptr, 0));
        ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            return Fail(fmt::format("postgres: {}", PrimaryMessage(result.get(), conn_.get())));
        }
        SqlRows rows;
        int tuples = PQntuples(result.get());
        int fields = PQnfields(result.get());
        rows.rows.resize(static_cast<size_t>(tuples));
        for (int r = 0; r < tuples; ++r) {
            auto& row = rows.rows[static_cast<size_t>(r)];
            for (int f = 0; f < fields; ++f) {
                // PQgetvalue gives an empty string for NULL too, so only this test keeps NULL
                // apart from ''.
                if (PQgetisnull(result.get(), r, f)) {
                    row.emplace_back();
                } else {
                    row.emplace_back(std::string(PQgetvalue(result.get(), r, f),
                                                 static_cast<size_t>(PQgetlength(result.get(), r, f))));
                }
            }
        }
        // The count comes as text: an UPDATE of three rows gives "3", while BEGIN gives "" and
        // leaves changed at its default. A SELECT reports its row count here as well.
        std::string_view changed = PQcmdTuples(result.get());
        if (!changed.empty()) {
            std::from_chars(changed.data(), changed.data() + changed.size(), rows.changed);
        }
        return rows;
    }

    Result<void> ExecScript(std::string_view sql) override {
        // PQexec takes several statements in one string, stops at the first that fails and returns
        // only the last result. The copy supplies the terminating NUL a string_view may lack.
        PgResultPtr result(PQexec(conn_.get(), std::string(sql).c_str()));
        ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            return Fail(fmt::format("postgres: {}", PrimaryMessage(result.get(), conn_.get())));
        }
        return {};
    }

    // Reads the state libpq last noted and sends nothing, so a dropped link shows only after a
    // call has failed on it.
    bool IsBroken() override { return PQstatus(conn_.get()) != CONNECTION_OK; }

    Result<void> Reconnect() override { return Connect(); }

private:
    explicit PgSession(std::string conninfo) : conninfo_(std::move(conninfo)) {}

    Result<void> Connect() {
        // A new connection has none of the old one's prepared statements.
        prepared_.clear();
        // The new connection is opened before reset closes the old one, so the server briefly
        // holds both.
        conn_.reset(PQconnectdb(conninfo_.c_str()));
        // A failed attempt still returns a PGconn carrying the reason; null means no memory.
        // Either way IsBroken then reports true, and Reconnect can try again.
        if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
            std::string why = conn_ ? PrimaryMessage(nullptr, conn_.get()) : "out of memory";
            return Fail(fmt::format("postgres: connect: {}", why));
        }
        PQsetNoticeProcessor(conn_.get(), IgnoreNotice, nullptr);
        return {};
    }

    // The returned pointer survives later inserts, since unordered_map never moves its elements,
    // but not a Reconnect, which clears the map.
    Result<const std::string*> Prepare(std::string_view sql, int paramCount) {
        auto it = prepared_.find(std::string(sql));
        if (it != prepared_.end()) {
            return &it->second;
        }
        // Names count up: s1, s2, s3. Entries are only removed all together, so a name is never
        // taken twice on one connection; a failed prepare adds no entry, and the next one reuses
        // its number.
        std::string name = fmt::format("s{}", prepared_.size() + 1);
        PgResultPtr result(
            PQprepare(conn_.get(), name.c_str(), std::string(sql).c_str(), paramCount, nullptr));
        if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            return Fail(fmt::format("postgres: prepare: {}", PrimaryMessage(result.get(), conn_.get())));
        }
        auto [inserted, fresh] = prepared_.emplace(std::string(sql), std::move(name));
        return &inserted->second;
    }

    std::string conninfo_;
    PgConnPtr conn_;
    std::unordered_map<std::string, std::string> prepared_;  // SQL text to statement name.
};

// Waits while another transaction holds the row, then returns its newest committed version. An
// unknown id gives no rows and locks nothing.
constexpr std::string_view kLockPlayer =
    "SELECT id, is_release, wechat_key, record, created_ms, updated_ms FROM players WHERE id = $1 FOR UPDATE";

// Any constant works, as long as no other code of this database takes the same advisory lock.
constexpr std::string_view kMigrationLock = "SELECT pg_advisory_xact_lock(7243311)";

}  // namespace

Result<std::unique_ptr<Store>> OpenPgStore(const PgStoreDef& def) {
    detail::Dialect dialect;
    dialect.name = "postgres";
    // READ COMMITTED plus the row lock: after FOR UPDATE returns, every later statement of the
    // transaction sees the previous holder's committed rows (its ledger row, its record).
    dialect.beginWrite = "BEGIN";
    // One snapshot for the whole read, so the record and the balances of a reply agree.
    dialect.beginRead = "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
    dialect.lockPlayerSql = kLockPlayer;
    // This lock lasts until its transaction ends, so it has to be taken inside the one it
    // protects.
    dialect.migrationLock = kMigrationLock;
    dialect.migrations = detail::PgMigrations();
    dialect.statementsWait = true;
    std::string conninfo = def.conninfo;
    return detail::OpenSqlStore(
        dialect,
        [conninfo]() -> Result<std::unique_ptr<detail::SqlSession>> {
            Result<std::unique_ptr<PgSession>> session = PgSession::Open(conninfo);
            if (!session) {
                return session.error();
            }
            return std::unique_ptr<detail::SqlSession>(std::move(session).value());
        },
        def.connections);
}

}  // namespace srv
