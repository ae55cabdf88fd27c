// Tests for HttpClient against real loopback listeners: replies and their statuses, the request as
// the server sees it, completions only from Poll (the frame loop's network phase), cancelling, a
// time-out from the setting, refused schemes, and the query-value encoding.
#include "engine/net/HttpClient.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "tests/engine/net/LocalHttpServer.h"

namespace eng {
namespace {

using test::CannedReply;
using test::LocalHttpServer;
using test::ReceivedRequest;
using ::testing::HasSubstr;

// Every test here drives the one client behind HttpClient::Get(), so transfers and settings left
// over from one test would reach the next without the reset in TearDown.
class HttpClientTest : public ::testing::Test {
protected:
    // Runs after the test body has returned, when the locals that the callbacks capture by
    // reference are already gone. The reset covers the settings too, so a time-out set by one test
    // does not carry over.
    void TearDown() override { ProcessReset::All(); }
    // Polls until the condition holds; the bound is real time because the network is real.
    static bool PollUntil(const std::function<bool()>& condition, double maxSec = 20) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSec);
        // The condition is tested before the first poll and again after each one, so a condition
        // that already holds returns true without polling.
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            HttpClient::Get().WaitForActivity(10);
            HttpClient::Get().Poll();
        }
        return true;
    }
};

// One canned status and the response expected for it. The error is compared as a whole string, so
// a success must leave it empty.
struct StatusCase {
    const char* name;
    int status;
    bool ok;
    const char* error;
};
const StatusCase kStatusCases[] = {
    {"OkIsSuccess", 200, true, ""},
    {"NoContentIsSuccess", 204, true, ""},
    {"ServerErrorIsAFailureNamingTheStatus", 503, false, "HTTP 503"},
    {"NotFoundIsAFailure", 404, false, "HTTP 404"},
};

// Takes WithParamInterface rather than TestWithParam, because HttpClientTest already derives from
// ::testing::Test and a second such base would be ambiguous.
class HttpClientStatus : public HttpClientTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(HttpClientStatus, DecidesSuccessByTheStatusAndKeepsTheBody) {
    const StatusCase& c = GetParam();
    LocalHttpServer server([&c](const ReceivedRequest&) {
        // A 204 reply has no body in HTTP, so that case sends an empty one and skips the body
        // check below.
        return CannedReply{.status = c.status, .body = c.status == 204 ? "" : "{\"x\":1}"};
    });
    std::optional<HttpResponse> got;
    // Copies the response out, since the reference is only known to be good during the callback.
    // The optional doubles as the sign that the completion ran.
    HttpClient::Get().Send({.url = server.Url("/a")}, [&got](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(PollUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->ok, c.ok);
    EXPECT_EQ(got->status, c.status);
    EXPECT_EQ(got->error, c.error);
    if (c.status != 204) {
        EXPECT_EQ(got->body, "{\"x\":1}");
    }
}
INSTANTIATE_TEST_SUITE_P(Statuses, HttpClientStatus, ::testing::ValuesIn(kStatusCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, AnEmptyPostCarriesNoBodyAndNoFormHeader) {
    LocalHttpServer server([](const ReceivedRequest&) { return CannedReply{.body = "ok"}; });
    bool done = false;
    HttpClient::Get().Send({.method = "POST", .url = server.Url("/f?a=1&b=%E4%B8%AD")},
                           [&done](const HttpResponse&) { done = true; });
    ASSERT_TRUE(PollUntil([&] { return done; }));
    std::vector<ReceivedRequest> seen = server.Requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // The target must arrive byte for byte: encoding it a second time would turn %E4 into %25E4.
    EXPECT_EQ(seen[0].target, "/f?a=1&b=%E4%B8%AD");
    EXPECT_EQ(seen[0].body, "");
    // libcurl by default labels a POST as application/x-www-form-urlencoded, so a count of 0 shows
    // that this header was held back.
    EXPECT_EQ(seen[0].headers.count("content-type"), 0u);
}

TEST_F(HttpClientTest, APostSendsItsHeadersAndBodyAsGiven) {
    LocalHttpServer server([](const ReceivedRequest&) { return CannedReply{}; });
    bool done = false;
    HttpClient::Get().Send({.method = "POST",
                            .url = server.Url("/v2/event/json"),
                            .headers = {{"Content-Type", "application/json"}, {"X-MCS-AppKey", "k"}},
                            .body = "{\"a\":\"中\"}"},
                           [&done](const HttpResponse&) { done = true; });
    ASSERT_TRUE(PollUntil([&] { return done; }));
    ReceivedRequest seen = server.Requests().at(0);
    // The test server's map is looked up by lower-case names, whatever case the request used.
    EXPECT_EQ(seen.headers["content-type"], "application/json");
    EXPECT_EQ(seen.headers["x-mcs-appkey"], "k");
    // Content-Length counts bytes, not characters: the body has 9 characters, but 中 takes three
    // bytes in UTF-8, which makes 11.
    EXPECT_EQ(seen.headers["content-length"], std::to_string(std::string("{\"a\":\"中\"}").size()));
    EXPECT_EQ(seen.body, "{\"a\":\"中\"}");
}

TEST_F(HttpClientTest, CompletionsRunOnlyFromTheFrameLoopsNetworkPhase) {
    LocalHttpServer server([](const ReceivedRequest&) { return CannedReply{.body = "x"}; });
    Headless app;
    int frameOfReply = -1;
    int frame = 0;
    HttpClient::Get().Send({.url = server.Url("/")}, [&](const HttpResponse& r) {
        EXPECT_TRUE(r.ok);
        frameOfReply = frame;
    });
    EXPECT_EQ(frameOfReply, -1) << "Send never completes inside the call";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Loops by hand because PollUntil calls Poll itself, which would hide whether StepFrames
    // delivers the completion.
    while (frameOfReply < 0 && std::chrono::steady_clock::now() < deadline) {
        HttpClient::Get().WaitForActivity(10);
        // Counted up before the step, so a reply delivered by the first frame records 1. One
        // delivered inside Send or the first wait would record 0 and fail the check below.
        ++frame;
        app.StepFrames(1);
    }
    EXPECT_GT(frameOfReply, 0);
    EXPECT_EQ(HttpClient::Get().InFlight(), 0);
}

TEST_F(HttpClientTest, ACancelledTransferNeverCompletes) {
    // The hold keeps both replies back long enough for Cancel to run while the first transfer is
    // still open.
    LocalHttpServer server([](const ReceivedRequest&) { return CannedReply{.body = "x", .holdSec = 0.2}; });
    bool cancelledRan = false;
    bool otherDone = false;
    uint64_t id =
        HttpClient::Get().Send({.url = server.Url("/1")}, [&](const HttpResponse&) { cancelledRan = true; });
    // Serves as the yardstick: it is sent later and held just as long, so its completion shows
    // that the cancelled one had a fair chance to run.
    HttpClient::Get().Send({.url = server.Url("/2")}, [&](const HttpResponse&) { otherDone = true; });
    HttpClient::Get().Cancel(id);
    ASSERT_TRUE(PollUntil([&] { return otherDone; }));
    EXPECT_FALSE(cancelledRan);
}

TEST_F(HttpClientTest, AServerThatNeverAnswersTimesOutAfterTheSetting) {
    // The times are staggered: the time-out is 0.3 s, the check allows 3, polling gives up at 4
    // and the server answers after 5. The late reply therefore cannot pass for the time-out.
    LocalHttpServer server([](const ReceivedRequest&) { return CannedReply{.body = "late", .holdSec = 5}; });
    Settings::Set("httpTimeoutSec", "0.3");
    std::optional<HttpResponse> got;
    auto start = std::chrono::steady_clock::now();
    HttpClient::Get().Send({.url = server.Url("/slow")}, [&got](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(PollUntil([&] { return got.has_value(); }, 4));
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(got->ok);
    EXPECT_THAT(got->error, HasSubstr("Timeout"));
    EXPECT_LT(took, 3.0);
}

TEST_F(HttpClientTest, TheDefaultTimeOutIsFifteenSeconds) {
    // Reads the setting with nothing set by this test, so it relies on the reset after the others.
    EXPECT_EQ(Settings::GetFloat("httpTimeoutSec"), 15.0f);
}

TEST_F(HttpClientTest, RefusesAnythingButHttpAndHttpsFromTheNextPoll) {
    std::vector<std::string> errors;
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://x", "no-scheme"}) {
        HttpClient::Get().Send({.url = url}, [&errors](const HttpResponse& r) {
            EXPECT_FALSE(r.ok);
            errors.push_back(r.error);
        });
    }
    EXPECT_TRUE(errors.empty()) << "never inside Send";
    // One Poll with no wait before it must deliver all four refusals, as no network activity is
    // involved.
    HttpClient::Get().Poll();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_THAT(errors[0], HasSubstr("not http:// or https://"));
}

TEST_F(HttpClientTest, AnUnreachableServerFailsWithCurlsReason) {
    std::optional<HttpResponse> got;
    // Nothing listens on the port, so the connection fails before any TLS handshake and no
    // certificate is needed. Status 0 means that no HTTP reply came.
    HttpClient::Get().Send(
        {.url = "https://127.0.0.1:" + std::to_string(LocalHttpServer::ClosedPort()) + "/"},
        [&got](const HttpResponse& r) { got = r; });
    ASSERT_TRUE(PollUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->ok);
    EXPECT_EQ(got->status, 0);
    EXPECT_THAT(got->error, HasSubstr("connect"));
}

TEST_F(HttpClientTest, ACompletionMayStartTheNextTransfer) {
    LocalHttpServer server([](const ReceivedRequest& r) { return CannedReply{.body = r.target}; });
    std::vector<std::string> bodies;
    HttpClient::Get().Send({.url = server.Url("/first")}, [&](const HttpResponse& r) {
        bodies.push_back(r.body);
        // Sends from inside a completion, so the client must cope with a new transfer while Poll
        // is delivering. The inner callback refers to the test's own list, not to the outer
        // callback's parameter, which is gone by then.
        HttpClient::Get().Send({.url = server.Url("/second")},
                               [&](const HttpResponse& r2) { bodies.push_back(r2.body); });
    });
    ASSERT_TRUE(PollUntil([&] { return bodies.size() == 2; }));
    EXPECT_THAT(bodies, ::testing::ElementsAre("/first", "/second"));
}

TEST_F(HttpClientTest, ACompletionThatThrowsDoesNotSwallowTheOthers) {
    LogCapture log;
    int ran = 0;
    // Refused schemes make both completions due in the same Poll without a server. The count rises
    // before the throw, so 2 means both ran, and an exception escaping Poll would fail the test.
    HttpClient::Get().Send({.url = "bad://1"}, [&ran](const HttpResponse&) {
        ++ran;
        throw std::runtime_error("boom");
    });
    HttpClient::Get().Send({.url = "bad://2"}, [&ran](const HttpResponse&) { ++ran; });
    HttpClient::Get().Poll();
    EXPECT_EQ(ran, 2);
    EXPECT_TRUE(log.Contains("boom"));
}

struct EncodeCase {
    const char* in;
    const char* out;
};
// The input is a single query value, not a whole URL, whose separators would be encoded too. A
// space becomes %20 rather than +, other text is encoded per UTF-8 byte, and % itself becomes %25,
// so encoding twice changes the result.
TEST(UrlEncode, KeepsOnlyTheUnreservedCharacters) {
    const EncodeCase cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b", "a%20b"},
        {"张 三", "%E5%BC%A0%20%E4%B8%89"},
        {"a+b&c=d?e/f#g%", "a%2Bb%26c%3Dd%3Fe%2Ff%23g%25"},
        {"dev:0a", "dev%3A0a"},
    };
    for (const EncodeCase& c : cases) {
        EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
    }
}

}  // namespace
}  // namespace eng
