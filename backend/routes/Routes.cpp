// The route table: every function and type the client sends, and the operator pages.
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
            router.AddTyped(function, type,
                            [&context](const Call& call) { return HandlePlayerRequest(call, context); });
        }
    }
    for (std::string_view function : kRankFunctions) {
        router.Add(function, [&context](const Call& call) { return HandleRankRequest(call, context); });
    }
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
