// Routes: every cloud function the game calls, and the operator pages, added to a Router.
// A route is a function `HttpReply Name(const Call&, RouteContext&)` registered in Routes.cpp
// under its function name and, for "Login_VOR"/"Login_VOR_Test", under its request type.
// Handlers read parameters through Query's typed accessors (Require turns a failure into a
// bad_parameter refusal), change a player only inside Store::WithPlayer, and take time and
// draws from the context, never from the system.
#pragma once

#include "backend/http/Router.h"
#include "backend/routes/Services.h"
#include "backend/rules/Clock.h"
#include "backend/rules/Rules.h"
#include "backend/store/Store.h"

namespace srv {

// What handlers work with. Everything outlives the router; all of it is thread-safe.
struct RouteContext {
    Store& store;
    const Rules& rules;
    const Clock& clock;
    RandomSource& random;
    // The outside services; by default the local stand-ins of this process (tests, the fuzz target).
    WeChatExchange& wechat = LocalServices().wechat;
    PayoutGateway& payout = LocalServices().payout;
    IdentityService& identity = LocalServices().identity;
    const IdentityHasher& identityHasher = LocalServices().identityHasher;
};

// The request types of "Login_VOR" and "Login_VOR_Test", as the client numbers them.
enum class RequestType {
    Login = 1,
    Update = 2,
    Signin = 3,
    AddMoney = 4,
    TiXian = 5,
    StageUpdate = 6,
    MiaoShaResult = 7,
    ZhengDianTiXian = 8,
    AddVedioTime = 9,
    DoCertification = 10,
    Regester = 11,
    CheckVersion = 12,
    ZhiJieTiXian = 13,
    DailyTiXianAds = 14,
};
inline constexpr int kFirstRequestType = 1;
inline constexpr int kLastRequestType = 14;

// Adds every cloud function of the game and "/health" and "/metrics".
void AddRoutes(Router& router, RouteContext& context);

// The handlers, by family (PlayerRoutes.cpp, RankRoutes.cpp).
HttpReply HandlePlayerRequest(const Call& call, RouteContext& context);
HttpReply HandleRankRequest(const Call& call, RouteContext& context);

}  // namespace srv
