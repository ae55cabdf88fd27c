// Tests for Router: dispatch by path, method and type; the CloudError replies for everything a
// request of the protocol can get wrong; the catch at its edge; the log line and the metrics.
#include "backend/http/Router.h"

#include <ostream>
#include <stdexcept>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace srv {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A small set of handlers, one for each way a request can end, is registered on a Router, and
// requests are passed straight to its Handle without a network. A table of requests checks the
// status and CloudError code of each reply. The remaining tests use the same handlers to check how
// the parameter name _id is kept out of a refusal's text, what is logged, and what the metrics
// count. Log output is captured during each request, both to inspect it and to keep expected
// errors apart from the test's own output.
constexpr const char* kPlayerId = "0123abcdef0123456789abcdef012345";

// GoogleTest builds a new fixture for each test, so a route added in one test and the counters
// raised there do not reach another.
class ARouterWithRoutes : public ::testing::Test {
protected:
    void SetUp() override {
        router_.AddTyped("Login_VOR", 1, [](const Call& call) {
            return JsonReply(nlohmann::json{{"_id", kPlayerId}, {"type", call.type}}.dump());
        });
        router_.AddTyped("Login_VOR", 4, [](const Call& call) {
            // Require turns a missing or bad value into a refusal, so the line after it runs only
            // with a number from 0 to 100. In the table, from=30 passes, while no value at all and
            // 1099511627776 both end as bad_parameter.
            int64_t from = Require(call.query.Int("from", 0, 100));
            return JsonReply(nlohmann::json{{"_id", kPlayerId}, {"from", from}}.dump());
        });
        // The return type has to be written out: a lambda whose body only throws would be deduced
        // to return void and would not fit a handler.
        router_.AddTyped("Login_VOR", 5,
                         [](const Call&) -> HttpReply { throw std::runtime_error("store is down"); });
        router_.AddTyped("Login_VOR", 6, [](const Call&) -> HttpReply {
            // A Refusal carries its own code through to the reply, unlike the runtime_error above,
            // which the client sees only as internal.
            throw Refusal(CloudErrorCode::Refused, "the ladder's conditions are not met");
        });
        // Added without a type, so the router does not look at the parameter: type=99 still gets
        // an answer.
        router_.Add("Brightlake_Get", [](const Call&) { return JsonReply(R"({"list":[]})"); });
        // A page answers to both GET and POST, while the functions above take POST only.
        router_.AddPage("/health", [] { return JsonReply(R"({"status":"ok"})"); });
    }

    HttpReply Send(HttpMethod method, const std::string& target) {
        return router_.Handle({method, target, {}});
    }

    Router router_;
};

// The code selects how much is checked: with nullptr only the status counts, with an empty text
// the body must be an object without a code, and otherwise the code has to match and a message
// must be present.
struct DispatchCase {
    const char* name;
    HttpMethod method;
    const char* target;
    int status;
    const char* code;  // The CloudError code; "" for an answer; nullptr for a non-200.
};
void PrintTo(const DispatchCase& c, std::ostream* out) {
    *out << c.name;
}
// clang-format off
const DispatchCase kDispatchCases[] = {
    {"ATypedRequest", HttpMethod::Post, "/Login_VOR?_id=&type=1", 200, ""},
    {"ATypedRequestWithItsParameter", HttpMethod::Post, "/Login_VOR?type=4&from=30", 200, ""},
    {"AnUntypedFunctionIgnoresType", HttpMethod::Post, "/Brightlake_Get?userid=x&type=99", 200, ""},
    {"AnUnknownFunction", HttpMethod::Post, "/Login_VOR_Nope?type=1", 200, "unknown_function"},
    {"NoFunctionAtAll", HttpMethod::Post, "/", 200, "unknown_function"},
    {"TypeZero", HttpMethod::Post, "/Login_VOR?type=0", 200, "unknown_type"},
    {"TypeFifteen", HttpMethod::Post, "/Login_VOR?type=15", 200, "unknown_type"},
    {"TypeNotANumber", HttpMethod::Post, "/Login_VOR?type=abc", 200, "bad_parameter"},
    {"TypeMissing", HttpMethod::Post, "/Login_VOR?_id=", 200, "bad_parameter"},
    {"TypeTwice", HttpMethod::Post, "/Login_VOR?type=1&type=1", 200, "bad_parameter"},
    {"ABrokenEscape", HttpMethod::Post, "/Login_VOR?type=1&name=%ZZ", 200, "bad_parameter"},
    {"AMissingParameter", HttpMethod::Post, "/Login_VOR?type=4", 200, "bad_parameter"},
    {"AParameterOutOfRange", HttpMethod::Post, "/Login_VOR?type=4&from=1099511627776", 200, "bad_parameter"},
    {"AHandlerThatThrows", HttpMethod::Post, "/Login_VOR?type=5", 200, "internal"},
    {"AHandlerThatRefuses", HttpMethod::Post, "/Login_VOR?type=6", 200, "refused"},
    {"AFunctionByGet", HttpMethod::Get, "/Login_VOR?type=1", 405, nullptr},
    {"AFunctionByPut", HttpMethod::Other, "/Login_VOR?type=1", 405, nullptr},
    {"APageByGet", HttpMethod::Get, "/health", 200, ""},
    {"APageByPost", HttpMethod::Post, "/health?ignored=1", 200, ""},
    {"APageByPut", HttpMethod::Other, "/health", 405, nullptr},
    {"AnUnknownPathByGet", HttpMethod::Get, "/favicon.ico", 404, nullptr},
};
// clang-format on

class RouterDispatch : public ARouterWithRoutes, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(RouterDispatch, AnswersWithTheExpectedStatusAndCode) {
    const DispatchCase& c = GetParam();
    eng::LogCapture quiet;
    HttpReply reply = Send(c.method, c.target);
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (c.code == nullptr) {
        // A 404 or 405 is settled by its status, so its body is not expected to be JSON.
        return;
    }
    nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
    ASSERT_TRUE(body.is_object()) << reply.body;
    if (std::string(c.code).empty()) {
        // The absence of a code is what marks an answer as a success, since refusals also come
        // with status 200.
        EXPECT_FALSE(body.contains("code")) << reply.body;
        return;
    }
    EXPECT_EQ(body.value("code", ""), c.code) << reply.body;
    EXPECT_TRUE(body["message"].is_string());
    // The client takes any reply holding "_id" for player data: a refusal must never hold it.
    EXPECT_THAT(reply.body, Not(HasSubstr("_id")));
}
INSTANTIATE_TEST_SUITE_P(Requests, RouterDispatch, ::testing::ValuesIn(kDispatchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ARouterWithRoutes, NamesTheBadParameterInTheRefusalWithoutTheTextUnderscoreId) {
    router_.AddTyped("Login_VOR", 7, [](const Call& call) {
        // The value itself is dropped; the call is here for the refusal that HexId gives for
        // anything but 32 lowercase hex digits.
        Require(call.query.HexId("_id"));
        return JsonReply("{}");
    });
    eng::LogCapture quiet;
    HttpReply reply = Send(HttpMethod::Post, "/Login_VOR?type=7&_id=nothex");
    // The two checks belong together. The raw body must not contain the text _id, yet the parsed
    // message must begin with it, which works only if the name is written with a JSON escape that
    // the parser turns back.
    EXPECT_THAT(reply.body, Not(HasSubstr("_id")));
    EXPECT_EQ(nlohmann::json::parse(reply.body)["message"], "_id: expected 32 lowercase hex digits");
}

TEST_F(ARouterWithRoutes, LogsOneLinePerRequestWithTheIdShortened) {
    eng::LogCapture capture;
    Send(HttpMethod::Post, std::string("/Login_VOR?type=1&_id=") + kPlayerId);
    ASSERT_EQ(capture.Lines().size(), 1u);
    const std::string& line = capture.Lines()[0];
    EXPECT_THAT(line, HasSubstr("Login_VOR type=1 status=200 code=ok"));
    // The space after the six characters matters: it shows that the id ends there, and the next
    // check confirms that not even a seventh character is logged.
    EXPECT_THAT(line, HasSubstr("player=0123ab "));
    EXPECT_THAT(line, Not(HasSubstr(std::string(kPlayerId).substr(0, 7))));
}

TEST_F(ARouterWithRoutes, LogsAThrowingHandlerOnceAndStillAnswers) {
    eng::LogCapture capture;
    HttpReply reply = Send(HttpMethod::Post, std::string("/Login_VOR?type=5&_id=") + kPlayerId);
    EXPECT_EQ(reply.status, 200);
    // The exception's text may appear once only, so the catch and the request line must not both
    // report it.
    EXPECT_EQ(capture.Count("store is down"), 1);
    EXPECT_EQ(capture.Count("[error]"), 1);
    EXPECT_THAT(reply.body, Not(HasSubstr("store is down")));  // Details stay in our log.
}

TEST_F(ARouterWithRoutes, KeepsAnUnknownPathOutOfTheLogLineAsSent) {
    eng::LogCapture capture;
    // The quote and the backslash could break up a log line if copied into it. The name is
    // unknown, so the line says other, and type shows as a dash although the request sent 1.
    Send(HttpMethod::Post, "/evil\"\\name?type=1");
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_THAT(capture.Lines()[0], HasSubstr("other type=- status=200 code=unknown_function"));
    EXPECT_THAT(capture.Lines()[0], Not(HasSubstr("evil")));
}

TEST_F(ARouterWithRoutes, CountsRequestsPerFunctionAndOutcome) {
    eng::LogCapture quiet;
    Send(HttpMethod::Post, "/Login_VOR?type=1");
    Send(HttpMethod::Post, "/Login_VOR?type=1");
    Send(HttpMethod::Post, "/Login_VOR?type=0");
    Send(HttpMethod::Post, "/Nope");
    // Stands for a request turned away before it reached Handle. It is counted under a label of
    // its own, and status 414 makes it a client error.
    router_.RecordRejected(414, "request line too long", 0.0);
    Metrics& metrics = router_.GetMetrics();
    EXPECT_EQ(metrics.Count("Login_VOR", Outcome::Ok), 2u);
    // Type 0 is unknown but its function is not, so the refusal counts for Login_VOR. The name
    // Nope goes to the shared label instead, so clients cannot create new metric names.
    EXPECT_EQ(metrics.Count("Login_VOR", Outcome::Refused), 1u);
    EXPECT_EQ(metrics.Count(Metrics::kOther, Outcome::Refused), 1u);
    EXPECT_EQ(metrics.Count(Metrics::kRejected, Outcome::ClientError), 1u);
    std::string text = metrics.RenderText();
    // The newline at the end pins the whole value: without it, 20 would match as well as 2.
    EXPECT_THAT(text, HasSubstr("brightlake_requests_total{function=\"Login_VOR\",outcome=\"ok\"} 2\n"));
    // Histogram buckets are cumulative, so the last one holds each timed request of the function:
    // two answered and one refused make 3, the same as the count below.
    EXPECT_THAT(
        text,
        HasSubstr("brightlake_request_duration_seconds_bucket{function=\"Login_VOR\",le=\"+Inf\"} 3\n"));
    EXPECT_THAT(text, HasSubstr("brightlake_request_duration_seconds_count{function=\"Login_VOR\"} 3\n"));
}

}  // namespace
}  // namespace srv
