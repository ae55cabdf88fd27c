// Fuzz target for the query parser and the router: any bytes as a request, with every route of
// the server registered on an in-memory SQLite store, a fixed clock, seeded draws and the local
// stand-ins for the outside services. The first byte picks the method and the function (so every
// handler is reached); the rest is the query.
// It checks what the client relies on: one whole reply, a status of the protocol's few, JSON for
// every cloud function, and never the text "_id" in a refusal. "/metrics" has no token set here,
// so it answers 401.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "backend/http/Router.h"
#include "backend/routes/Routes.h"
#include "backend/rules/Clock.h"
#include "backend/rules/Rules.h"
#include "backend/store/SqliteStore.h"
#include "engine/core/Log.h"

namespace {

// clang-format off
constexpr std::string_view kPaths[] = {
    "/Login_VOR", "/Login_VOR_Test", "/Brightlake_Get", "/Brightlake_Update", "/Brightlake_Reward",
    "/Brightlake_Rank_VOR", "/Brightlake_Rank_VOR_test", "/health", "/metrics",
    "",  // The whole input is the target, path included.
};
// clang-format on

struct Harness {
    Harness()
        : store(srv::OpenSqliteStore({.path = ":memory:"}).value()),
          clock(1704038400000),
          random(1),
          identityHasher(srv::IdentityHasher::WithEphemeralKey()),
          context{*store, rules,    clock,          random,        wechat,
                  payout, identity, identityHasher, registrations, rankCache} {
        srv::AddRoutes(router, context);
    }

    std::unique_ptr<srv::Store> store;
    srv::Rules rules;
    srv::FixedClock clock;
    srv::SeededRandom random;
    srv::LocalWeChatExchange wechat;
    // The outbox's rows stay unsent: nothing here sends payouts.
    struct : srv::PayoutNotice {
        void PayoutsAdded() override {}
    } payout;
    srv::LocalIdentityService identity;
    srv::IdentityHasher identityHasher;
    srv::RegistrationLimits registrations;
    srv::RankCache rankCache;
    srv::Router router;
    srv::RouteContext context;
};

Harness& TheHarness() {
    // Never destroyed: libFuzzer may exit from any point, and LeakSanitizer sees it as reachable.
    static Harness* harness = [] {
        eng::Log::SetStderrEnabled(false);  // A log line per input would slow the run tenfold.
        return new Harness();
    }();
    return *harness;
}

[[noreturn]] void Broken(const char* what, const srv::HttpReply& reply) {
    std::fprintf(stderr, "%s: status %d body %s\n", what, reply.status, reply.body.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    Harness& harness = TheHarness();
    uint8_t pick = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string_view path = kPaths[(pick & 0x7f) % std::size(kPaths)];
    std::string target = path.empty() ? std::string(rest) : std::string(path) + "?" + std::string(rest);
    srv::HttpMethod method = (pick & 0x80) != 0 ? srv::HttpMethod::Get : srv::HttpMethod::Post;

    srv::HttpReply reply = harness.router.Handle({method, target, {}});

    if (reply.status != 200 && reply.status != 401 && reply.status != 404 && reply.status != 405 &&
        reply.status != 503) {
        Broken("a status outside the protocol", reply);
    }
    if (reply.status == 200 && reply.contentType.starts_with("application/json")) {
        nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
        // The rich list is the one reply that is a JSON array; a refusal is always an object.
        bool richList = target.starts_with("/Brightlake_Rank_VOR");
        if (!body.is_object() && !(richList && body.is_array() && reply.refusalCode.empty())) {
            Broken("a JSON reply that is neither a record, a refusal nor the rich list", reply);
        }
        if (!reply.refusalCode.empty() && (reply.body.find("_id") != std::string::npos ||
                                           !body["code"].is_string() || !body["message"].is_string())) {
            Broken("a refusal the client could misread", reply);
        }
    }
    return 0;
}
