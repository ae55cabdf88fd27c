// Routes: every cloud function the game calls, and the operator pages, added to a Router.
// A route is a function `HttpReply Name(const Call&, RouteContext&)` registered in Routes.cpp
// under its function name and, for "Login_VOR"/"Login_VOR_Test", under its request type.
// Handlers read parameters through Query's typed accessors (Require turns a failure into a
// bad_parameter refusal), change a player only inside Store::WithPlayer, and take time and
// draws from the context, never from the system.
#pragma once

#include "backend/http/Router.h"
#include "backend/routes/RankCache.h"
#include "backend/routes/RegistrationLimits.h"
#include "backend/routes/Services.h"
#include "backend/rules/Clock.h"
#include "backend/rules/LiveRules.h"
#include "backend/rules/Rules.h"
#include "backend/store/Store.h"
#include "protocol/RequestType.h"

namespace srv {

// What handlers work with. Everything outlives the router; all of it is thread-safe. No member
// has a default: a context that leaves out a service does not compile, so nobody ends up paying
// out or checking identities through a stand-in they never chose.
struct RouteContext {
    Store& store;
    const Rules& rules;
    const Clock& clock;
    RandomSource& random;
    WeChatExchange& wechat;
    PayoutNotice& payouts;  // The payout rows a withdrawal commits are sent from there.
    IdentityService& identity;
    const IdentityHasher& identityHasher;
    RegistrationLimits& registrations;
    RankCache& rankCache;
};

using protocol::kFirstRequestType;
using protocol::kLastRequestType;
using protocol::RequestType;

// Adds every cloud function of the game, "/health" (open) and "/metrics" (guarded: see
// Router::SetPageToken). With live rules, each request runs on the snapshot in force when it
// starts (context.rules is then unused); without, on context.rules throughout.
void AddRoutes(Router& router, RouteContext& context, const LiveRules* live = nullptr);

// The handlers, by family (PlayerRoutes.cpp, RankRoutes.cpp).
HttpReply HandlePlayerRequest(const Call& call, RouteContext& context);
HttpReply HandleRankRequest(const Call& call, RouteContext& context);
// The requests that move money or count a video: they write unless refused (PlayerRoutes.cpp).
bool AlwaysWrites(RequestType type);

}  // namespace srv
