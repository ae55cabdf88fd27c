// RouteSupport: what the player and ranking handlers share: running a request's change of one
// player as one transaction over its PlayerState, the record reply, and the checks of
// free-text parameters. Internal to backend/routes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/routes/Routes.h"
#include "backend/rules/PlayerState.h"

namespace srv::detail {

// A withdrawal recorded in this transaction, with its payout row in the outbox.
struct PendingPayout {
    std::string key;  // The withdrawal's key in the store: "ladder:3", "daily:19800:1".
    int64_t amountFen = 0;
};

// What a request got from outside its transaction: a paid service's answer, a draw. The store may
// run a request's body twice (read-only first, then again to write), so a body asks through here:
// the second run takes the first run's answer instead of asking (and paying) again, and decides
// the same way.
struct OutsideAnswers {
    std::optional<bool> identityVerified;  // IdentityService::Verify of this request's name and number.
    std::optional<int64_t> wheelSeed;      // The sector of this request's wheel spin, 1..8.
    std::optional<bool> flashWin;          // The draw of this request's flash registration.
};

struct PlayerChange {
    PlayerState& state;
    PlayerTx& tx;
    std::vector<PendingPayout>& payouts;  // Their sender is told once the transaction has committed.
    OutsideAnswers& outside;              // Outlives every run of the body.
};

// Returns the reply text, or nullopt for the player's record after the change.
using ChangeBody = std::function<std::optional<std::string>(PlayerChange& change)>;

// Runs body for the player in one transaction after the day change, saves the state (when it
// changed), answers its reply, then tells the payout sender of what it recorded. Unknown ids, and players of
// the other release when release is set, are refused as unknown_player.
std::string ChangePlayer(const Call& call, RouteContext& context, std::string_view playerId,
                         std::optional<bool> release, const ChangeBody& body,
                         TxExpect expect = TxExpect::MostlyReads);

// The record as the client takes it: the id, and the money fields from the ledger.
std::string RecordReply(PlayerChange& change);

// A display or legal name: 1 to maxChars characters of valid UTF-8, without quotes, backslashes or
// angle brackets (no name has them, and every client that renders one would have to escape them).
std::string RequireName(const Query& query, std::string_view param, size_t maxChars);

// A player's credential from a parameter, checked as 32 hex digits.
std::string RequirePlayerId(const Query& query, std::string_view param);

}  // namespace srv::detail
