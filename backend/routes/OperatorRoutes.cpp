// OperatorRoutes: the payout list and marks behind the operator token.
#include "backend/routes/OperatorRoutes.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/ServerLog.h"
#include "backend/http/Query.h"
#include "backend/routes/Payouts.h"

namespace srv {
namespace {

// Errors and results alike go out as JSON, with the status set over the one JsonReply chose.
HttpReply Answer(int status, const nlohmann::json& body) {
    HttpReply reply = JsonReply(body.dump());
    reply.status = status;
    return reply;
}

// Shared by the list and the marks, so both show a payout alike. The player appears only as a
// short id.
nlohmann::json PayoutJson(const PayoutRow& row) {
    return {{"id", row.id},
            {"player", ShortId(row.playerId)},
            {"withdrawal", row.withdrawalKey},
            {"amountFen", row.amount},
            {"state", row.state},
            {"attempts", row.attempts},
            {"createdMs", row.createdMs},
            {"note", row.note}};
}

}  // namespace

// The handlers keep references to store and clock, so both must outlive the router.
void AddOperatorRoutes(Router& router, Store& store, const Clock& clock) {
    // Wraps a handler with the checks common to these routes: first the method (405), then the
    // query (400). A GET on a mark path therefore changes nothing. The inner lambda copies method
    // and handler because it lives on in the router after guard has returned.
    auto guard = [](HttpMethod method, auto handler) {
        return [method, handler](const HttpRequest& request, std::string_view queryText) -> HttpReply {
            if (request.method != method) {
                return Answer(405, {{"error", method == HttpMethod::Get ? "expected GET" : "expected POST"}});
            }
            eng::Result<Query> query = Query::Parse(queryText);
            if (!query) {
                return Answer(400, {{"error", query.error().message}});
            }
            return handler(*query);
        };
    };
    router.AddOperator("/operator/payouts", guard(HttpMethod::Get, [&store](const Query& query) {
                           eng::Result<std::string> state =
                               query.Has("state") ? query.Text("state", 16) : eng::Result<std::string>("");
                           if (!state) {
                               return Answer(400, {{"error", state.error().message}});
                           }
                           eng::Result<std::vector<PayoutRow>> rows = store.Payouts(*state, 1000);
                           if (!rows) {
                               return Answer(500, {{"error", rows.error().message}});
                           }
                           // Made an array explicitly, so that a list without payouts goes out as
                           // [] and not as null.
                           nlohmann::json list = nlohmann::json::array();
                           for (const PayoutRow& row : *rows) {
                               list.push_back(PayoutJson(row));
                           }
                           return Answer(200, {{"payouts", list}});
                       }));
    // Registers both marks with one body. Each handler holds its own copy of paid; a reference
    // would dangle once the loop has moved on.
    for (bool paid : {true, false}) {
        router.AddOperator(paid ? "/operator/payouts/mark-paid" : "/operator/payouts/mark-failed",
                           guard(HttpMethod::Post, [&store, &clock, paid](const Query& query) {
                               eng::Result<int64_t> id = query.Int("id", 1, INT64_MAX);
                               if (!id) {
                                   return Answer(400, {{"error", id.error().message}});
                               }
                               // MarkPayout settles only a pending payout. A second mark of the
                               // same id gets a failure, answered here with 409, and refunds
                               // nothing twice.
                               eng::Result<PayoutRow> marked = MarkPayout(store, *id, paid, clock.NowMs());
                               if (!marked) {
                                   return Answer(409, {{"error", marked.error().message}});
                               }
                               LogInfo("operator", "payout {} marked {}", *id, paid ? "paid" : "failed");
                               return Answer(200, {{"payout", PayoutJson(*marked)}});
                           }));
    }
}

}  // namespace srv
