// RouteSupport: the transaction frame of a player request, and paying after commit.
#include "backend/routes/RouteSupport.h"

#include <array>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>

#include <fmt/format.h>

#include "backend/ServerLog.h"
#include "backend/rules/RecordJson.h"

namespace srv::detail {
namespace {

// The states read from recently seen record texts, by player id. Reading a record (a JSON parse)
// was a fifth of a login's time, and most requests find the text that the last one read. An entry
// serves only a transaction that has just read that very text, so it is never stale, whatever
// another process or request wrote meanwhile; the store stays the only truth.
class ParsedRecords {
public:
    std::optional<PlayerState> Find(std::string_view id, std::string_view text) {
        Shard& shard = ShardOf(id);
        std::lock_guard lock(shard.mutex);
        auto found = shard.entries.find(std::string(id));
        if (found == shard.entries.end() || found->second.text != text) {
            return std::nullopt;
        }
        return found->second.state;
    }

    void Keep(std::string_view id, std::string_view text, const PlayerState& state) {
        Shard& shard = ShardOf(id);
        std::lock_guard lock(shard.mutex);
        auto [found, added] =
            shard.entries.insert_or_assign(std::string(id), Entry{std::string(text), state});
        if (added) {
            shard.order.push_back(found->first);
            // The oldest goes, not just any one: a map's first entry is often its newest, and the
            // players asking now would then push each other out while long-gone ones stayed.
            if (shard.order.size() > kPerShard) {
                shard.entries.erase(shard.order.front());
                shard.order.pop_front();
            }
        }
    }

private:
    static constexpr size_t kShards = 16;     // Few enough workers meet on one lock.
    static constexpr size_t kPerShard = 256;  // 4096 players: a few megabytes.
    struct Entry {
        std::string text;
        PlayerState state;
    };
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::string, Entry> entries;
        std::deque<std::string> order;  // The ids of entries, first kept first.
    };
    Shard& ShardOf(std::string_view id) { return shards_[std::hash<std::string_view>{}(id) % kShards]; }

    std::array<Shard, kShards> shards_;
};

ParsedRecords& TheParsedRecords() {
    static ParsedRecords* records = new ParsedRecords();  // Never destroyed: workers may outlive main.
    return *records;
}

// The state of the record text the transaction read. fromText as ParsePlayerState's.
eng::Result<PlayerState> ReadState(std::string_view playerId, const std::string& text, const Rules& rules,
                                   int64_t nowMs, bool& fromText) {
    if (std::optional<PlayerState> known = TheParsedRecords().Find(playerId, text)) {
        fromText = true;
        return std::move(*known);
    }
    eng::Result<PlayerState> state = ParsePlayerState(text, rules, nowMs, &fromText);
    if (state && fromText) {
        TheParsedRecords().Keep(playerId, text, *state);
    }
    return state;
}

int64_t Take(eng::Result<int64_t> result) {
    if (!result) {
        throw std::runtime_error(result.error().message);
    }
    return *result;
}

}  // namespace

std::string RecordReply(PlayerChange& change) {
    protocol::RedPacketServerData& d = change.state.data;
    if (eng::Result<void> read = change.tx.ReadBalances(kAccounts); !read) {
        throw std::runtime_error(read.error().message);
    }
    d.redPacketMoney = FenToYuan(Take(change.tx.Balance(kAccounts[0])));
    d.starMoney = FenToYuan(Take(change.tx.Balance(kAccounts[1])));
    d.tixianTotal = FenToYuan(Take(change.tx.Balance(kAccounts[2])));
    // The reply names the player; the stored record need not. Lent for the reply rather than a
    // copy of the whole record made.
    std::string storedId = std::exchange(d._id, change.tx.Player().id);
    struct Restore {
        std::string& id;
        std::string& stored;
        ~Restore() { id = std::move(stored); }
    } restore{d._id, storedId};
    return RecordJson(d);
}

std::string ChangePlayer(const Call& call, RouteContext& context, std::string_view playerId,
                         std::optional<bool> release, const ChangeBody& body, TxExpect expect) {
    int64_t nowMs = context.clock.NowMs();
    TxStamp stamp{nowMs, std::string(call.requestId)};
    std::string reply;
    std::vector<PendingPayout> payouts;
    OutsideAnswers outside;
    eng::Result<bool> found = context.store.WithPlayer(
        playerId, stamp,
        [&](PlayerTx& tx) -> eng::Result<void> {
            payouts.clear();  // The store may run this body twice: first read-only, then to write.
            if (release && tx.Player().release != *release) {
                throw Refusal(CloudErrorCode::UnknownPlayer,
                              fmt::format("no {} player has this id", *release ? "release" : "test"));
            }
            bool fromText = false;
            eng::Result<PlayerState> read =
                ReadState(playerId, tx.Player().recordJson, context.rules, nowMs, fromText);
            if (!read) {
                return read.error();
            }
            PlayerState state = *read;
            state.data.extra.clear();  // extra speaks of one reply only (the wheel's spin).
            ApplyTime(state, context.rules, nowMs);
            PlayerChange change{state, tx, payouts, outside};
            std::optional<std::string> answer = body(change);
            reply = answer ? std::move(*answer) : RecordReply(change);
            state.data.isNew = false;  // Only the reply that created the player says so.
            if (fromText && SameState(state, *read)) {
                return {};  // Most logins change nothing: no write, no commit to wait for.
            }
            bool exact = false;
            std::string text = SerializePlayerState(state, &exact);
            eng::Result<void> saved = tx.SaveRecord(text);
            if (saved && exact) {
                // The next request finds this text (once it commits), so it need not parse it.
                TheParsedRecords().Keep(playerId, text, state);
            }
            return saved;
        },
        expect);
    if (!found) {
        throw std::runtime_error(found.error().message);
    }
    if (!*found) {
        throw Refusal(CloudErrorCode::UnknownPlayer, "no player has this id");
    }
    if (!payouts.empty()) {
        context.payouts.PayoutsAdded();  // Committed with the withdrawal; sent from the outbox.
    }
    return reply;
}

std::string RequireName(const Query& query, std::string_view param, size_t maxChars) {
    std::string name = Require(query.Text(param, maxChars));
    if (name.empty() || name.find_first_of("\"'\\<>") != std::string::npos) {
        throw Refusal(
            CloudErrorCode::BadParameter,
            fmt::format("{}: expected 1 to {} characters without quotes, '\\', '<' or '>'", param, maxChars));
    }
    return name;
}

std::string RequirePlayerId(const Query& query, std::string_view param) {
    return Require(query.HexId(param));
}

}  // namespace srv::detail
