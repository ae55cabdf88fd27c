// PgStore: libpq sessions with per-connection prepared statements.
#include "backend/store/PgStore.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <fmt/format.h>
#include <libpq-fe.h>
#include <poll.h>

#include "backend/store/detail/SqlStore.h"

namespace srv {
namespace {

namespace asio = boost::asio;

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

SqlRows ReadRows(const PGresult* result) {
    SqlRows rows;
    int tuples = PQntuples(result);
    int fields = PQnfields(result);
    rows.rows.resize(static_cast<size_t>(tuples));
    for (int r = 0; r < tuples; ++r) {
        auto& row = rows.rows[static_cast<size_t>(r)];
        for (int f = 0; f < fields; ++f) {
            if (PQgetisnull(result, r, f)) {
                row.emplace_back();
            } else {
                row.emplace_back(
                    std::string(PQgetvalue(result, r, f), static_cast<size_t>(PQgetlength(result, r, f))));
            }
        }
    }
    std::string_view changed = PQcmdTuples(const_cast<PGresult*>(result));
    if (!changed.empty()) {
        std::from_chars(changed.data(), changed.data() + changed.size(), rows.changed);
    }
    return rows;
}

// Quiet NOTICEs ("relation already exists, skipping") that libpq would print to stderr.
void IgnoreNotice(void*, const char*) {}

// A wait thread's connect gives up after this (libpq's connect_timeout, in seconds).
constexpr const char* kConnectTimeoutSec = "2";

class PgSession final : public detail::SqlSession {
public:
    // answerLimit: how long a statement may go unanswered (PgStoreDef). A lock wait counts too, so
    // it is well above any a request makes; a database that accepts and then says nothing still
    // ends there, and the request is refused rather than holding its wait thread for good.
    static Result<std::unique_ptr<PgSession>> Open(const std::string& conninfo,
                                                   std::chrono::milliseconds answerLimit) {
        auto session = std::unique_ptr<PgSession>(new PgSession(conninfo, answerLimit));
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
        if (PQsendQueryPrepared(conn_.get(), (*name)->c_str(), static_cast<int>(params.size()), values.data(),
                                nullptr, nullptr, 0) != 1) {
            return Fail(fmt::format("postgres: {}", PrimaryMessage(nullptr, conn_.get())));
        }
        Result<PgResultPtr> answered = Answer();
        if (!answered) {
            return answered.error();
        }
        PgResultPtr result = std::move(answered).value();
        ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            return Fail(fmt::format("postgres: {}", PrimaryMessage(result.get(), conn_.get())));
        }
        return ReadRows(result.get());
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

    bool IsBroken() override { return !conn_ || PQstatus(conn_.get()) != CONNECTION_OK; }

    Result<void> Reconnect() override { return Connect(); }

    void KeepAnswerLimit(bool keep) override { keepLimit_ = keep; }

private:
    PgSession(std::string conninfo, std::chrono::milliseconds answerLimit)
        : conninfo_(std::move(conninfo)), answerLimit_(answerLimit) {}

    // The statement's last result once every result is in, as PQexec gives it; fails when the
    // database says nothing for answerLimit_ (while it is kept), and the connection is dropped
    // (the next lease connects again), since its answer may still come and would be taken for
    // the next one's.
    Result<PgResultPtr> Answer() {
        auto deadline = std::chrono::steady_clock::now() + answerLimit_;
        PgResultPtr last;
        for (;;) {
            while (PQisBusy(conn_.get()) != 0) {
                auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd socket{.fd = PQsocket(conn_.get()), .events = POLLIN, .revents = 0};
                int ready = !keepLimit_        ? poll(&socket, 1, -1)
                            : left.count() > 0 ? poll(&socket, 1, static_cast<int>(left.count()))
                                               : 0;
                if (ready == 0) {
                    conn_.reset();
                    return Fail(fmt::format("postgres: no answer in {} ms", answerLimit_.count()));
                }
                if ((ready < 0 && errno != EINTR) || (ready > 0 && PQconsumeInput(conn_.get()) != 1)) {
                    return Fail(fmt::format("postgres: {}", PrimaryMessage(nullptr, conn_.get())));
                }
            }
            PgResultPtr result(PQgetResult(conn_.get()));
            if (!result) {
                return last;
            }
            last = std::move(result);
        }
    }

    Result<void> Connect() {
        // A new connection has none of the old one's prepared statements.
        prepared_.clear();
        // The setting first, so that one in the operator's conninfo wins.
        const char* keywords[] = {"connect_timeout", "dbname", nullptr};
        const char* values[] = {kConnectTimeoutSec, conninfo_.c_str(), nullptr};
        conn_.reset(PQconnectdbParams(keywords, values, 1));
        if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK) {
            std::string why = conn_ ? PrimaryMessage(nullptr, conn_.get()) : "out of memory";
            return Fail(fmt::format("postgres: connect: {}", why));
        }
        PQsetNoticeProcessor(conn_.get(), IgnoreNotice, nullptr);
        return {};
    }

    Result<const std::string*> Prepare(std::string_view sql, int paramCount) {
        auto it = prepared_.find(std::string(sql));
        if (it != prepared_.end()) {
            return &it->second;
        }
        std::string name = fmt::format("s{}", prepared_.size() + 1);
        if (PQsendPrepare(conn_.get(), name.c_str(), std::string(sql).c_str(), paramCount, nullptr) != 1) {
            return Fail(fmt::format("postgres: prepare: {}", PrimaryMessage(nullptr, conn_.get())));
        }
        Result<PgResultPtr> result = Answer();
        if (!result) {
            return result.error();
        }
        if (!*result || PQresultStatus(result->get()) != PGRES_COMMAND_OK) {
            return Fail(fmt::format("postgres: prepare: {}", PrimaryMessage(result->get(), conn_.get())));
        }
        auto [inserted, fresh] = prepared_.emplace(std::string(sql), std::move(name));
        return &inserted->second;
    }

    std::string conninfo_;
    std::chrono::milliseconds answerLimit_;
    bool keepLimit_ = true;
    PgConnPtr conn_;
    std::unordered_map<std::string, std::string> prepared_;  // SQL text to statement name.
};

// One worker thread's own connection, in non-blocking pipeline mode: the worker sends a statement
// and serves its other connections until the answer is in, and statements of many requests share
// the connection's round trips. The statements sent in one turn of the loop share one sync and
// one write: one implicit transaction, in which each statement still reads from a snapshot of its
// own (READ COMMITTED). A statement that fails aborts the rest of its batch, whose requests then
// read the way a wait thread does. Lives as long as its thread; every callback runs on that
// thread's loop.
class LoopConnection {
public:
    static constexpr std::chrono::seconds kConnectTimeout{2};
    // A read the database has not answered by then fails, and its request reads the way a wait
    // thread does (its own time limit then applies): plain reads by key answer in well under that.
    static constexpr std::chrono::seconds kAnswerTimeout{2};

    LoopConnection(const void* owner, std::string conninfo, const asio::any_io_executor& loop)
        : owner_(owner), conninfo_(std::move(conninfo)), loop_(loop) {}
    ~LoopConnection() { Close(); }
    LoopConnection(const LoopConnection&) = delete;
    LoopConnection& operator=(const LoopConnection&) = delete;

    bool Serves(const void* owner, const asio::any_io_executor& loop) const {
        return owner == owner_ && loop == loop_;
    }

    void Send(std::string_view sql, const std::vector<std::string>& params, detail::LoopReader::Done done) {
        if (!conn_ && !Open()) {
            return FailLater(std::move(done), "postgres: the loop's connection is not open");
        }
        if (!connected_) {
            early_.push_back(Early{std::string(sql), params, std::move(done)});
            return;
        }
        SendNow(sql, params, std::move(done));
    }

private:
    struct Entry {
        enum Kind { Prepare, Statement, Sync } kind;
        detail::LoopReader::Done done;  // A statement's.
        PgResultPtr result;             // Its first result, until the end of its results.
    };
    struct Early {  // A statement sent while the connection was still being made.
        std::string sql;
        std::vector<std::string> params;
        detail::LoopReader::Done done;
    };

    void SendNow(std::string_view sql, const std::vector<std::string>& params,
                 detail::LoopReader::Done done) {
        const std::string* name = Prepared(sql, static_cast<int>(params.size()));
        std::vector<const char*> values;
        for (const std::string& param : params) {
            values.push_back(param.c_str());
        }
        if (name == nullptr ||
            PQsendQueryPrepared(conn_.get(), name->c_str(), static_cast<int>(values.size()), values.data(),
                                nullptr, nullptr, 0) != 1) {
            std::string why = PrimaryMessage(nullptr, conn_.get());
            FailAll(why);
            return FailLater(std::move(done), "postgres: " + why);
        }
        queue_.push_back(Entry{Entry::Statement, std::move(done), nullptr});
        SyncSoon();
    }

    // Ends the batch of statements sent in this turn of the loop with one sync and one write, once
    // the handlers that are ready now (other requests of this worker) have had their turn: the
    // database then answers the whole batch in one reply, not one per request.
    void SyncSoon() {
        if (syncPosted_) {
            return;
        }
        syncPosted_ = true;
        asio::post(loop_, [this, alive = std::weak_ptr<void>(alive_), generation = generation_] {
            if (alive.expired() || generation != generation_) {
                return;  // Closed meanwhile: its statements have failed already.
            }
            syncPosted_ = false;
            if (PQpipelineSync(conn_.get()) != 1) {
                return FailAll(PrimaryMessage(nullptr, conn_.get()));
            }
            queue_.push_back(Entry{Entry::Sync, {}, nullptr});
            Flush();
            WaitReadable();
            if (!answerArmed_) {
                ArmAnswerTimer();
            }
        });
    }

    // From now, the oldest statement still out has kAnswerTimeout to be answered.
    void ArmAnswerTimer() {
        answerArmed_ = true;
        answerTimer_.expires_after(kAnswerTimeout);
        answerTimer_.async_wait([this, arm = ++answerArm_](boost::system::error_code ec) {
            if (ec || arm != answerArm_) {
                return;  // Cancelled, or armed again since.
            }
            answerArmed_ = false;
            if (!queue_.empty()) {
                FailAll(fmt::format("no answer in {} s", kAnswerTimeout.count()));
            }
        });
    }

    // Starts connecting without blocking the loop (a database that does not answer would stall
    // every connection of the worker); statements sent meanwhile wait in early_.
    bool Open() {
        auto now = std::chrono::steady_clock::now();
        if (now < retryAt_) {
            return false;  // The database was away a moment ago: the wait threads take the reads.
        }
        retryAt_ = now + std::chrono::seconds(1);
        // Named, so that the operator tells them from the wait threads' in pg_stat_activity.
        const char* keywords[] = {"dbname", "application_name", nullptr};
        const char* values[] = {conninfo_.c_str(), "brightlake-loop", nullptr};
        conn_.reset(PQconnectStartParams(keywords, values, 1));
        if (!conn_ || PQstatus(conn_.get()) == CONNECTION_BAD) {
            conn_.reset();
            return false;
        }
        connected_ = false;
        prepared_.clear();
        ++generation_;
        connectTimer_.expires_after(kConnectTimeout);
        connectTimer_.async_wait([this, generation = generation_](boost::system::error_code ec) {
            if (!ec && generation == generation_ && !connected_) {
                ConnectFailed("timed out");
            }
        });
        Connecting(PGRES_POLLING_WRITING);  // As libpq asks for a connection just started.
        return true;
    }

    void Connecting(PostgresPollingStatusType status) {
        if (status == PGRES_POLLING_OK) {
            return Connected();
        }
        if (status == PGRES_POLLING_FAILED || !WatchSocket()) {
            return ConnectFailed(PrimaryMessage(nullptr, conn_.get()));
        }
        socket_->async_wait(status == PGRES_POLLING_READING ? asio::posix::descriptor_base::wait_read
                                                            : asio::posix::descriptor_base::wait_write,
                            [this, generation = generation_](boost::system::error_code ec) {
                                if (!ec && generation == generation_) {
                                    Connecting(PQconnectPoll(conn_.get()));
                                }
                            });
    }

    // Watches libpq's current socket, which may change while it connects (another address).
    bool WatchSocket() {
        if (socket_) {
            boost::system::error_code ignored;
            socket_->cancel(ignored);
            socket_->release();  // libpq owns the socket.
            socket_.reset();
        }
        int fd = PQsocket(conn_.get());
        if (fd < 0) {
            return false;
        }
        boost::system::error_code ec;
        socket_.emplace(loop_);
        socket_->assign(fd, ec);
        if (ec) {
            socket_.reset();
            return false;
        }
        return true;
    }

    void Connected() {
        connectTimer_.cancel();
        if (!WatchSocket() || PQsetnonblocking(conn_.get(), 1) != 0 ||
            PQenterPipelineMode(conn_.get()) != 1) {
            return ConnectFailed(PrimaryMessage(nullptr, conn_.get()));
        }
        PQsetNoticeProcessor(conn_.get(), IgnoreNotice, nullptr);
        connected_ = true;
        std::vector<Early> early = std::move(early_);
        early_.clear();
        for (Early& statement : early) {
            if (conn_) {
                SendNow(statement.sql, statement.params, std::move(statement.done));
            } else {
                FailLater(std::move(statement.done), "postgres: the loop's connection broke");
            }
        }
    }

    void ConnectFailed(const std::string& why) {
        std::vector<Early> early = std::move(early_);
        early_.clear();
        Close();
        for (Early& statement : early) {
            FailLater(std::move(statement.done), "postgres: connect: " + why);
        }
    }

    void Close() {
        if (socket_) {
            boost::system::error_code ignored;
            socket_->cancel(ignored);
            socket_->release();  // libpq owns the socket.
            socket_.reset();
        }
        connectTimer_.cancel();
        answerTimer_.cancel();
        answerArmed_ = false;
        ++answerArm_;
        conn_.reset();
        connected_ = false;
        waitingRead_ = waitingWrite_ = syncPosted_ = false;
        ++generation_;
    }

    // The statement's name on this connection, prepared in the pipeline ahead of it if new.
    const std::string* Prepared(std::string_view sql, int paramCount) {
        auto it = prepared_.find(std::string(sql));
        if (it != prepared_.end()) {
            return &it->second;
        }
        std::string name = fmt::format("l{}", prepared_.size() + 1);
        if (PQsendPrepare(conn_.get(), name.c_str(), std::string(sql).c_str(), paramCount, nullptr) != 1) {
            return nullptr;
        }
        queue_.push_back(Entry{Entry::Prepare, {}, nullptr});
        return &prepared_.emplace(std::string(sql), std::move(name)).first->second;
    }

    void Flush() {
        int flushed = PQflush(conn_.get());
        if (flushed < 0) {
            return FailAll(PrimaryMessage(nullptr, conn_.get()));
        }
        if (flushed == 1 && !waitingWrite_) {
            waitingWrite_ = true;
            socket_->async_wait(asio::posix::descriptor_base::wait_write,
                                [this, generation = generation_](boost::system::error_code ec) {
                                    if (ec || generation != generation_) {
                                        return;
                                    }
                                    waitingWrite_ = false;
                                    Flush();
                                });
        }
    }

    void WaitReadable() {
        if (waitingRead_ || queue_.empty() || !socket_) {
            return;  // An idle connection keeps no wait, so the loop can end when the server stops.
        }
        waitingRead_ = true;
        socket_->async_wait(asio::posix::descriptor_base::wait_read,
                            [this, generation = generation_](boost::system::error_code ec) {
                                if (ec || generation != generation_) {
                                    return;
                                }
                                waitingRead_ = false;
                                Receive();
                            });
    }

    void Receive() {
        if (PQconsumeInput(conn_.get()) != 1) {
            return FailAll(PrimaryMessage(nullptr, conn_.get()));
        }
        size_t waiting = queue_.size();
        uint64_t generation = generation_;
        while (!queue_.empty() && generation == generation_ && PQisBusy(conn_.get()) == 0) {
            PgResultPtr result(PQgetResult(conn_.get()));
            Entry& front = queue_.front();
            if (front.kind == Entry::Sync) {
                if (result && PQresultStatus(result.get()) == PGRES_PIPELINE_SYNC) {
                    queue_.pop_front();
                }
                continue;
            }
            if (result && front.kind == Entry::Prepare && PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
                return FailAll(PrimaryMessage(result.get(), conn_.get()));  // Its statement cannot run.
            }
            if (result) {
                if (!front.result) {
                    front.result = std::move(result);
                }
                continue;
            }
            // The end of this command's results.
            Entry done = std::move(front);
            queue_.pop_front();
            if (done.kind == Entry::Statement) {
                done.done(Rows(done.result.get()));
            }
        }
        if (generation != generation_) {
            return;  // A callback's request closed the connection (and may have opened another).
        }
        if (queue_.empty()) {
            answerTimer_.cancel();
            answerArmed_ = false;
            ++answerArm_;
        } else if (queue_.size() < waiting) {
            ArmAnswerTimer();  // Answers are coming: the next statement's time starts now.
        }
        WaitReadable();
    }

    Result<SqlRows> Rows(const PGresult* result) {
        ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK) {
            return Fail(fmt::format("postgres: {}", status == PGRES_PIPELINE_ABORTED
                                                        ? std::string("an earlier statement failed")
                                                        : PrimaryMessage(result, conn_.get())));
        }
        return ReadRows(result);
    }

    // The connection is no use any more: every statement still out fails (its request then waits
    // the usual way) and the next Send connects again.
    void FailAll(const std::string& why) {
        std::deque<Entry> failed = std::move(queue_);
        queue_.clear();
        Close();
        for (Entry& entry : failed) {
            if (entry.kind == Entry::Statement) {
                FailLater(std::move(entry.done), "postgres: " + why);
            }
        }
    }

    void FailLater(detail::LoopReader::Done done, std::string why) {
        asio::post(loop_, [done = std::move(done), why = std::move(why)] { done(Fail(why)); });
    }

    const void* owner_;
    std::string conninfo_;
    asio::any_io_executor loop_;
    PgConnPtr conn_;
    std::optional<asio::posix::stream_descriptor> socket_;
    std::unordered_map<std::string, std::string> prepared_;
    bool connected_ = false;    // conn_ is made, not still connecting.
    std::vector<Early> early_;  // Sent while connecting.
    asio::steady_timer connectTimer_{loop_};
    asio::steady_timer answerTimer_{loop_};
    bool answerArmed_ = false;
    uint64_t answerArm_ = 0;   // A timer handler from an earlier arming finds its number gone.
    std::deque<Entry> queue_;  // What the connection will answer, in order.
    bool waitingRead_ = false;
    bool waitingWrite_ = false;
    bool syncPosted_ = false;                                 // SyncSoon's handler is on its way.
    std::shared_ptr<void> alive_ = std::make_shared<int>(0);  // Posted handlers outlive no connection.
    uint64_t generation_ = 0;  // A wait from before a Close finds its connection gone.
    std::chrono::steady_clock::time_point retryAt_{};
};

class PgLoopReader final : public detail::LoopReader {
public:
    explicit PgLoopReader(std::string conninfo) : conninfo_(std::move(conninfo)) {}

    void Start(const asio::any_io_executor& loop, std::string_view sql, std::vector<std::string> params,
               Done done) override {
        // One per worker thread (a worker serves one server, so one store).
        thread_local std::unique_ptr<LoopConnection> connection;
        if (!connection || !connection->Serves(this, loop)) {
            connection = std::make_unique<LoopConnection>(this, conninfo_, loop);
        }
        connection->Send(sql, params, std::move(done));
    }

private:
    std::string conninfo_;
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
    dialect.migrationLock = kMigrationLock;
    dialect.recordNameIs =
        "(record::jsonb #>> '{data,userName}' = $1 OR record::jsonb #>> '{server,name}' = $1)";
    // json, not jsonb: only one field is read, so the text is not converted whole.
    dialect.recordRankName = "(p.record::json -> 'server' ->> 'name')";
    dialect.migrations = detail::PgMigrations();
    dialect.statementsWait = true;
    dialect.loopReader = std::make_shared<PgLoopReader>(def.conninfo);
    std::string conninfo = def.conninfo;
    std::chrono::milliseconds answerLimit = def.answerLimit;
    return detail::OpenSqlStore(
        dialect,
        [conninfo, answerLimit]() -> Result<std::unique_ptr<detail::SqlSession>> {
            Result<std::unique_ptr<PgSession>> session = PgSession::Open(conninfo, answerLimit);
            if (!session) {
                return session.error();
            }
            return std::unique_ptr<detail::SqlSession>(std::move(session).value());
        },
        def.connections);
}

}  // namespace srv
