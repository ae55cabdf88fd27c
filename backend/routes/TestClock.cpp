// The test clock's control: a callback endpoint (no page token) that checks its caller's address.
#include "backend/routes/TestClock.h"

#include <fmt/format.h>

#include "backend/ServerLog.h"
#include "backend/http/Query.h"

namespace srv {
namespace {

// Lets a loopback caller read the rules' clock or move it forward over HTTP. The handler checks
// the address, then the method, then the value before it touches the clock, so a refusal leaves
// the time as it was. Reads and moves end in the same reply. The clock is captured by reference,
// so it must outlive the router's use of the handler.
bool Loopback(std::string_view address) {
    return address == "::1" || address.starts_with("127.") || address.starts_with("::ffff:127.");
}

HttpReply Status(int status, std::string_view message) {
    HttpReply reply = JsonReply(fmt::format(R"({{"error":"{}"}})", message));
    reply.status = status;
    return reply;
}

}  // namespace

void AddTestClockRoute(Router& router, FixedClock& clock) {
    router.AddCallback("/test/clock", [&clock](const HttpRequest& request, std::string_view queryText) {
        if (!Loopback(request.clientAddress)) {
            LogWarn("rules", "a test clock move from {} refused: loopback only", request.clientAddress);
            return Status(403, "loopback only");
        }
        if (!queryText.empty() && request.method != HttpMethod::Post) {
            return Status(405, "a move is a POST");
        }
        if (!queryText.empty()) {
            eng::Result<Query> query = Query::Parse(queryText);
            // A query that does not parse passes its error on into ms, so the one check below
            // answers 400 for a bad query and a bad value alike.
            eng::Result<int64_t> ms =
                query ? query->Int("ms", 0, 4'000'000'000'000'000) : eng::Result<int64_t>(query.error());
            if (!ms) {
                return Status(400, "expected ms, Unix milliseconds");
            }
            const int64_t was = clock.NowMs();
            // An equal time passes, so sending the same move twice succeeds both times.
            if (*ms < was) {
                return Status(409, fmt::format("the clock stands at {} ms and never runs back", was));
            }
            clock.Set(*ms);
            LogInfo("rules", "the test clock moves {} ms to {} ms", *ms - was, *ms);
        }
        return JsonReply(fmt::format(R"({{"nowMs":{}}})", clock.NowMs()));
    });
}

}  // namespace srv
