// Store: everything the server keeps between requests, behind one interface with two databases:
// SqliteStore (embedded default) and PgStore (several server processes sharing one database).
// A request's changes to one player happen inside WithPlayer, one transaction that holds that
// player's lock, so concurrent requests for one player never lose an update. Every method is
// safe from every worker thread at once; SQL stays inside, parameterised, never in messages.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backend/Waiting.h"
#include "engine/core/Result.h"

namespace srv {

struct PlayerRow {
    std::string id;          // 32 lowercase hex digits. The player's only credential: log ShortId(id).
    bool release = false;    // Release and test players live apart.
    std::string wechatKey;   // The WeChat account this player belongs to; empty for none.
    std::string recordJson;  // The player's record as the routes keep it.
    int64_t createdMs = 0;   // Unix ms.
    int64_t updatedMs = 0;
};

struct NewPlayer {
    bool release = false;
    std::string wechatKey;          // Empty: always a new player.
    std::string recordJson = "{}";  // The record a new player starts with.
    int64_t nowMs = 0;
};

struct FoundOrCreated {
    PlayerRow player;
    bool created = false;  // False: the WeChat account already had this player.
};

// The accounts of the ledger. Every record reply shows all three, so a store reads their
// balances together with the player's row.
inline constexpr std::string_view kAccounts[] = {"redPacketMoney", "starMoney", "tixianTotal"};

// One append-only money movement. Amounts are integers in the account's smallest unit (the rules
// fix it), so sums are exact; balanceAfter is never below zero.
struct LedgerRow {
    int64_t seq = 0;  // Grows with every row of the store.
    std::string playerId;
    std::string kind;  // The account: "redPacketMoney", "starMoney", "tixianTotal".
    int64_t amount = 0;
    int64_t balanceAfter = 0;
    std::string requestId;
    int64_t atMs = 0;
};

struct BalanceRow {
    PlayerRow player;
    int64_t balance = 0;
};

// One payout of the outbox. A withdrawal writes it in its own transaction, pending; a sender then
// claims it with a lease, sends it (its id is the provider's idempotency key) and settles it.
struct PayoutRow {
    int64_t id = 0;
    std::string playerId;
    std::string withdrawalKey;
    int64_t amount = 0;
    std::string refundKind;  // The account the withdrawal took the amount from; "" when none.
    std::string state;       // "pending", "paid" or "failed"; paid and failed are final.
    int64_t attempts = 0;    // Sends that got no definite answer.
    int64_t createdMs = 0;
    std::string note;  // The last answer or the operator's mark, for the operator.
};

struct RankRow {
    std::string playerId;
    int64_t trophies = 0;
    std::string name;  // The name the rankings show, as the record holds it; empty for none.
};

// A player as the operator's console lists it. rowNo stands for the player in the console's
// URLs, so the id (the player's credential) never goes into one; it is given on first listing and
// never changes.
struct ListedPlayer {
    int64_t rowNo = 0;
    PlayerRow player;
};

// One row of a ranking period, with whether its reward was claimed.
struct PeriodRow {
    std::string playerId;
    int64_t trophies = 0;
    int64_t reachedMs = 0;
    bool rewardClaimed = false;
};

// What an operator did, kept for good: append-only.
struct AuditRow {
    int64_t seq = 0;  // Set by the store.
    int64_t atMs = 0;
    std::string operatorName;
    std::string action;  // "login", "rules.edit", "payout.mark-paid", "player.reveal", ...
    std::string target;  // What it was done to: "row 12", "payout 3", the rules file.
    std::string detail;  // The rules' diff, the payout's note; never a full player id.
};

enum class IdentityClaim { Claimed, AlreadyMine, HeldByOther };

// Who and when, stamped on every row a transaction writes.
struct TxStamp {
    int64_t nowMs = 0;
    std::string requestId;
};

// One player's locked view inside WithPlayer. Valid only during the body; never keep it.
class PlayerTx {
public:
    virtual ~PlayerTx() = default;
    virtual const PlayerRow& Player() const = 0;  // As locked; SaveRecord updates it.
    [[nodiscard]] virtual eng::Result<void> SaveRecord(std::string recordJson) = 0;
    // The account's balance; 0 before its first ledger row.
    [[nodiscard]] virtual eng::Result<int64_t> Balance(std::string_view kind) = 0;
    // Reads several accounts' balances at once (one round trip), for the Balance calls after it.
    [[nodiscard]] virtual eng::Result<void> ReadBalances(std::span<const std::string_view> kinds) {
        for (std::string_view kind : kinds) {
            if (eng::Result<int64_t> balance = Balance(kind); !balance) {
                return balance.error();
            }
        }
        return {};
    }
    // Appends a ledger row and returns the new balance. Fails, writing nothing, when amount is 0 or
    // the balance would fall below zero or overflow.
    [[nodiscard]] virtual eng::Result<int64_t> AddToBalance(std::string_view kind, int64_t amount) = 0;
    // True the first time this player's mesid is seen; false (and nothing written) after.
    [[nodiscard]] virtual eng::Result<bool> MarkMesid(std::string_view mesid) = 0;
    // The reply saved with SaveMesidReply for this mesid; nullopt for an unseen mesid or none saved.
    [[nodiscard]] virtual eng::Result<std::optional<std::string>> FindMesidReply(std::string_view mesid) = 0;
    // Keeps the reply of a mesid marked in this transaction, so a repeat answers the same.
    [[nodiscard]] virtual eng::Result<void> SaveMesidReply(std::string_view mesid,
                                                           std::string_view reply) = 0;
    // Adds trophies (> 0) to the player's row of a ranking period; returns the period's total.
    [[nodiscard]] virtual eng::Result<int64_t> AddTrophies(int64_t period, int64_t trophies) = 0;
    // True once per period for a player with a row in it; false when already claimed or unranked.
    [[nodiscard]] virtual eng::Result<bool> ClaimRankReward(int64_t period) = 0;
    // True the first time a withdrawal key (one ladder step, one flash prize) is recorded.
    [[nodiscard]] virtual eng::Result<bool> RecordWithdrawal(std::string_view key, int64_t amount) = 0;
    // True exactly once for a recorded withdrawal: the caller pays only then.
    [[nodiscard]] virtual eng::Result<bool> MarkWithdrawalPaid(std::string_view key) = 0;
    // Adds a pending payout of a withdrawal recorded in this transaction; returns its id.
    [[nodiscard]] virtual eng::Result<int64_t> AddPayout(std::string_view withdrawalKey, int64_t amount,
                                                         std::string_view refundKind) = 0;
    // Moves this player's pending payout to "paid" or "failed" with a note; the row as it was
    // when it moved, or nullopt when it was not this player's or not pending (nothing written).
    [[nodiscard]] virtual eng::Result<std::optional<PayoutRow>> SettlePayout(int64_t id,
                                                                             std::string_view state,
                                                                             std::string_view note) = 0;
    // Spends one unspent verified ad reward of this user key and purpose (the oldest); false when
    // there is none (nothing written).
    [[nodiscard]] virtual eng::Result<bool> SpendAdReward(std::string_view userKey, int64_t purpose) = 0;
    // Ties a keyed hash of an identity number to this player unless another player holds it.
    [[nodiscard]] virtual eng::Result<IdentityClaim> ClaimIdentity(std::string_view keyedHash) = 0;
};

// What a caller expects of a transaction's body. Most requests only read: their body runs first on a
// read snapshot, and again under the lock only if it writes. A body that writes anyway (a grant)
// goes straight to the writers, which saves that first run.
enum class TxExpect { MostlyReads, Writes };

class Store {
public:
    // Runs in the transaction. Its changes commit when it returns success, and are rolled back
    // when it returns an error or throws (the throw goes on to the caller). It must not call the
    // Store: the transaction holds a connection and the player's lock.
    // It may run twice (unless the caller expects it to write): first on a read snapshot without the lock,
    // where its first write stops it (most requests never write and end there), then from its start under the
    // lock. So before its first write it must do nothing outside the transaction that it could not do again:
    // what it asks an outside service (which may charge per call) it keeps outside the body and reuses.
    // Writers may share one commit; each still sees the others' changes as if they ran in turn.
    using TxBody = std::function<eng::Result<void>(PlayerTx& tx)>;

    virtual ~Store() = default;
    virtual std::string_view Kind() const = 0;  // "sqlite" or "postgres", for logs.
    [[nodiscard]] virtual eng::Result<int> SchemaVersion() = 0;
    [[nodiscard]] virtual eng::Result<void> Ping() = 0;  // A round trip to the database.
    // Deletes at most `limit` mesids (and their saved replies) marked before beforeMs; returns
    // how many went. Small batches keep each write short beside the requests' own.
    [[nodiscard]] virtual eng::Result<int64_t> DeleteMesidsBefore(int64_t beforeMs, int64_t limit) = 0;

    // A new player with a fresh id from the secure random source; or, when the WeChat account
    // already has a player of this release, that player.
    [[nodiscard]] virtual eng::Result<FoundOrCreated> FindOrCreatePlayer(const NewPlayer& player) = 0;
    [[nodiscard]] virtual eng::Result<std::optional<PlayerRow>> FindPlayer(std::string_view id) = 0;
    // Runs body for the player; false (body not run) when no player has this id.
    [[nodiscard]] virtual eng::Result<bool> WithPlayer(std::string_view id, const TxStamp& stamp,
                                                       const TxBody& body,
                                                       TxExpect expect = TxExpect::MostlyReads) = 0;
    // Starts, on the calling worker's loop, the read that WithPlayer(id) on this worker would ask
    // for first (MustFetch's start); the request's next run there finds it done. Empty where the
    // store has no such read, off the workers, and in a run that has fetched already.
    virtual MustFetch::Start PrefetchPlayer(std::string_view /*id*/) { return {}; }

    // The player's ledger, oldest first.
    [[nodiscard]] virtual eng::Result<std::vector<LedgerRow>> Ledger(std::string_view playerId) = 0;
    // The best of a period among players of one release: most trophies first, then who got there first.
    [[nodiscard]] virtual eng::Result<std::vector<RankRow>> TopOfPeriod(int64_t period, bool release,
                                                                        int limit) = 0;
    // The players of one release with the largest balances of an account, largest first.
    [[nodiscard]] virtual eng::Result<std::vector<BalanceRow>> TopByBalance(std::string_view kind,
                                                                            bool release, int limit) = 0;
    // Claims up to `limit` pending payouts, oldest first, that are due at nowMs and not leased by a
    // live sender, leasing them to owner until nowMs + leaseMs. Safe across processes.
    [[nodiscard]] virtual eng::Result<std::vector<PayoutRow>> ClaimPayouts(std::string_view owner,
                                                                           int64_t nowMs, int64_t leaseMs,
                                                                           int limit) = 0;
    // A claimed payout that got no definite answer: tried again at nextTryMs, its lease given up.
    [[nodiscard]] virtual eng::Result<void> RetryPayoutLater(int64_t id, std::string_view owner,
                                                             int64_t nextTryMs, std::string_view note) = 0;
    // Keeps an ad network's verified reward; false (nothing written) for a transaction id it has
    // already sent.
    [[nodiscard]] virtual eng::Result<bool> AddAdReward(std::string_view transId, std::string_view userKey,
                                                        int64_t purpose, int64_t nowMs) = 0;
    // True while an unspent reward of this user key and purpose waits.
    [[nodiscard]] virtual eng::Result<bool> HasAdReward(std::string_view userKey, int64_t purpose) = 0;
    // Payouts newest first, of one state ("" any).
    [[nodiscard]] virtual eng::Result<std::vector<PayoutRow>> Payouts(std::string_view state, int limit) = 0;
    [[nodiscard]] virtual eng::Result<std::optional<PayoutRow>> FindPayout(int64_t id) = 0;
    // The player's place (1 = best) in that order; nullopt without a row in the period.
    [[nodiscard]] virtual eng::Result<std::optional<int64_t>> RankOf(std::string_view playerId,
                                                                     int64_t period) = 0;

    // For the operator's console. Players whose id starts with these lowercase hex digits, by id.
    [[nodiscard]] virtual eng::Result<std::vector<ListedPlayer>> PlayersByIdPrefix(std::string_view prefix,
                                                                                   int limit) = 0;
    // Players whose record's name (its userName, or the name the rankings show) is exactly this.
    [[nodiscard]] virtual eng::Result<std::vector<ListedPlayer>> PlayersByName(std::string_view name,
                                                                               int limit) = 0;
    // The player a console row number stands for; nullopt for none.
    [[nodiscard]] virtual eng::Result<std::optional<ListedPlayer>> PlayerByRowNo(int64_t rowNo) = 0;
    // The player's ledger newest first, from the row before beforeSeq (0: from the newest).
    [[nodiscard]] virtual eng::Result<std::vector<LedgerRow>> LedgerPage(std::string_view playerId,
                                                                         int64_t beforeSeq, int limit) = 0;
    // A period's rows of one release, best first (as TopOfPeriod).
    [[nodiscard]] virtual eng::Result<std::vector<PeriodRow>> PeriodRows(int64_t period, bool release,
                                                                         int limit) = 0;
    // Appends an audit row; returns its seq.
    [[nodiscard]] virtual eng::Result<int64_t> AddAudit(const AuditRow& row) = 0;
    // Audit rows newest first, from the row before beforeSeq (0: from the newest).
    [[nodiscard]] virtual eng::Result<std::vector<AuditRow>> AuditPage(int64_t beforeSeq, int limit) = 0;
};

}  // namespace srv
