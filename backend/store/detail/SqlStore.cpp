// SqlStore: the Store's queries and transactions, written once for SQLite and PostgreSQL over
// SqlSession (the dialect says how they differ). Sessions come from a SessionPool; a store that is
// its database's only writer also keeps a RowCache of committed rows.
//
// Reading a player (WithPlayer, TxExpect::MostlyReads). Most requests only read, so the body runs
// on the cheapest view first, and on a fuller one only when it asks for more:
//   1. CachedRead: the cached row and balances, no database at all (the only writer's store).
//   2. OneStatementRead: the row and every account's balance from one SELECT outside any
//      transaction (one statement reads one snapshot): one round trip, offered to the cache. On
//      an HTTP worker with a dialect.loopReader (PostgreSQL), the statement goes out on the
//      worker's own connection without blocking it (MustFetch), and the request runs again on
//      the worker once the rows are in; only what that run needs beyond them moves to a wait thread.
//   3. ReadOnlyPlayer: a read transaction (dialect.beginRead), for a body that reads more than
//      the row and its balances (a mesid's saved reply, a ranking row).
// Writing (a body that wrote in a read, or TxExpect::Writes): the body runs again from its start
// in a write transaction that locks the player's row (dialect.lockPlayerSql):
//   4. SQLite, one writer at a time: WriteInBatch queues the request for group commit; whoever
//      finds no batch running runs every queued body in one transaction, a savepoint each, and
//      commits once.
//   5. PostgreSQL, many writers: the request's own transaction, committed on its own. A request
//      whose body wanted to write on the row read on the worker's loop comes here at once on its
//      wait thread, without reading the row there first (NoteWriter).
// Every commit, failed or not, makes the cache forget its players before anyone hears the outcome.
//
// How a read gives up. The body is the route's code, written once against PlayerTx, and cannot
// know which view it runs on. The view throws from inside the body the moment the body asks for
// what it does not have: CacheMiss (1 and 2 have no session for a further read) moves it to the
// next view, WriteNeeded (its first write) to the writers. Unwinding stops a body halfway without
// a "retry" result that every PlayerTx call, and so every route, would have to pass up; it is
// safe because a body before its first write changes nothing outside the transaction
// (Store::TxBody). Neither type is a std::exception, so a body's own handlers never
// take one for a failure. Waiting.h's MustWait steers a request off an HTTP worker the same way.
// Other calls (FindOrCreatePlayer, the ledger and the rankings) are single statements on a lease.
#include "backend/store/detail/SqlStore.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

#include "backend/ServerLog.h"
#include "backend/Waiting.h"
#include "backend/store/PlayerId.h"
#include "backend/store/detail/RowCache.h"
#include "backend/store/detail/SessionPool.h"

namespace srv::detail {

namespace {

using eng::Fail;
using eng::Result;

constexpr std::string_view kPlayerColumns = "id, is_release, wechat_key, record, created_ms, updated_ms";

PlayerRow ReadPlayer(const SqlRows& rows, size_t row) {
    PlayerRow player;
    player.id = rows.Text(row, 0);
    player.release = rows.Int(row, 1) != 0;
    player.wechatKey = rows.Text(row, 2);
    player.recordJson = rows.Text(row, 3);
    player.createdMs = rows.Int(row, 4);
    player.updatedMs = rows.Int(row, 5);
    return player;
}

constexpr std::string_view kPayoutColumns =
    "id, player_id, withdrawal_key, amount, refund_kind, state, attempts, created_ms, note";

PayoutRow ReadPayout(const SqlRows& rows, size_t row) {
    PayoutRow payout;
    payout.id = rows.Int(row, 0);
    payout.playerId = rows.Text(row, 1);
    payout.withdrawalKey = rows.Text(row, 2);
    payout.amount = rows.Int(row, 3);
    payout.refundKind = rows.Text(row, 4);
    payout.state = rows.Text(row, 5);
    payout.attempts = rows.Int(row, 6);
    payout.createdMs = rows.Int(row, 7);
    payout.note = rows.Text(row, 8);
    return payout;
}

std::vector<PayoutRow> ReadPayouts(const SqlRows& rows) {
    std::vector<PayoutRow> payouts;
    for (size_t r = 0; r < rows.rows.size(); ++r) {
        payouts.push_back(ReadPayout(rows, r));
    }
    return payouts;
}

// The latest balance of `kinds` accounts as columns, for the player in $1 and the accounts in
// $2, $3, ...: "COALESCE((SELECT ...), 0), ...". Its text depends only on how many there are.
std::string BalanceColumns(size_t kinds) {
    std::string columns;
    for (size_t i = 0; i < kinds; ++i) {
        columns += fmt::format(
            "{}COALESCE((SELECT balance_after FROM ledger WHERE player_id = $1 AND kind = ${} "
            "ORDER BY seq DESC LIMIT 1), 0)",
            i == 0 ? "" : ", ", i + 2);
    }
    return columns;
}

int64_t SystemNowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Thrown out of a body that runs read-only the moment it wants to write; WithPlayer then runs
// the body again in a write transaction (see the top of this file for why a throw).
struct WriteNeeded {};

// Thrown out of a body that runs without a session (1 and 2 above) the moment it wants anything
// the row and its balances do not hold; WithPlayer then runs it again on a snapshot.
struct CacheMiss {};

class SqlPlayerTx final : public PlayerTx {
public:
    // A null session: the row comes from the cache, and whatever needs the database throws CacheMiss.
    SqlPlayerTx(SqlSession* session, const TxStamp& stamp, PlayerRow player, bool readOnly,
                Balances balances = {})
        : session_(session),
          stamp_(stamp),
          player_(std::move(player)),
          readOnly_(readOnly),
          balances_(std::move(balances)) {}

    const Balances& KnownBalances() const { return balances_; }

    const PlayerRow& Player() const override { return player_; }

    Result<void> SaveRecord(std::string recordJson) override {
        if (recordJson == player_.recordJson) {
            return {};  // Most logins change nothing: no write, no commit to wait for.
        }
        NeedWrite();
        Result<SqlRows> done = Run(Session(), "UPDATE players SET record = $2, updated_ms = $3 WHERE id = $1",
                                   {player_.id, recordJson, stamp_.nowMs});
        if (!done) {
            return Failed("SaveRecord", done.error());
        }
        player_.recordJson = std::move(recordJson);
        player_.updatedMs = stamp_.nowMs;
        return {};
    }

    Result<int64_t> Balance(std::string_view kind) override {
        // The transaction holds the player's lock (or one snapshot), so a balance read once stays
        // true until this transaction's own AddToBalance moves it.
        if (auto known = balances_.find(kind); known != balances_.end()) {
            return known->second;
        }
        Result<SqlRows> rows = Run(Session(),
                                   "SELECT balance_after FROM ledger WHERE player_id = $1 AND kind = $2 "
                                   "ORDER BY seq DESC LIMIT 1",
                                   {player_.id, kind});
        if (!rows) {
            return Failed("Balance", rows.error());
        }
        int64_t balance = rows->Empty() ? int64_t{0} : rows->Int(0, 0);
        balances_.emplace(std::string(kind), balance);
        return balance;
    }

    Result<void> ReadBalances(std::span<const std::string_view> kinds) override {
        std::vector<std::string_view> missing;
        for (std::string_view kind : kinds) {
            if (!balances_.contains(kind)) {
                missing.push_back(kind);
            }
        }
        if (missing.empty()) {
            return {};
        }
        // One statement, one column per account.
        std::string sql = "SELECT " + BalanceColumns(missing.size());
        std::vector<SqlParam> params{std::string_view(player_.id)};
        for (std::string_view kind : missing) {
            params.emplace_back(kind);
        }
        Result<SqlRows> rows = Session().Exec(sql, params);
        if (!rows) {
            return Failed("ReadBalances", rows.error());
        }
        for (size_t i = 0; i < missing.size(); ++i) {
            balances_.emplace(std::string(missing[i]), rows->Int(0, i));
        }
        return {};
    }

    Result<int64_t> AddToBalance(std::string_view kind, int64_t amount) override {
        NeedWrite();
        std::string what = fmt::format("AddToBalance({}, {})", kind, amount);
        if (amount == 0 || kind.empty()) {
            return Fail(
                fmt::format("{} player={}: expected a non-zero amount and an account", what, Short()));
        }
        Result<int64_t> balance = Balance(kind);
        if (!balance) {
            return balance.error();
        }
        int64_t after = 0;
        if (__builtin_add_overflow(*balance, amount, &after) || after < 0) {
            return Fail(fmt::format("{} player={}: the balance {} cannot take it", what, Short(), *balance));
        }
        Result<SqlRows> done =
            Run(Session(),
                "INSERT INTO ledger (player_id, kind, amount, balance_after, request_id, at_ms) "
                "VALUES ($1, $2, $3, $4, $5, $6)",
                {player_.id, kind, amount, after, stamp_.requestId, stamp_.nowMs});
        if (!done) {
            return Failed(what, done.error());
        }
        balances_.insert_or_assign(std::string(kind), after);
        return after;
    }

    Result<bool> MarkMesid(std::string_view mesid) override {
        NeedWrite();
        Result<SqlRows> done = Run(Session(),
                                   "INSERT INTO mesids (player_id, mesid, at_ms) VALUES ($1, $2, $3) "
                                   "ON CONFLICT (player_id, mesid) DO NOTHING",
                                   {player_.id, mesid, stamp_.nowMs});
        if (!done) {
            return Failed("MarkMesid", done.error());
        }
        return done->changed == 1;
    }

    Result<std::optional<std::string>> FindMesidReply(std::string_view mesid) override {
        Result<SqlRows> rows = Run(Session(), "SELECT reply FROM mesids WHERE player_id = $1 AND mesid = $2",
                                   {player_.id, mesid});
        if (!rows) {
            return Failed("FindMesidReply", rows.error());
        }
        if (rows->Empty() || rows->IsNull(0, 0)) {
            return std::optional<std::string>();
        }
        return std::optional<std::string>(rows->Text(0, 0));
    }

    Result<void> SaveMesidReply(std::string_view mesid, std::string_view reply) override {
        NeedWrite();
        Result<SqlRows> done =
            Run(Session(), "UPDATE mesids SET reply = $3 WHERE player_id = $1 AND mesid = $2",
                {player_.id, mesid, reply});
        if (!done) {
            return Failed("SaveMesidReply", done.error());
        }
        if (done->changed != 1) {
            return Fail(fmt::format("SaveMesidReply player={}: the mesid was not marked", Short()));
        }
        return {};
    }

    Result<int64_t> AddTrophies(int64_t period, int64_t trophies) override {
        NeedWrite();
        // A bound far above any game's score keeps SQLite's integers from ever turning into reals.
        if (trophies <= 0 || trophies > 1'000'000'000) {
            return Fail(
                fmt::format("AddTrophies({}) player={}: expected 1 to 10^9 trophies", trophies, Short()));
        }
        Result<SqlRows> rows =
            Run(Session(),
                "INSERT INTO ranking (player_id, period, trophies, reached_ms, reward_claimed, is_release) "
                "VALUES ($1, $2, $3, $4, 0, $5) ON CONFLICT (player_id, period) DO UPDATE SET "
                "trophies = ranking.trophies + excluded.trophies, reached_ms = excluded.reached_ms "
                "RETURNING trophies",
                {player_.id, period, trophies, stamp_.nowMs, int64_t{player_.release ? 1 : 0}});
        if (!rows) {
            return Failed("AddTrophies", rows.error());
        }
        return rows->Int(0, 0);
    }

    Result<bool> ClaimRankReward(int64_t period) override {
        NeedWrite();
        Result<SqlRows> done = Run(Session(),
                                   "UPDATE ranking SET reward_claimed = 1 "
                                   "WHERE player_id = $1 AND period = $2 AND reward_claimed = 0",
                                   {player_.id, period});
        if (!done) {
            return Failed("ClaimRankReward", done.error());
        }
        return done->changed == 1;
    }

    Result<bool> RecordWithdrawal(std::string_view key, int64_t amount) override {
        NeedWrite();
        if (amount <= 0) {
            return Fail(fmt::format("RecordWithdrawal({}, {}) player={}: expected an amount > 0", key, amount,
                                    Short()));
        }
        Result<SqlRows> done =
            Run(Session(),
                "INSERT INTO withdrawals (player_id, withdrawal_key, amount, request_id, created_ms) "
                "VALUES ($1, $2, $3, $4, $5) ON CONFLICT (player_id, withdrawal_key) DO NOTHING",
                {player_.id, key, amount, stamp_.requestId, stamp_.nowMs});
        if (!done) {
            return Failed("RecordWithdrawal", done.error());
        }
        return done->changed == 1;
    }

    Result<bool> MarkWithdrawalPaid(std::string_view key) override {
        NeedWrite();
        Result<SqlRows> done = Run(Session(),
                                   "UPDATE withdrawals SET paid_ms = $3 "
                                   "WHERE player_id = $1 AND withdrawal_key = $2 AND paid_ms IS NULL",
                                   {player_.id, key, stamp_.nowMs});
        if (!done) {
            return Failed("MarkWithdrawalPaid", done.error());
        }
        return done->changed == 1;
    }

    Result<int64_t> AddPayout(std::string_view withdrawalKey, int64_t amount,
                              std::string_view refundKind) override {
        NeedWrite();
        Result<SqlRows> done =
            Run(Session(),
                "INSERT INTO payouts (player_id, withdrawal_key, amount, refund_kind, created_ms) "
                "VALUES ($1, $2, $3, $4, $5) RETURNING id",
                {player_.id, withdrawalKey, amount, refundKind, stamp_.nowMs});
        if (!done) {
            return Failed("AddPayout", done.error());
        }
        return done->Int(0, 0);
    }

    Result<std::optional<PayoutRow>> SettlePayout(int64_t id, std::string_view state,
                                                  std::string_view note) override {
        NeedWrite();
        if (state != "paid" && state != "failed") {
            return Fail(fmt::format("SettlePayout({}, {}): expected paid or failed", id, state));
        }
        Result<SqlRows> done =
            Run(Session(),
                fmt::format("UPDATE payouts SET state = $3, note = $4, done_ms = $5, lease_owner = '' "
                            "WHERE id = $1 AND player_id = $2 AND state = 'pending' RETURNING {}",
                            kPayoutColumns),
                {id, player_.id, state, note, stamp_.nowMs});
        if (!done) {
            return Failed("SettlePayout", done.error());
        }
        if (done->Empty()) {
            return std::optional<PayoutRow>();
        }
        return std::optional<PayoutRow>(ReadPayout(*done, 0));
    }

    Result<bool> SpendAdReward(std::string_view userKey, int64_t purpose) override {
        NeedWrite();
        Result<SqlRows> done =
            Run(Session(),
                "UPDATE ad_rewards SET used_ms = $3 WHERE used_ms IS NULL AND trans_id = "
                "(SELECT trans_id FROM ad_rewards WHERE user_key = $1 AND purpose = $2 AND used_ms IS NULL "
                "ORDER BY at_ms, trans_id LIMIT 1)",
                {userKey, purpose, stamp_.nowMs});
        if (!done) {
            return Failed("SpendAdReward", done.error());
        }
        return done->changed == 1;
    }

    Result<IdentityClaim> ClaimIdentity(std::string_view keyedHash) override {
        NeedWrite();
        Result<SqlRows> done =
            Run(Session(),
                "INSERT INTO identity_hashes (hash, player_id, created_ms) VALUES ($1, $2, $3) "
                "ON CONFLICT (hash) DO NOTHING",
                {keyedHash, player_.id, stamp_.nowMs});
        if (!done) {
            return Failed("ClaimIdentity", done.error());
        }
        if (done->changed == 1) {
            return IdentityClaim::Claimed;
        }
        Result<SqlRows> holder =
            Run(Session(), "SELECT player_id FROM identity_hashes WHERE hash = $1", {keyedHash});
        if (!holder) {
            return Failed("ClaimIdentity", holder.error());
        }
        return holder->Text(0, 0) == player_.id ? IdentityClaim::AlreadyMine : IdentityClaim::HeldByOther;
    }

private:
    void NeedWrite() const {
        if (readOnly_) {
            throw WriteNeeded{};
        }
    }
    std::string Short() const { return ShortId(player_.id); }
    eng::Error Failed(std::string_view what, const eng::Error& error) const {
        return Fail(fmt::format("{} player={}: {}", what, Short(), error.message));
    }

    SqlSession& Session() const {
        if (session_ == nullptr) {
            throw CacheMiss{};
        }
        return *session_;
    }

    SqlSession* session_;
    const TxStamp& stamp_;
    PlayerRow player_;
    bool readOnly_;
    Balances balances_;
};

class SqlStore final : public Store {
public:
    SqlStore(const Dialect& dialect, std::shared_ptr<void> held) : dialect_(dialect), held_(std::move(held)) {
        pool_.SetStatementsWait(dialect.statementsWait);
        if (dialect.cacheRows) {
            cache_ = std::make_unique<RowCache>();
        }
    }

    void AddSession(std::unique_ptr<SqlSession> session) { pool_.Add(std::move(session)); }

    std::string_view Kind() const override { return dialect_.name; }

    Result<void> Migrate() {
        auto writer = WriterLock();
        SessionPool::Lease lease = pool_.Acquire();
        SqlSession& session = *lease;
        // A request's answer limit would end a statement that runs long on a big table (an index
        // over every ranking row) and every process that waits for the lock meanwhile; cut off,
        // the migration is rolled back and redone from the start by the next try, as long again.
        struct Unlimited {
            SqlSession& session;
            explicit Unlimited(SqlSession& s) : session(s) { session.KeepAnswerLimit(false); }
            ~Unlimited() { session.KeepAnswerLimit(true); }
            Unlimited(const Unlimited&) = delete;
            Unlimited& operator=(const Unlimited&) = delete;
        } unlimited(session);  // Set back before the lease returns the session.
        auto fail = [&](const eng::Error& error) -> Result<void> {
            Rollback(session);
            return Fail(fmt::format("{} migrations: {}", dialect_.name, error.message));
        };
        if (Result<SqlRows> begun = Run(session, dialect_.beginWrite); !begun) {
            return Fail(fmt::format("{} migrations: {}", dialect_.name, begun.error().message));
        }
        if (!dialect_.migrationLock.empty()) {
            if (Result<SqlRows> locked = Run(session, dialect_.migrationLock); !locked) {
                return fail(locked.error());
            }
        }
        if (Result<void> made = session.ExecScript("CREATE TABLE IF NOT EXISTS schema_migrations ("
                                                   "version INTEGER PRIMARY KEY, description TEXT NOT NULL, "
                                                   "applied_ms BIGINT NOT NULL)");
            !made) {
            return fail(made.error());
        }
        Result<SqlRows> current = Run(session, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        if (!current) {
            return fail(current.error());
        }
        int64_t version = current->Int(0, 0);
        int64_t known = dialect_.migrations.empty() ? 0 : dialect_.migrations.back().version;
        if (version > known) {
            return fail(eng::Error{fmt::format(
                "the database is at schema version {}, newer than this server's {}; run a newer server",
                version, known)});
        }
        for (const Migration& migration : dialect_.migrations) {
            if (migration.version <= version) {
                continue;
            }
            if (Result<void> applied = session.ExecScript(migration.sql); !applied) {
                return fail(
                    eng::Error{fmt::format("version {}: {}", migration.version, applied.error().message)});
            }
            Result<SqlRows> noted =
                Run(session,
                    "INSERT INTO schema_migrations (version, description, applied_ms) VALUES ($1, $2, $3)",
                    {int64_t{migration.version}, migration.description, SystemNowMs()});
            if (!noted) {
                return fail(noted.error());
            }
            LogInfo("store", "{}: applied schema version {} ({})", dialect_.name, migration.version,
                    migration.description);
        }
        if (Result<SqlRows> committed = Run(session, "COMMIT"); !committed) {
            return fail(committed.error());
        }
        return {};
    }

    Result<int> SchemaVersion() override {
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> rows = Run(*lease, "SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        if (!rows) {
            return Fail(fmt::format("SchemaVersion: {}", rows.error().message));
        }
        return static_cast<int>(rows->Int(0, 0));
    }

    Result<void> Ping() override {
        SessionPool::Lease lease = pool_.Acquire();
        if (Result<SqlRows> rows = Run(*lease, "SELECT 1"); !rows) {
            return Fail(fmt::format("Ping: {}", rows.error().message));
        }
        return {};
    }

    Result<int64_t> DeleteMesidsBefore(int64_t beforeMs, int64_t limit) override {
        auto writer = WriterLock();
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> deleted = Run(*lease,
                                      "DELETE FROM mesids WHERE (player_id, mesid) IN "
                                      "(SELECT player_id, mesid FROM mesids WHERE at_ms < $1 LIMIT $2)",
                                      {beforeMs, limit});
        if (!deleted) {
            return Fail(fmt::format("DeleteMesidsBefore: {}", deleted.error().message));
        }
        return static_cast<int64_t>(deleted->changed);
    }

    Result<FoundOrCreated> FindOrCreatePlayer(const NewPlayer& def) override {
        Result<std::string> id = NewPlayerId();
        if (!id) {
            return id.error();
        }
        auto writer = WriterLock();
        SessionPool::Lease lease = pool_.Acquire();
        int64_t release = def.release ? 1 : 0;
        SqlParam wechat =
            def.wechatKey.empty() ? SqlParam{nullptr} : SqlParam{std::string_view(def.wechatKey)};
        // Two logins with one new WeChat account may race: the unique (is_release, wechat_key)
        // lets exactly one insert win, and both then read the winner's row.
        Result<SqlRows> inserted =
            Run(*lease,
                "INSERT INTO players (id, is_release, wechat_key, record, created_ms, updated_ms) "
                "VALUES ($1, $2, $3, $4, $5, $5) ON CONFLICT (is_release, wechat_key) DO NOTHING",
                {*id, release, wechat, def.recordJson, def.nowMs});
        if (!inserted) {
            return Fail(fmt::format("FindOrCreatePlayer: {}", inserted.error().message));
        }
        Result<SqlRows> rows =
            inserted->changed == 1
                ? Run(*lease, fmt::format("SELECT {} FROM players WHERE id = $1", kPlayerColumns), {*id})
                : Run(*lease,
                      fmt::format("SELECT {} FROM players WHERE is_release = $1 AND wechat_key = $2",
                                  kPlayerColumns),
                      {release, wechat});
        if (!rows || rows->Empty()) {
            return Fail(fmt::format("FindOrCreatePlayer: {}",
                                    rows ? "the player row vanished" : rows.error().message));
        }
        return FoundOrCreated{ReadPlayer(*rows, 0), inserted->changed == 1};
    }

    Result<std::optional<PlayerRow>> FindPlayer(std::string_view id) override {
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> rows =
            Run(*lease, fmt::format("SELECT {} FROM players WHERE id = $1", kPlayerColumns), {id});
        if (!rows) {
            return Fail(fmt::format("FindPlayer({}): {}", ShortId(id), rows.error().message));
        }
        if (rows->Empty()) {
            return std::optional<PlayerRow>();
        }
        return std::optional<PlayerRow>(ReadPlayer(*rows, 0));
    }

    // First from a read snapshot, in parallel with every other request and without the writer
    // lock; only a body that wants to write runs again, from its start, under the player's lock.
    Result<bool> WithPlayer(std::string_view id, const TxStamp& stamp, const TxBody& body,
                            TxExpect expect) override {
        std::string what = fmt::format("WithPlayer({})", ShortId(id));
        bool readFirst = expect == TxExpect::MostlyReads;
        if (readFirst && dialect_.loopReader && !OnWaitFreeLoop() && TakeWriter(id)) {
            readFirst = false;  // Its run on the loop read the row and found that the body writes.
        }
        if (readFirst) {
            bool wantsWrite = false;
            std::optional<Result<bool>> read;
            if (cache_) {
                read = CachedRead(id, stamp, body, wantsWrite);
            }
            if (!read && !wantsWrite) {
                read = OneStatementRead(id, stamp, body, what, wantsWrite);
            }
            if (read) {
                return std::move(*read);
            }
            // Both hold what a snapshot would show: that would want to write as well.
            readFirst = !wantsWrite;
            if (wantsWrite && dialect_.loopReader && OnWaitFreeLoop()) {
                NoteWriter(id);  // The writers are next, on a wait thread (MustWait).
            }
        }
        if (dialect_.serializeWriters) {
            // Counted while it reads, so a batch about to start can wait a moment for it.
            ReaderCount reader(*this);
            if (readFirst) {
                if (std::optional<Result<bool>> read = ReadOnlyPlayer(id, stamp, body, what)) {
                    return std::move(*read);
                }
            }
            return WriteInBatch(id, stamp, body, reader);
        }
        if (readFirst) {
            if (std::optional<Result<bool>> read = ReadOnlyPlayer(id, stamp, body, what)) {
                return std::move(*read);
            }
        }
        auto writer = WriterLock();
        SessionPool::Lease lease = pool_.Acquire();
        SqlSession& session = *lease;
        if (Result<SqlRows> begun = Run(session, dialect_.beginWrite); !begun) {
            return Fail(fmt::format("{}: {}", what, begun.error().message));
        }
        Result<SqlRows> rows = Run(session, dialect_.lockPlayerSql, {id});
        if (!rows || rows->Empty()) {
            Rollback(session);
            if (!rows) {
                return Fail(fmt::format("{}: {}", what, rows.error().message));
            }
            return false;
        }
        SqlPlayerTx tx(&session, stamp, ReadPlayer(*rows, 0), false);
        Result<void> done;
        try {
            done = body(tx);
        } catch (...) {
            Rollback(session);
            throw;
        }
        if (!done) {
            Rollback(session);
            return done.error();
        }
        Result<SqlRows> committed = Run(session, "COMMIT");
        if (cache_) {
            cache_->Forget(id);
        }
        if (!committed) {
            Rollback(session);
            return Fail(fmt::format("{}: commit: {}", what, committed.error().message));
        }
        return true;
    }

    Result<std::vector<LedgerRow>> Ledger(std::string_view playerId) override {
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> rows = Run(*lease,
                                   "SELECT seq, player_id, kind, amount, balance_after, request_id, at_ms "
                                   "FROM ledger WHERE player_id = $1 ORDER BY seq",
                                   {playerId});
        if (!rows) {
            return Fail(fmt::format("Ledger({}): {}", ShortId(playerId), rows.error().message));
        }
        std::vector<LedgerRow> ledger;
        for (size_t r = 0; r < rows->rows.size(); ++r) {
            ledger.push_back({rows->Int(r, 0), rows->Text(r, 1), rows->Text(r, 2), rows->Int(r, 3),
                              rows->Int(r, 4), rows->Text(r, 5), rows->Int(r, 6)});
        }
        return ledger;
    }

    Result<std::vector<RankRow>> TopOfPeriod(int64_t period, bool release, int limit) override {
        SessionPool::Lease lease = pool_.Acquire();
        // The names come out of the records in the database, so the list costs one statement.
        Result<SqlRows> rows =
            Run(*lease,
                fmt::format("SELECT r.player_id, r.trophies, COALESCE({}, '') FROM ranking r "
                            "JOIN players p ON p.id = r.player_id WHERE r.period = $1 AND r.is_release = $2 "
                            "ORDER BY r.trophies DESC, r.reached_ms ASC, r.player_id ASC LIMIT $3",
                            dialect_.recordRankName),
                {period, int64_t{release ? 1 : 0}, int64_t{limit}});
        if (!rows) {
            return Fail(fmt::format("TopOfPeriod({}): {}", period, rows.error().message));
        }
        std::vector<RankRow> top;
        for (size_t r = 0; r < rows->rows.size(); ++r) {
            top.push_back({rows->Text(r, 0), rows->Int(r, 1), rows->Text(r, 2)});
        }
        return top;
    }

    Result<std::vector<BalanceRow>> TopByBalance(std::string_view kind, bool release, int limit) override {
        SessionPool::Lease lease = pool_.Acquire();
        // The newest ledger row of each account holds its balance.
        Result<SqlRows> rows = Run(
            *lease,
            fmt::format("SELECT {}, l.balance_after FROM ledger l JOIN players p ON p.id = l.player_id "
                        "WHERE l.kind = $1 AND p.is_release = $2 AND l.balance_after > 0 AND l.seq = "
                        "(SELECT MAX(m.seq) FROM ledger m WHERE m.player_id = l.player_id AND m.kind = $1) "
                        "ORDER BY l.balance_after DESC, p.id ASC LIMIT $3",
                        "p.id, p.is_release, p.wechat_key, p.record, p.created_ms, p.updated_ms"),
            {kind, int64_t{release ? 1 : 0}, int64_t{limit}});
        if (!rows) {
            return Fail(fmt::format("TopByBalance({}): {}", kind, rows.error().message));
        }
        std::vector<BalanceRow> top;
        for (size_t r = 0; r < rows->rows.size(); ++r) {
            top.push_back({ReadPlayer(*rows, r), rows->Int(r, 6)});
        }
        return top;
    }

    Result<std::vector<PayoutRow>> ClaimPayouts(std::string_view owner, int64_t nowMs, int64_t leaseMs,
                                                int limit) override {
        SessionPool::Lease lease = pool_.Acquire();
        // The outer conditions repeat the inner ones: a claim that waited for another process's
        // claim of the same row sees that row again as it is now, and leaves it.
        Result<SqlRows> rows = Run(
            *lease,
            fmt::format("UPDATE payouts SET lease_owner = $1, lease_until_ms = $2 "
                        "WHERE state = 'pending' AND next_try_ms <= $3 AND lease_until_ms <= $3 AND id IN "
                        "(SELECT id FROM payouts WHERE state = 'pending' AND next_try_ms <= $3 "
                        "AND lease_until_ms <= $3 ORDER BY id LIMIT $4) RETURNING {}",
                        kPayoutColumns),
            {owner, nowMs + leaseMs, nowMs, int64_t{limit}});
        if (!rows) {
            return Fail(fmt::format("ClaimPayouts: {}", rows.error().message));
        }
        std::vector<PayoutRow> claimed = ReadPayouts(*rows);
        std::sort(claimed.begin(), claimed.end(),
                  [](const PayoutRow& a, const PayoutRow& b) { return a.id < b.id; });
        return claimed;
    }

    Result<void> RetryPayoutLater(int64_t id, std::string_view owner, int64_t nextTryMs,
                                  std::string_view note) override {
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> done = Run(*lease,
                                   "UPDATE payouts SET attempts = attempts + 1, next_try_ms = $3, note = $4, "
                                   "lease_owner = '', lease_until_ms = 0 "
                                   "WHERE id = $1 AND lease_owner = $2 AND state = 'pending'",
                                   {id, owner, nextTryMs, note});
        if (!done) {
            return Fail(fmt::format("RetryPayoutLater({}): {}", id, done.error().message));
        }
        return {};
    }

    Result<bool> AddAdReward(std::string_view transId, std::string_view userKey, int64_t purpose,
                             int64_t nowMs) override {
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> done =
            Run(*lease,
                "INSERT INTO ad_rewards (trans_id, user_key, purpose, at_ms) VALUES ($1, $2, $3, $4) "
                "ON CONFLICT (trans_id) DO NOTHING",
                {transId, userKey, purpose, nowMs});
        if (!done) {
            return Fail(fmt::format("AddAdReward: {}", done.error().message));
        }
        return done->changed == 1;
    }

    Result<bool> HasAdReward(std::string_view userKey, int64_t purpose) override {
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> rows =
            Run(*lease,
                "SELECT 1 FROM ad_rewards WHERE user_key = $1 AND purpose = $2 AND used_ms IS NULL "
                "LIMIT 1",
                {userKey, purpose});
        if (!rows) {
            return Fail(fmt::format("HasAdReward: {}", rows.error().message));
        }
        return !rows->Empty();
    }

    Result<std::vector<PayoutRow>> Payouts(std::string_view state, int limit) override {
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> rows =
            Run(*lease,
                fmt::format("SELECT {} FROM payouts WHERE $1 = '' OR state = $1 ORDER BY id DESC LIMIT $2",
                            kPayoutColumns),
                {state, int64_t{limit}});
        if (!rows) {
            return Fail(fmt::format("Payouts({}): {}", state, rows.error().message));
        }
        return ReadPayouts(*rows);
    }

    Result<std::optional<PayoutRow>> FindPayout(int64_t id) override {
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> rows =
            Run(*lease, fmt::format("SELECT {} FROM payouts WHERE id = $1", kPayoutColumns), {id});
        if (!rows) {
            return Fail(fmt::format("FindPayout({}): {}", id, rows.error().message));
        }
        if (rows->Empty()) {
            return std::optional<PayoutRow>();
        }
        return std::optional<PayoutRow>(ReadPayout(*rows, 0));
    }

    Result<std::optional<int64_t>> RankOf(std::string_view playerId, int64_t period) override {
        SessionPool::Lease lease = pool_.Acquire();
        // One statement, so the player's own row and the rows ahead of it come from one snapshot.
        Result<SqlRows> rows = Run(
            *lease,
            "SELECT 1 + (SELECT COUNT(*) FROM ranking o WHERE o.period = r.period AND "
            "  o.is_release = r.is_release AND o.trophies > r.trophies) "
            "+ (SELECT COUNT(*) FROM ranking o WHERE o.period = r.period AND "
            "  o.is_release = r.is_release AND o.trophies = r.trophies AND "
            "  (o.reached_ms < r.reached_ms OR (o.reached_ms = r.reached_ms AND o.player_id < r.player_id))) "
            "FROM ranking r WHERE r.player_id = $1 AND r.period = $2",
            {playerId, period});
        if (!rows) {
            return Fail(fmt::format("RankOf({}, {}): {}", ShortId(playerId), period, rows.error().message));
        }
        if (rows->Empty()) {
            return std::optional<int64_t>();
        }
        return std::optional<int64_t>(rows->Int(0, 0));
    }

    Result<std::vector<ListedPlayer>> PlayersByIdPrefix(std::string_view prefix, int limit) override {
        if (prefix.empty() || prefix.size() > 32 ||
            prefix.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
            return Fail("PlayersByIdPrefix: expected 1 to 32 lowercase hex digits");
        }
        // A range on the key, so the primary index serves it: every id with the prefix lies
        // between the prefix and the prefix followed by a letter above every hex digit.
        std::string upper = std::string(prefix) + "g";
        return Listed(
            "PlayersByIdPrefix",
            fmt::format("SELECT {} FROM players WHERE id >= $1 AND id < $2 AND substr(id, 1, $3) = $1 "
                        "ORDER BY id LIMIT $4",
                        kPlayerColumns),
            {prefix, std::string_view(upper), static_cast<int64_t>(prefix.size()), int64_t{limit}});
    }

    Result<std::vector<ListedPlayer>> PlayersByName(std::string_view name, int limit) override {
        return Listed("PlayersByName",
                      fmt::format("SELECT {} FROM players WHERE {} ORDER BY id LIMIT $2", kPlayerColumns,
                                  dialect_.recordNameIs),
                      {name, int64_t{limit}});
    }

    Result<std::optional<ListedPlayer>> PlayerByRowNo(int64_t rowNo) override {
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> rows = Run(*lease,
                                   "SELECT p.id, p.is_release, p.wechat_key, p.record, p.created_ms, "
                                   "p.updated_ms FROM player_rows r "
                                   "JOIN players p ON p.id = r.player_id WHERE r.row_no = $1",
                                   {rowNo});
        if (!rows) {
            return Fail(fmt::format("PlayerByRowNo({}): {}", rowNo, rows.error().message));
        }
        if (rows->Empty()) {
            return std::optional<ListedPlayer>();
        }
        return std::optional<ListedPlayer>(ListedPlayer{rowNo, ReadPlayer(*rows, 0)});
    }

    Result<std::vector<LedgerRow>> LedgerPage(std::string_view playerId, int64_t beforeSeq,
                                              int limit) override {
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> rows = Run(*lease,
                                   "SELECT seq, player_id, kind, amount, balance_after, request_id, at_ms "
                                   "FROM ledger WHERE player_id = $1 AND ($2 = 0 OR seq < $2) "
                                   "ORDER BY seq DESC LIMIT $3",
                                   {playerId, beforeSeq, int64_t{limit}});
        if (!rows) {
            return Fail(fmt::format("LedgerPage({}): {}", ShortId(playerId), rows.error().message));
        }
        std::vector<LedgerRow> ledger;
        for (size_t r = 0; r < rows->rows.size(); ++r) {
            ledger.push_back({rows->Int(r, 0), rows->Text(r, 1), rows->Text(r, 2), rows->Int(r, 3),
                              rows->Int(r, 4), rows->Text(r, 5), rows->Int(r, 6)});
        }
        return ledger;
    }

    Result<std::vector<PeriodRow>> PeriodRows(int64_t period, bool release, int limit) override {
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> rows =
            Run(*lease,
                "SELECT r.player_id, r.trophies, r.reached_ms, r.reward_claimed FROM ranking r "
                "WHERE r.period = $1 AND r.is_release = $2 "
                "ORDER BY r.trophies DESC, r.reached_ms ASC, r.player_id ASC LIMIT $3",
                {period, int64_t{release ? 1 : 0}, int64_t{limit}});
        if (!rows) {
            return Fail(fmt::format("PeriodRows({}): {}", period, rows.error().message));
        }
        std::vector<PeriodRow> list;
        for (size_t r = 0; r < rows->rows.size(); ++r) {
            list.push_back({rows->Text(r, 0), rows->Int(r, 1), rows->Int(r, 2), rows->Int(r, 3) != 0});
        }
        return list;
    }

    Result<int64_t> AddAudit(const AuditRow& row) override {
        auto writer = WriterLock();
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> added = Run(*lease,
                                    "INSERT INTO audit (at_ms, operator, action, target, detail) "
                                    "VALUES ($1, $2, $3, $4, $5) RETURNING seq",
                                    {row.atMs, row.operatorName, row.action, row.target, row.detail});
        if (!added || added->Empty()) {
            return Fail(fmt::format("AddAudit({}): {}", row.action,
                                    added ? "no row came back" : added.error().message));
        }
        return added->Int(0, 0);
    }

    Result<std::vector<AuditRow>> AuditPage(int64_t beforeSeq, int limit) override {
        SessionPool::Lease lease = pool_.Acquire();
        Result<SqlRows> rows = Run(*lease,
                                   "SELECT seq, at_ms, operator, action, target, detail FROM audit "
                                   "WHERE $1 = 0 OR seq < $1 ORDER BY seq DESC LIMIT $2",
                                   {beforeSeq, int64_t{limit}});
        if (!rows) {
            return Fail(fmt::format("AuditPage: {}", rows.error().message));
        }
        std::vector<AuditRow> page;
        for (size_t r = 0; r < rows->rows.size(); ++r) {
            page.push_back({rows->Int(r, 0), rows->Int(r, 1), rows->Text(r, 2), rows->Text(r, 3),
                            rows->Text(r, 4), rows->Text(r, 5)});
        }
        return page;
    }

private:
    // One write request waiting for a batch; it lives on its requester's stack until done.
    struct QueuedWrite {
        std::string_view id;
        const TxStamp* stamp = nullptr;
        const TxBody* body = nullptr;
        std::optional<Result<bool>> result;
        std::exception_ptr thrown;
        bool done = false;
    };

    // Group commit: a commit waits for the disk (synchronous=FULL), and with one writer at a time
    // the others would each wait for their own. Whoever finds no batch running takes every queued
    // request into one transaction, each in its own savepoint (so one request's failure or refusal
    // undoes only its own changes), commits once and wakes the rest. Nobody is answered before
    // the commit that holds their changes, so an acknowledged change survives a crash.
    class ReaderCount {
    public:
        explicit ReaderCount(SqlStore& store) : store_(store) {
            std::lock_guard lock(store_.batchMutex_);
            ++store_.reading_;
        }
        ~ReaderCount() {
            if (counted_) {
                std::lock_guard lock(store_.batchMutex_);
                Leave();
            }
        }
        ReaderCount(const ReaderCount&) = delete;
        ReaderCount& operator=(const ReaderCount&) = delete;
        void Leave() {  // Under batchMutex_.
            counted_ = false;
            --store_.reading_;
            store_.arrived_.notify_all();
        }

    private:
        SqlStore& store_;
        bool counted_ = true;
    };

    Result<bool> WriteInBatch(std::string_view id, const TxStamp& stamp, const TxBody& body,
                              ReaderCount& reader) {
        ExpectWait();  // The commit waits for the disk.
        QueuedWrite mine;
        mine.id = id;
        mine.stamp = &stamp;
        mine.body = &body;
        std::unique_lock lock(batchMutex_);
        queue_.push_back(&mine);
        reader.Leave();  // With the push, under one lock: a waiting batch sees the write, not a gap.
        while (!mine.done) {
            if (writing_) {
                batchDone_.wait(lock);
                continue;
            }
            writing_ = true;
            // Requests still reading are about to write as often as not: a commit costs far more
            // than the wait, so let them join this one (never longer than kBatchWait).
            auto deadline = std::chrono::steady_clock::now() + kBatchWait;
            while (reading_ > 0 && arrived_.wait_until(lock, deadline) != std::cv_status::timeout) {
            }
            std::vector<QueuedWrite*> batch;
            batch.swap(queue_);
            lock.unlock();
            RunBatch(batch);
            lock.lock();
            writing_ = false;
            for (QueuedWrite* write : batch) {
                write->done = true;
            }
            batchDone_.notify_all();
        }
        if (mine.thrown) {
            std::rethrow_exception(mine.thrown);
        }
        return std::move(*mine.result);
    }

    void RunBatch(const std::vector<QueuedWrite*>& batch) {
        auto writer = WriterLock();
        // However the batch ends, after its commit and before anyone in it hears the outcome.
        struct ForgetAfter {
            RowCache* cache;
            const std::vector<QueuedWrite*>& batch;
            ~ForgetAfter() {
                for (QueuedWrite* write : batch) {
                    cache->Forget(write->id);
                }
            }
        };
        std::optional<ForgetAfter> forget;
        if (cache_) {
            forget.emplace(ForgetAfter{cache_.get(), batch});
        }
        SessionPool::Lease lease = pool_.Acquire();
        SqlSession& session = *lease;
        std::vector<QueuedWrite*> kept;  // Ran to success: their changes wait for the commit.
        auto failFrom = [&](size_t next, const std::string& why) {
            // The transaction is gone: whatever it held is lost, so nobody in it may hear success.
            for (QueuedWrite* write : kept) {
                write->result = Fail(fmt::format("WithPlayer({}): {}", ShortId(write->id), why));
            }
            for (size_t i = next; i < batch.size(); ++i) {
                batch[i]->result = Fail(fmt::format("WithPlayer({}): {}", ShortId(batch[i]->id), why));
            }
            Rollback(session);
        };
        if (Result<SqlRows> begun = Run(session, dialect_.beginWrite); !begun) {
            failFrom(0, begun.error().message);
            return;
        }
        for (size_t i = 0; i < batch.size(); ++i) {
            QueuedWrite& write = *batch[i];
            if (Result<SqlRows> saved = Run(session, "SAVEPOINT request"); !saved) {
                failFrom(i, saved.error().message);
                return;
            }
            Result<void> done;
            Result<SqlRows> rows = Run(session, dialect_.lockPlayerSql, {write.id});
            if (!rows) {
                done = Fail(rows.error().message);
            } else if (rows->Empty()) {
                write.result = false;
            } else {
                SqlPlayerTx tx(&session, *write.stamp, ReadPlayer(*rows, 0), false);
                try {
                    done = (*write.body)(tx);
                } catch (...) {
                    write.thrown = std::current_exception();
                }
            }
            if (done && !write.thrown) {
                if (Result<SqlRows> released = Run(session, "RELEASE request"); !released) {
                    failFrom(i, released.error().message);
                    return;
                }
                if (!write.result) {
                    write.result = true;
                    kept.push_back(&write);
                }
                continue;
            }
            if (!write.thrown) {
                write.result =
                    Fail(fmt::format("WithPlayer({}): {}", ShortId(write.id), done.error().message));
            }
            Result<SqlRows> undone = Run(session, "ROLLBACK TO request");
            if (!undone || !Run(session, "RELEASE request")) {
                // SQLite ends the whole transaction on some errors (a full disk): start no more here.
                failFrom(i + 1, undone ? "the transaction ended" : undone.error().message);
                return;
            }
        }
        if (kept.empty()) {
            Rollback(session);
            return;
        }
        if (Result<SqlRows> committed = Run(session, "COMMIT"); !committed) {
            failFrom(batch.size(), "commit: " + committed.error().message);
        }
    }

    // The body's result on the cached row, with no transaction at all; nullopt when the row is
    // not cached or the body wanted more than the row and its balances (wantsWrite: a write).
    std::optional<Result<bool>> CachedRead(std::string_view id, const TxStamp& stamp, const TxBody& body,
                                           bool& wantsWrite) {
        std::shared_ptr<const RowCache::Entry> entry = cache_->Find(id);
        if (!entry) {
            return std::nullopt;
        }
        return RunWithoutSession(SqlPlayerTx(nullptr, stamp, entry->row, true, entry->balances), body,
                                 wantsWrite);
    }

    // The body on the row and its accounts' balances, read by one statement outside any
    // transaction (a statement reads from one snapshot on both databases): one round trip where
    // a snapshot takes four. nullopt when the body wanted more than that (wantsWrite: a write).
    std::optional<Result<bool>> OneStatementRead(std::string_view id, const TxStamp& stamp,
                                                 const TxBody& body, const std::string& what,
                                                 bool& wantsWrite) {
        const std::string& kReadRow = OneStatementSql();
        uint64_t version = cache_ ? cache_->Version(id) : 0;  // Before the statement's snapshot.
        std::vector<SqlParam> params = OneStatementParams(id);
        std::optional<Result<SqlRows>> fetched = TakeFetched(id);
        if (!fetched && dialect_.loopReader && OnWaitFreeLoop() && !InFetchedRun()) {
            throw MustFetch{LoopFetch(id, kReadRow, params)};
        }
        // A read on the loop that failed (its connection broke) goes the way a wait thread goes.
        Result<SqlRows> rows = fetched && *fetched ? std::move(*fetched) : [&] {
            SessionPool::Lease lease = pool_.Acquire();
            return (*lease).Exec(kReadRow, params);
        }();
        if (!rows) {
            return Result<bool>(Fail(fmt::format("{}: {}", what, rows.error().message)));
        }
        if (rows->Empty()) {
            return Result<bool>(false);
        }
        Balances balances;
        size_t column = 6;  // After kPlayerColumns.
        for (std::string_view kind : kAccounts) {
            balances.emplace(std::string(kind), rows->Int(0, column++));
        }
        PlayerRow player = ReadPlayer(*rows, 0);
        if (cache_) {
            cache_->Offer(version, {player, balances});
        }
        return RunWithoutSession(SqlPlayerTx(nullptr, stamp, std::move(player), true, std::move(balances)),
                                 body, wantsWrite);
    }

    static const std::string& OneStatementSql() {
        static const std::string sql = fmt::format("SELECT {}, {} FROM players WHERE id = $1", kPlayerColumns,
                                                   BalanceColumns(std::size(kAccounts)));
        return sql;
    }
    static std::vector<SqlParam> OneStatementParams(std::string_view id) {
        std::vector<SqlParam> params{id};
        for (std::string_view kind : kAccounts) {
            params.emplace_back(kind);
        }
        return params;
    }

    // OneStatementRead's statement, sent before the request's first run (so that run need not
    // stop at the read to ask for it). A run that reads another player first then finds nothing
    // fetched for it and waits the usual way.
    MustFetch::Start PrefetchPlayer(std::string_view id) override {
        if (!dialect_.loopReader || !OnWaitFreeLoop() || InFetchedRun() || !IsPlayerId(id)) {
            return {};
        }
        return LoopFetch(id, OneStatementSql(), OneStatementParams(id));
    }

    // What this thread's request, run again after MustFetch, fetched for this store.
    struct FetchedRead {
        const SqlStore* store = nullptr;
        std::string id;
        std::optional<Result<SqlRows>> rows;  // Taken by the read of id that asked for it.
    };
    static FetchedRead*& Fetched() {
        thread_local FetchedRead* fetched = nullptr;
        return fetched;
    }
    bool InFetchedRun() const { return Fetched() != nullptr && Fetched()->store == this; }
    std::optional<Result<SqlRows>> TakeFetched(std::string_view id) const {
        FetchedRead* fetched = Fetched();
        if (fetched == nullptr || fetched->store != this || fetched->id != id || !fetched->rows) {
            return std::nullopt;
        }
        std::optional<Result<SqlRows>> rows = std::move(fetched->rows);
        fetched->rows.reset();
        return rows;
    }

    // MustFetch's start for the one-statement read: the request runs again with the rows in
    // reach, and any further read of that run waits the usual way (one fetch per request).
    std::function<void(const boost::asio::any_io_executor&, MustFetch::Resume)> LoopFetch(
        std::string_view id, std::string_view sql, std::span<const SqlParam> params) const {
        std::vector<std::string> texts;
        for (const SqlParam& param : params) {
            texts.emplace_back(std::get<std::string_view>(param));
        }
        return [reader = dialect_.loopReader, store = this, id = std::string(id), sql, texts](
                   const boost::asio::any_io_executor& loop, MustFetch::Resume resume) {
            reader->Start(loop, sql, texts, [store, id, resume = std::move(resume)](Result<SqlRows> rows) {
                FetchedRead read{store, id, std::move(rows)};
                Fetched() = &read;
                struct Reset {
                    ~Reset() { Fetched() = nullptr; }
                } reset;
                resume();
            });
        };
    }

    // The body on a row read outside any transaction: its result, or nullopt when it wanted more
    // than the row and its balances (wantsWrite: it wanted to write).
    static std::optional<Result<bool>> RunWithoutSession(SqlPlayerTx tx, const TxBody& body,
                                                         bool& wantsWrite) {
        Result<void> done;
        try {
            done = body(tx);
        } catch (const WriteNeeded&) {
            wantsWrite = true;
            return std::nullopt;
        } catch (const CacheMiss&) {
            return std::nullopt;
        }
        if (!done) {
            return Result<bool>(done.error());
        }
        return Result<bool>(true);
    }

    // The body's result when it ran to its end without writing; nullopt when it wanted to write.
    std::optional<Result<bool>> ReadOnlyPlayer(std::string_view id, const TxStamp& stamp, const TxBody& body,
                                               const std::string& what) {
        uint64_t version = cache_ ? cache_->Version(id) : 0;  // Before the snapshot begins.
        SessionPool::Lease lease = pool_.Acquire();
        SqlSession& session = *lease;
        if (Result<SqlRows> begun = Run(session, dialect_.beginRead); !begun) {
            return Result<bool>(Fail(fmt::format("{}: {}", what, begun.error().message)));
        }
        static const std::string kReadPlayer =
            fmt::format("SELECT {} FROM players WHERE id = $1", kPlayerColumns);
        Result<SqlRows> rows = Run(session, kReadPlayer, {id});
        if (!rows || rows->Empty()) {
            Rollback(session);
            if (!rows) {
                return Result<bool>(Fail(fmt::format("{}: {}", what, rows.error().message)));
            }
            return Result<bool>(false);
        }
        SqlPlayerTx tx(&session, stamp, ReadPlayer(*rows, 0), true);
        Result<void> done;
        try {
            done = body(tx);
        } catch (const WriteNeeded&) {
            Rollback(session);
            return std::nullopt;
        } catch (...) {
            Rollback(session);
            throw;
        }
        Rollback(session);  // It read only: ending it either way just drops the snapshot.
        if (cache_) {
            cache_->Offer(version, {tx.Player(), tx.KnownBalances()});
        }
        if (!done) {
            return Result<bool>(done.error());
        }
        return Result<bool>(true);
    }

    // The players a query finds, each with its row number (given here on first listing).
    Result<std::vector<ListedPlayer>> Listed(std::string_view what, const std::string& sql,
                                             std::initializer_list<SqlParam> params) {
        std::vector<ListedPlayer> listed;
        {
            SessionPool::Lease lease = pool_.Acquire();
            Result<SqlRows> rows =
                (*lease).Exec(sql, std::span<const SqlParam>(params.begin(), params.size()));
            if (!rows) {
                return Fail(fmt::format("{}: {}", what, rows.error().message));
            }
            for (size_t r = 0; r < rows->rows.size(); ++r) {
                listed.push_back({0, ReadPlayer(*rows, r)});
            }
        }
        if (listed.empty()) {
            return listed;
        }
        auto writer = WriterLock();
        SessionPool::Lease lease = pool_.Acquire();
        for (ListedPlayer& entry : listed) {
            Result<SqlRows> given = Run(*lease,
                                        "INSERT INTO player_rows (player_id) VALUES ($1) "
                                        "ON CONFLICT (player_id) DO NOTHING",
                                        {entry.player.id});
            Result<SqlRows> row =
                given ? Run(*lease, "SELECT row_no FROM player_rows WHERE player_id = $1", {entry.player.id})
                      : given;
            if (!row || row->Empty()) {
                return Fail(fmt::format("{}: row number of {}: {}", what, ShortId(entry.player.id),
                                        row ? "none came back" : row.error().message));
            }
            entry.rowNo = row->Int(0, 0);
        }
        return listed;
    }

    // A request whose body, run on a worker's loop on the row read there, wants to write goes on
    // to a wait thread and runs from its start again. There it goes straight to the writers, whose
    // transaction reads the row anew under its lock, rather than reading the row a second time
    // first. Keyed by player: should another request of the same player take the note, it only
    // runs its body under the lock, which is as correct. A note not taken within a second lapses.
    static constexpr std::chrono::seconds kWriterNoteLife{1};
    void NoteWriter(std::string_view id) {
        auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(writersMutex_);
        if (writers_.size() >= 1024) {
            std::erase_if(writers_,
                          [now](const auto& note) { return now - note.second.at > kWriterNoteLife; });
        }
        WriterNote& note = writers_[std::string(id)];
        note.count = now - note.at > kWriterNoteLife ? 1 : note.count + 1;
        note.at = now;
    }
    bool TakeWriter(std::string_view id) {
        auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(writersMutex_);
        auto it = writers_.find(std::string(id));
        if (it == writers_.end()) {
            return false;
        }
        bool fresh = now - it->second.at <= kWriterNoteLife;
        if (!fresh || --it->second.count == 0) {
            writers_.erase(it);
        }
        return fresh;
    }

    std::optional<std::unique_lock<std::mutex>> WriterLock() {
        ExpectWait();  // Every writer commits, and a commit waits for the disk.
        if (!dialect_.serializeWriters) {
            return std::nullopt;
        }
        return std::unique_lock(writerMutex_);
    }

    // A failed rollback leaves nothing to undo here: the session reports itself broken and the
    // pool reconnects it, which ends the transaction on the database's side.
    static void Rollback(SqlSession& session) {
        if (Result<SqlRows> rolledBack = Run(session, "ROLLBACK"); !rolledBack) {
            LogWarn("store", "rollback: {}", rolledBack.error().message);
        }
    }

    static constexpr std::chrono::microseconds kBatchWait{300};

    Dialect dialect_;
    std::mutex batchMutex_;  // Guards queue_, writing_ and reading_.
    std::condition_variable batchDone_;
    std::condition_variable arrived_;  // A reader queued its write or left.
    int reading_ = 0;
    std::vector<QueuedWrite*> queue_;
    bool writing_ = false;
    std::mutex writerMutex_;
    struct WriterNote {
        int count = 0;
        std::chrono::steady_clock::time_point at{};
    };
    std::mutex writersMutex_;                              // Guards writers_.
    std::unordered_map<std::string, WriterNote> writers_;  // NoteWriter's, by player id.
    SessionPool pool_;
    std::unique_ptr<RowCache> cache_;  // Only for a store that is its database's only writer.
    std::shared_ptr<void> held_;       // What keeps it so (a lock on the file), released last.
};

}  // namespace

Result<std::unique_ptr<Store>> OpenSqlStore(const Dialect& dialect, SessionFactory factory, int connections,
                                            std::shared_ptr<void> held) {
    auto store = std::make_unique<SqlStore>(dialect, std::move(held));
    for (int i = 0; i < std::max(connections, 1); ++i) {
        Result<std::unique_ptr<SqlSession>> session = factory();
        if (!session) {
            return session.error();
        }
        store->AddSession(std::move(session).value());
    }
    if (Result<void> migrated = store->Migrate(); !migrated) {
        return migrated.error();
    }
    return std::unique_ptr<Store>(std::move(store));
}

}  // namespace srv::detail
