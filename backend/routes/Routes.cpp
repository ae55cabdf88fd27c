// The route table. Every function and type the client sends is registered, so the router can
// tell "this server does not answer that yet" (not_built) from "no such request" (unknown_type,
// unknown_function).
#include "backend/routes/Routes.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/ServerLog.h"

namespace srv {
namespace {

// clang-format off
constexpr std::string_view kLoginFunctions[] = {"Login_VOR", "Login_VOR_Test"};
constexpr std::string_view kRankFunctions[] = {"Brightlake_Get", "Brightlake_Update", "Brightlake_Reward",
                                               "Brightlake_Rank_VOR", "Brightlake_Rank_VOR_test"};
// clang-format on

// TODO: answer these once the player record type exists in protocol/; until then the request is
// refused, which the client takes as a failure without retrying.
HttpReply NotBuilt(const Call& call) {
    std::string what =
        call.type == 0 ? std::string(call.function) : fmt::format("{} type {}", call.function, call.type);
    return CloudErrorReply(CloudErrorCode::NotBuilt,
                           fmt::format("{} is not answered by this server version", what));
}

HttpReply Health(RouteContext& context) {
    if (eng::Result<void> alive = context.store.Ping(); !alive) {
        LogWarn("route", "health: {}", alive.error().message);
        HttpReply reply = JsonReply(R"({"status":"store unavailable"})");
        reply.status = 503;  // A load balancer takes this process out of rotation.
        return reply;
    }
    return JsonReply(nlohmann::json{{"status", "ok"}, {"store", context.store.Kind()}}.dump());
}

}  // namespace

void AddRoutes(Router& router, RouteContext& context) {
    for (std::string_view function : kLoginFunctions) {
        for (int type = kFirstRequestType; type <= kLastRequestType; ++type) {
            router.AddTyped(function, type, NotBuilt);
        }
    }
    for (std::string_view function : kRankFunctions) {
        router.Add(function, NotBuilt);
    }
    router.AddPage("/health", [&context] { return Health(context); });
    router.AddPage("/metrics", [&router] {
        HttpReply reply;
        reply.contentType = "text/plain; version=0.0.4; charset=utf-8";
        reply.body = router.GetMetrics().RenderText();
        return reply;
    });
}

}  // namespace srv
