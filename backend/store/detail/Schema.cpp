// The schema, one migration per version, SQLite and PostgreSQL side by side so they stay alike.
// They differ only where the databases do: identity columns and trigger syntax. A shipped
// migration is never edited; a change is a new version.
#include "backend/store/detail/SqlSession.h"

namespace srv::detail {
namespace {

// clang-format off
constexpr std::string_view kSqliteV1 = R"sql(
CREATE TABLE players (
    id TEXT PRIMARY KEY,
    is_release INTEGER NOT NULL CHECK (is_release IN (0, 1)),
    wechat_key TEXT,
    record TEXT NOT NULL,
    created_ms BIGINT NOT NULL,
    updated_ms BIGINT NOT NULL,
    UNIQUE (is_release, wechat_key)
);
CREATE TABLE ledger (
    seq INTEGER PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players (id),
    kind TEXT NOT NULL,
    amount BIGINT NOT NULL CHECK (amount <> 0),
    balance_after BIGINT NOT NULL CHECK (balance_after >= 0),
    request_id TEXT NOT NULL,
    at_ms BIGINT NOT NULL
);
CREATE INDEX ledger_by_account ON ledger (player_id, kind, seq);
CREATE TRIGGER ledger_no_update BEFORE UPDATE ON ledger
    BEGIN SELECT RAISE(ABORT, 'the ledger is append-only'); END;
CREATE TRIGGER ledger_no_delete BEFORE DELETE ON ledger
    BEGIN SELECT RAISE(ABORT, 'the ledger is append-only'); END;
CREATE TABLE withdrawals (
    player_id TEXT NOT NULL REFERENCES players (id),
    withdrawal_key TEXT NOT NULL,
    amount BIGINT NOT NULL CHECK (amount > 0),
    request_id TEXT NOT NULL,
    created_ms BIGINT NOT NULL,
    paid_ms BIGINT,
    PRIMARY KEY (player_id, withdrawal_key)
);
CREATE TABLE ranking (
    player_id TEXT NOT NULL REFERENCES players (id),
    period BIGINT NOT NULL,
    trophies BIGINT NOT NULL CHECK (trophies >= 0),
    reached_ms BIGINT NOT NULL,
    reward_claimed INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (player_id, period)
);
CREATE INDEX ranking_by_period ON ranking (period, trophies DESC, reached_ms, player_id);
CREATE TABLE mesids (
    player_id TEXT NOT NULL REFERENCES players (id),
    mesid TEXT NOT NULL,
    at_ms BIGINT NOT NULL,
    PRIMARY KEY (player_id, mesid)
);
CREATE TABLE identity_hashes (
    hash TEXT PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players (id),
    created_ms BIGINT NOT NULL
);
)sql";

// GENERATED ALWAYS refuses a seq supplied by an ordinary INSERT; a rolled-back insert leaves a gap
// in the numbers. The UNIQUE pair treats nulls as distinct, so many players may lack a wechat_key,
// while one key can have a player in each release: (0, 'k') and (1, 'k') both fit. PostgreSQL
// triggers must call a function, so two share ledger_append_only; TRUNCATE fires no row triggers
// and needs the statement-level one. In ranking_by_period equal trophies sort by the earlier
// reached_ms: 50 reached at 1000 comes before 50 reached at 2000.
constexpr std::string_view kPgV1 = R"sql(
CREATE TABLE players (
    id TEXT PRIMARY KEY,
    is_release INTEGER NOT NULL CHECK (is_release IN (0, 1)),
    wechat_key TEXT,
    record TEXT NOT NULL,
    created_ms BIGINT NOT NULL,
    updated_ms BIGINT NOT NULL,
    UNIQUE (is_release, wechat_key)
);
CREATE TABLE ledger (
    seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players (id),
    kind TEXT NOT NULL,
    amount BIGINT NOT NULL CHECK (amount <> 0),
    balance_after BIGINT NOT NULL CHECK (balance_after >= 0),
    request_id TEXT NOT NULL,
    at_ms BIGINT NOT NULL
);
CREATE INDEX ledger_by_account ON ledger (player_id, kind, seq);
CREATE FUNCTION ledger_append_only() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN RAISE EXCEPTION 'the ledger is append-only'; END $$;
CREATE TRIGGER ledger_no_change BEFORE UPDATE OR DELETE ON ledger
    FOR EACH ROW EXECUTE FUNCTION ledger_append_only();
CREATE TRIGGER ledger_no_truncate BEFORE TRUNCATE ON ledger
    FOR EACH STATEMENT EXECUTE FUNCTION ledger_append_only();
CREATE TABLE withdrawals (
    player_id TEXT NOT NULL REFERENCES players (id),
    withdrawal_key TEXT NOT NULL,
    amount BIGINT NOT NULL CHECK (amount > 0),
    request_id TEXT NOT NULL,
    created_ms BIGINT NOT NULL,
    paid_ms BIGINT,
    PRIMARY KEY (player_id, withdrawal_key)
);
CREATE TABLE ranking (
    player_id TEXT NOT NULL REFERENCES players (id),
    period BIGINT NOT NULL,
    trophies BIGINT NOT NULL CHECK (trophies >= 0),
    reached_ms BIGINT NOT NULL,
    reward_claimed INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (player_id, period)
);
CREATE INDEX ranking_by_period ON ranking (period, trophies DESC, reached_ms, player_id);
CREATE TABLE mesids (
    player_id TEXT NOT NULL REFERENCES players (id),
    mesid TEXT NOT NULL,
    at_ms BIGINT NOT NULL,
    PRIMARY KEY (player_id, mesid)
);
CREATE TABLE identity_hashes (
    hash TEXT PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players (id),
    created_ms BIGINT NOT NULL
);
)sql";

// A repeated mesid answers what the first one did, so its reply is kept with it; the rich list
// reads each account's newest ledger row.
constexpr std::string_view kV2 = R"sql(
ALTER TABLE mesids ADD COLUMN reply TEXT;
CREATE INDEX ledger_by_kind ON ledger (kind, player_id, seq);
)sql";

// Old mesids are deleted by age, a batch at a time.
constexpr std::string_view kV3 = R"sql(
CREATE INDEX mesids_by_time ON mesids (at_ms);
)sql";

// The payout outbox: a withdrawal's payout row commits with its ledger row, and a worker sends it
// after (several processes may share a PostgreSQL database: a row is claimed with a lease). The
// withdrawals recorded but never paid before it existed become its first pending rows.
constexpr std::string_view kSqliteV4 = R"sql(
CREATE TABLE payouts (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    player_id TEXT NOT NULL REFERENCES players (id),
    withdrawal_key TEXT NOT NULL,
    amount BIGINT NOT NULL CHECK (amount > 0),
    refund_kind TEXT NOT NULL DEFAULT '',
    state TEXT NOT NULL DEFAULT 'pending' CHECK (state IN ('pending', 'paid', 'failed')),
    attempts INTEGER NOT NULL DEFAULT 0,
    next_try_ms BIGINT NOT NULL DEFAULT 0,
    lease_owner TEXT NOT NULL DEFAULT '',
    lease_until_ms BIGINT NOT NULL DEFAULT 0,
    created_ms BIGINT NOT NULL,
    done_ms BIGINT,
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX payouts_due ON payouts (next_try_ms) WHERE state = 'pending';
CREATE INDEX payouts_by_player ON payouts (player_id, id);
INSERT INTO payouts (player_id, withdrawal_key, amount, created_ms)
    SELECT player_id, withdrawal_key, amount, created_ms FROM withdrawals WHERE paid_ms IS NULL
    ORDER BY created_ms;
)sql";
constexpr std::string_view kPgV4 = R"sql(
CREATE TABLE payouts (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    player_id TEXT NOT NULL REFERENCES players (id),
    withdrawal_key TEXT NOT NULL,
    amount BIGINT NOT NULL CHECK (amount > 0),
    refund_kind TEXT NOT NULL DEFAULT '',
    state TEXT NOT NULL DEFAULT 'pending' CHECK (state IN ('pending', 'paid', 'failed')),
    attempts INTEGER NOT NULL DEFAULT 0,
    next_try_ms BIGINT NOT NULL DEFAULT 0,
    lease_owner TEXT NOT NULL DEFAULT '',
    lease_until_ms BIGINT NOT NULL DEFAULT 0,
    created_ms BIGINT NOT NULL,
    done_ms BIGINT,
    note TEXT NOT NULL DEFAULT ''
);
CREATE INDEX payouts_due ON payouts (next_try_ms) WHERE state = 'pending';
CREATE INDEX payouts_by_player ON payouts (player_id, id);
INSERT INTO payouts (player_id, withdrawal_key, amount, created_ms)
    SELECT player_id, withdrawal_key, amount, created_ms FROM withdrawals WHERE paid_ms IS NULL
    ORDER BY created_ms;
)sql";

// Rewarded videos the ad network vouched for (its server calls ours): each transaction once, for
// a player named by a key derived from the id, spent by one video request of its purpose.
constexpr std::string_view kV5 = R"sql(
CREATE TABLE ad_rewards (
    trans_id TEXT PRIMARY KEY,
    user_key TEXT NOT NULL,
    purpose BIGINT NOT NULL,
    at_ms BIGINT NOT NULL,
    used_ms BIGINT
);
CREATE INDEX ad_rewards_unused ON ad_rewards (user_key, purpose, at_ms) WHERE used_ms IS NULL;
)sql";

// The operator's console: stable row numbers that stand for players in its URLs, its audit
// log, and the search by the name inside a player's record.
constexpr std::string_view kSqliteV6 = R"sql(
CREATE TABLE player_rows (
    row_no INTEGER PRIMARY KEY AUTOINCREMENT,
    player_id TEXT NOT NULL UNIQUE REFERENCES players (id)
);
CREATE TABLE audit (
    seq INTEGER PRIMARY KEY AUTOINCREMENT,
    at_ms BIGINT NOT NULL,
    operator TEXT NOT NULL,
    action TEXT NOT NULL,
    target TEXT NOT NULL,
    detail TEXT NOT NULL
);
CREATE TRIGGER audit_no_update BEFORE UPDATE ON audit
    BEGIN SELECT RAISE(ABORT, 'the audit log is append-only'); END;
CREATE TRIGGER audit_no_delete BEFORE DELETE ON audit
    BEGIN SELECT RAISE(ABORT, 'the audit log is append-only'); END;
CREATE INDEX players_by_user_name ON players (json_extract(record, '$.data.userName'));
CREATE INDEX players_by_rank_name ON players (json_extract(record, '$.server.name'));
)sql";
constexpr std::string_view kPgV6 = R"sql(
CREATE TABLE player_rows (
    row_no BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    player_id TEXT NOT NULL UNIQUE REFERENCES players (id)
);
CREATE TABLE audit (
    seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    at_ms BIGINT NOT NULL,
    operator TEXT NOT NULL,
    action TEXT NOT NULL,
    target TEXT NOT NULL,
    detail TEXT NOT NULL
);
CREATE FUNCTION audit_append_only() RETURNS trigger LANGUAGE plpgsql AS $$
    BEGIN RAISE EXCEPTION 'the audit log is append-only'; END $$;
CREATE TRIGGER audit_no_change BEFORE UPDATE OR DELETE ON audit
    FOR EACH ROW EXECUTE FUNCTION audit_append_only();
CREATE INDEX players_by_user_name ON players ((record::jsonb #>> '{data,userName}'));
CREATE INDEX players_by_rank_name ON players ((record::jsonb #>> '{server,name}'));
)sql";

// A ranked row carries its player's release (which never changes), so a period's list of one
// release and a player's place in it are ranges of one index, with no players row per row counted.
constexpr std::string_view kV7 = R"sql(
ALTER TABLE ranking ADD COLUMN is_release INTEGER NOT NULL DEFAULT 0;
UPDATE ranking SET is_release = (SELECT p.is_release FROM players p WHERE p.id = ranking.player_id);
CREATE INDEX ranking_by_release ON ranking (period, is_release, trophies DESC, reached_ms, player_id);
)sql";

constexpr Migration kSqlite[] = {
    {1, "players, ledger, withdrawals, ranking, mesids, identity hashes", kSqliteV1},
    {2, "mesid replies, ledger by account kind", kV2},
    {3, "mesids by time", kV3},
    {4, "the payout outbox", kSqliteV4},
    {5, "verified ad rewards", kV5},
    {6, "console row numbers, audit log, players by name", kSqliteV6},
    {7, "ranking rows by release", kV7},
};
constexpr Migration kPg[] = {
    {1, "players, ledger, withdrawals, ranking, mesids, identity hashes", kPgV1},
    {2, "mesid replies, ledger by account kind", kV2},
    {3, "mesids by time", kV3},
    {4, "the payout outbox", kPgV4},
    {5, "verified ad rewards", kV5},
    {6, "console row numbers, audit log, players by name", kPgV6},
    {7, "ranking rows by release", kV7},
};
// clang-format on

static_assert(std::size(kSqlite) == std::size(kPg), "every migration exists for both databases");

}  // namespace

// The span views a constant array whose texts are string literals, so it stays valid for the whole
// run and the caller frees nothing. OpenSqliteStore puts it in its dialect.
std::span<const Migration> SqliteMigrations() {
    return kSqlite;
}
// The PostgreSQL counterpart, with the same lifetime; OpenPgStore must use this one, as SQLite's
// trigger bodies are not valid there.
std::span<const Migration> PgMigrations() {
    return kPg;
}

}  // namespace srv::detail
