// The route table: every function and type the client sends, and the operator pages.
#include "backend/routes/Routes.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/ServerLog.h"

namespace srv {
namespace {

// clang-format off
constexpr std::string_view kLoginFunctions[] = {"Login_VOR", "Login_VOR_Test"};
// Unlike the login functions, these are registered by name alone, so one handler gets every call
// to them.
constexpr std::string_view kRankFunctions[] = {"Brightlake_Get", "Brightlake_Update", "Brightlake_Reward",
                                               "Brightlake_Rank_VOR", "Brightlake_Rank_VOR_test"};
// clang-format on

HttpReply Health(RouteContext& context) {
    if (eng::Result<void> alive = context.store.Ping(); !alive) {
        // The store's own message goes to the log only; the reply carries a fixed text.
        LogWarn("route", "health: {}", alive.error().message);
        HttpReply reply = JsonReply(R"({"status":"store unavailable"})");
        reply.status = 503;  // A load balancer takes this process out of rotation.
        return reply;
    }
    return JsonReply(nlohmann::json{{"status", "ok"}, {"store", context.store.Kind()}}.dump());
}

// A handler run on the rules in force when its request starts.
template <typename Handle>
CloudHandler OnRules(RouteContext& context, const LiveRules* live, Handle handle) {
    if (live == nullptr) {
        return [&context, handle](const Call& call) { return handle(call, context); };
    }
    return [&context, live, handle](const Call& call) {
        std::shared_ptr<const Rules> rules = live->Current();
        RouteContext pinned{context.store,         *rules,           context.clock,    context.random,
                            context.wechat,        context.payouts,  context.identity, context.identityHasher,
                            context.registrations, context.rankCache};
        return handle(call, pinned);
    };
}

}  // namespace

void AddRoutes(Router& router, RouteContext& context, const LiveRules* live) {
    auto prefetch = [&store = context.store](std::string_view id) { return store.PrefetchPlayer(id); };
    for (std::string_view function : kLoginFunctions) {
        for (int type = kFirstRequestType; type <= kLastRequestType; ++type) {
            router.AddTyped(function, type, OnRules(context, live, HandlePlayerRequest));
            auto request = static_cast<RequestType>(type);
            // These read the player of _id first. A writer goes to the wait threads at once; a
            // version check and a registration read no player by _id.
            if (!AlwaysWrites(request) && request != RequestType::CheckVersion &&
                request != RequestType::Regester) {
                router.PrefetchPlayer(function, type, prefetch);
            }
        }
    }
    for (std::string_view function : kRankFunctions) {
        router.Add(function, OnRules(context, live, HandleRankRequest));
    }
    // The list reads its asker first, and writes only for a new name.
    router.PrefetchPlayer("Brightlake_Get", 0, prefetch);
    router.AddPage("/health", [&context] { return Health(context); });
    router.AddPage(
        "/metrics",
        [&router] {
            HttpReply reply;
            reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
            reply.body = router.GetMetrics().RenderText();
            return reply;
        },
        true);  // Not public: a balancer on this host would make "loopback only" mean everyone.
}

}  // namespace srv
