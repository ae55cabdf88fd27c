// Tests for the real outside services against local HTTPS fakes: WeChat's code exchange (every
// answer WeChat gives, a slow answer, none at all, no listener, an untrusted certificate) and the
// identity provider (the signed request, its answers, its faults). Time-outs are short so the
// silent cases end quickly.
#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/routes/HttpsIdentity.h"
#include "backend/routes/Services.h"
#include "backend/routes/WeChatOAuth.h"
#include "engine/core/Log.h"
#include "tests/backend/support/FakeHttpsService.h"
#include "tests/support/TempDir.h"

namespace srv::test {
namespace {

using eng::test::TempDir;
using eng::test::WriteFileText;

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the WeChat code exchange and the identity client over real HTTPS against a fake whose
// answer each test picks. Fixture owns the fake, its TLS files and a secret file, and both clients
// are opened from these. Tests then look in three places: the returned result, the requests the
// fake received and the captured log. A LogCapture has to exist before the call whose lines it
// checks. One FaultCase type drives the fault tables of both services. The closing payout test
// uses a local gateway and no fake.
constexpr const char* kSecret = "s3cr3t-app-secret-0123456789abcdef";
constexpr const char* kOpenId = "oAbCdEfGhIjKlMnOpQrStUvWxYz0";
// The delays in the tests are multiples of this: a quarter, 0.1 s, must still be accepted, and
// four times, 1.6 s, must be given up on.
constexpr double kTimeoutSec = 0.4;

// The directory is declared before the fake so that it outlives it, as the fake's TLS files lie
// inside.
struct Fixture {
    TempDir dir;
    std::unique_ptr<FakeHttpsService> fake;

    explicit Fixture(FakeHttpsService::Handler handler) {
        eng::Result<std::unique_ptr<FakeHttpsService>> started =
            FakeHttpsService::Start(dir.File("fake-tls"), std::move(handler));
        EXPECT_TRUE(started.has_value()) << started.error().message;
        fake = std::move(*started);
        // The newline is part of the file but must not be part of the secret: the request target
        // compared below has none after it.
        WriteFileText(dir.File("secret"), std::string(kSecret) + "\n");
    }

    // An empty baseUrl means the fake. Another value redirects the exchange but still trusts the
    // fake's CA.
    std::unique_ptr<WeChatOAuthExchange> Exchange(std::string baseUrl = "") {
        eng::Result<std::unique_ptr<WeChatOAuthExchange>> opened =
            WeChatOAuthExchange::Open({.baseUrl = baseUrl.empty() ? fake->BaseUrl() : baseUrl,
                                       .appId = "wx0123456789abcdef",
                                       .secretFile = dir.File("secret"),
                                       .outbound = {.caFile = fake->CaFile(), .timeoutSec = kTimeoutSec}});
        EXPECT_TRUE(opened.has_value()) << opened.error().message;
        // ASSERT_ macros cannot be used in a function that returns a value, so a failure is
        // recorded with EXPECT_ and a null pointer is returned.
        return opened ? std::move(*opened) : nullptr;
    }
};

// The fake answers with the full set of fields, tokens and unionid included, to show that the
// account is taken from openid.
TEST(TheWeChatExchange, SendsTheDocumentedRequestAndAnswersTheOpenId) {
    Fixture fixture([](const FakeRequest&) {
        return FakeAnswer{.body = nlohmann::json{{"access_token", "ACCESS"},
                                                 {"expires_in", 7200},
                                                 {"refresh_token", "REFRESH"},
                                                 {"openid", kOpenId},
                                                 {"scope", "snsapi_userinfo"},
                                                 {"unionid", "o6_bmasdasdsad6_2sgVt7hMZOPfL"}}
                                      .dump()};
    });
    // Created before the exchange is opened, so lines logged while reading the secret are covered
    // too.
    eng::LogCapture log;
    // The code holds '+', '/' and '=', which have meanings of their own in a query; an unescaped
    // '+' could be read as a space. They must arrive as %2B, %2F and %3D.
    eng::Result<std::string> account = fixture.Exchange()->Exchange("081a+b/c=");
    ASSERT_TRUE(account.has_value()) << account.error().message;
    EXPECT_EQ(*account, kOpenId);
    // Must stop the test when the count is wrong, since the next line indexes the list.
    ASSERT_EQ(fixture.fake->Requests().size(), 1U);
    const FakeRequest request = fixture.fake->Requests()[0];
    EXPECT_EQ(request.method, "GET");
    // Comparing the whole target fixes the order of the parameters as well as their values.
    EXPECT_EQ(request.target, std::string("/sns/oauth2/access_token?appid=wx0123456789abcdef&secret=") +
                                  kSecret + "&code=081a%2Bb%2Fc%3D&grant_type=authorization_code");
    // The secret travels in the URL, so a log line that quoted the request's URL would give it
    // away.
    for (const std::string& line : log.Lines()) {
        EXPECT_THAT(line, Not(HasSubstr(kSecret)));
    }
}

// One fault and the texts it must leave behind, both matched as substrings. In the WeChat table,
// faults of the code itself (40029, 40163) show their number in the message, while settings, rate
// and network faults say "unavailable" there and leave the detail to the log.
struct FaultCase {
    const char* name;
    FakeAnswer answer;
    const char* playerSees;  // In the failure's message.
    const char* logSays;     // In a log line.
};
// Without this GoogleTest would print a failing parameter as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}
// clang-format off
const FaultCase kFaultCases[] = {
    {"ABadCode", {.body = R"({"errcode":40029,"errmsg":"invalid code, rid: 1"})"}, "errcode 40029", "errcode 40029, errmsg invalid code"},
    {"AUsedCode", {.body = R"({"errcode":40163,"errmsg":"code been used"})"}, "errcode 40163", "code been used"},
    {"AWrongSecret", {.body = R"({"errcode":40125,"errmsg":"invalid appsecret"})"}, "unavailable", "check wechatAppId"},
    {"AWrongAppId", {.body = R"({"errcode":40013,"errmsg":"invalid appid"})"}, "unavailable", "errcode 40013"},
    {"WeChatBusy", {.body = R"({"errcode":-1,"errmsg":"system error"})"}, "unavailable", "errcode -1"},
    {"TheRateLimit", {.body = R"({"errcode":45011,"errmsg":"api minute-quota reach limit"})"}, "unavailable", "errcode 45011"},
    {"AServerError", {.status = 502, .body = "<html>bad gateway</html>"}, "unavailable", "answered HTTP 502"},
    {"AReplyThatIsNotJson", {.body = "<html>hello</html>"}, "unavailable", "not a JSON object"},
    {"AReplyWithoutOpenId", {.body = R"({"access_token":"A","expires_in":7200})"}, "unavailable", "no usable openid"},
    {"AnOpenIdThatIsNoOpenId", {.body = R"({"openid":"dev:0123"})"}, "unavailable", "no usable openid"},
    {"ASlowAnswer", {.body = R"({"openid":"late"})", .delaySec = kTimeoutSec * 4}, "unavailable", "no answer within"},
    {"NoAnswerAtAll", {.silent = true}, "unavailable", "no answer within"},
};
// clang-format on

class TheWeChatExchangeFacing : public ::testing::TestWithParam<FaultCase> {};

TEST_P(TheWeChatExchangeFacing, RefusesTheLoginWithTheReasonInTheLogAndNoSecret) {
    // GetParam is static, so the handler needs no capture to reach the row.
    Fixture fixture([](const FakeRequest&) { return GetParam().answer; });
    eng::LogCapture log;
    // Started once the fake is up, so the measured time covers opening the exchange and the call,
    // but not the fake's own start.
    auto started = std::chrono::steady_clock::now();
    eng::Result<std::string> account = fixture.Exchange()->Exchange("0123456789abcdef");
    double tookSec = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // The streamed *account is evaluated only when the assertion fails, which is when a value
    // exists.
    ASSERT_FALSE(account.has_value()) << *account;
    EXPECT_THAT(account.error().message, HasSubstr(GetParam().playerSees));
    EXPECT_TRUE(log.Contains(GetParam().logSays)) << ::testing::PrintToString(log.Lines());
    for (const std::string& line : log.Lines()) {
        EXPECT_THAT(line, Not(HasSubstr(kSecret)));
    }
    EXPECT_THAT(account.error().message, Not(HasSubstr(kSecret)));
    EXPECT_LT(tookSec, kTimeoutSec + 2.0);  // Bounded by the time-out, not by the fake.
}
INSTANTIATE_TEST_SUITE_P(Faults, TheWeChatExchangeFacing, ::testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of ASlowAnswer: a delay alone must not refuse a login.
TEST(TheWeChatExchange, TakesAnAnswerThatIsSlowButWithinItsTimeOut) {
    Fixture fixture([](const FakeRequest&) {
        return FakeAnswer{.body = nlohmann::json{{"openid", kOpenId}}.dump(), .delaySec = kTimeoutSec / 4};
    });
    eng::Result<std::string> account = fixture.Exchange()->Exchange("code");
    ASSERT_TRUE(account.has_value()) << account.error().message;
    EXPECT_EQ(*account, kOpenId);
}

// Covers two failures that come before any HTTP request is sent: a refused connection and a failed
// TLS handshake.
TEST(TheWeChatExchange, RefusesWhenNothingListensOrTheCertificateIsNotTrusted) {
    Fixture fixture([](const FakeRequest&) { return FakeAnswer{.body = R"({"openid":"x"})"}; });
    eng::LogCapture log;
    // Port 1 on loopback: nothing listens there.
    EXPECT_FALSE(fixture.Exchange("https://127.0.0.1:1")->Exchange("code").has_value());
    // The log must name the host and port that were tried, so that a wrong base URL can be
    // recognised from it.
    EXPECT_TRUE(log.Contains("127.0.0.1:1")) << ::testing::PrintToString(log.Lines());

    // Leaves out caFile, so the fake's own CA is not among the trusted ones and its certificate is
    // rejected.
    eng::Result<std::unique_ptr<WeChatOAuthExchange>> systemCas =
        WeChatOAuthExchange::Open({.baseUrl = fixture.fake->BaseUrl(),
                                   .appId = "wx1",
                                   .secretFile = fixture.dir.File("secret"),
                                   .outbound = {.timeoutSec = kTimeoutSec}});
    // Opening succeeds because the certificate is first seen on connecting; the refusal comes from
    // Exchange.
    ASSERT_TRUE(systemCas.has_value());
    EXPECT_FALSE((*systemCas)->Exchange("code").has_value());
    EXPECT_TRUE(fixture.fake->Requests().empty());  // The code never reached an untrusted peer.
}

// Settings are checked when the exchange is opened, so a bad one shows up before the first login.
TEST(TheWeChatExchange, WillNotOpenWithoutItsSettings) {
    TempDir dir;
    // A lone newline makes a file that can be read but whose first line is empty, which is a
    // different error from the missing file.
    WriteFileText(dir.File("empty"), "\n");
    struct Case {
        WeChatOAuthDef def;
        const char* error;
    };
    // The first two rows also point at the empty secret file, yet must name the URL or the app id.
    // The later rows leave baseUrl at its default, so their errors come from the secret file
    // setting.
    const Case cases[] = {
        {{.baseUrl = "http://api.weixin.qq.com", .appId = "wx1", .secretFile = dir.File("empty")},
         "wechatBaseUrl"},
        {{.appId = "", .secretFile = dir.File("empty")}, "wechatAppId: not set"},
        {{.appId = "wx1", .secretFile = ""}, "wechatSecretFile: not set"},
        {{.appId = "wx1", .secretFile = dir.File("missing")}, "cannot read"},
        {{.appId = "wx1", .secretFile = dir.File("empty")}, "first line is empty"},
    };
    for (const Case& c : cases) {
        eng::Result<std::unique_ptr<WeChatOAuthExchange>> opened = WeChatOAuthExchange::Open(c.def);
        ASSERT_FALSE(opened.has_value()) << c.error;
        EXPECT_THAT(opened.error().message, HasSubstr(c.error));
    }
}

// ---- the identity provider ----

constexpr const char* kName = "张三";
// A number with a valid check character: by GB 11643 its weighted digit sum is 167, which leaves 2
// when divided by 11, and 2 stands for 'X'.
constexpr const char* kNumber = "11010519491231002X";

// Uses the same secret file as the WeChat exchange, but takes a full URL with its path, because
// the path is part of what gets signed. Returns null after recording a failure if opening fails.
std::unique_ptr<HttpsIdentityService> OpenIdentity(Fixture& fixture) {
    eng::Result<std::unique_ptr<HttpsIdentityService>> opened = HttpsIdentityService::Open(
        {.url = fixture.fake->BaseUrl() + "/v1/identity/check",
         .appId = "brightlake",
         .secretFile = fixture.dir.File("secret"),
         .outbound = {.caFile = fixture.fake->CaFile(), .timeoutSec = kTimeoutSec}});
    EXPECT_TRUE(opened.has_value()) << opened.error().message;
    return opened ? std::move(*opened) : nullptr;
}

// Runs both answers, since "no match" has to come back as a successful result holding false and
// not as an error.
TEST(TheIdentityProvider, GetsASignedRequestAndItsAnswerDecides) {
    for (bool match : {true, false}) {
        Fixture fixture([match](const FakeRequest&) {
            return FakeAnswer{.body = nlohmann::json{{"match", match}}.dump()};
        });
        eng::LogCapture log;
        // The route keeps the check character in lower case; the provider gets GB 11643's 'X'.
        eng::Result<bool> verified = OpenIdentity(fixture)->Verify(kName, "11010519491231002x");
        ASSERT_TRUE(verified.has_value()) << verified.error().message;
        EXPECT_EQ(*verified, match);

        ASSERT_EQ(fixture.fake->Requests().size(), 1U);
        const FakeRequest request = fixture.fake->Requests()[0];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/v1/identity/check");
        nlohmann::json body = nlohmann::json::parse(request.body);
        EXPECT_EQ(body["name"], kName);
        EXPECT_EQ(body["idNumber"], kNumber);
        EXPECT_EQ(request.Header("x-brightlake-app"), "brightlake");
        // Recomputes the signature from what arrived, as the provider would. It uses the raw body,
        // because JSON that is parsed and written again may differ in its bytes and so in its
        // signature.
        EXPECT_EQ(request.Header("x-brightlake-signature"),
                  IdentitySignature(kSecret, "/v1/identity/check", request.Header("x-brightlake-timestamp"),
                                    request.Header("x-brightlake-nonce"), request.body));
        EXPECT_EQ(request.Header("x-brightlake-nonce").size(), 32U);
        for (const std::string& line : log.Lines()) {
            EXPECT_THAT(line, Not(HasSubstr(kNumber)));
            EXPECT_THAT(line, Not(HasSubstr(kSecret)));
        }
    }
}

// Both calls send the same name and number through one object, so the nonce has to be made for
// each call and not once at opening.
TEST(TheIdentityProvider, SignsEachRequestWithAFreshNonce) {
    Fixture fixture([](const FakeRequest&) { return FakeAnswer{.body = R"({"match":true})"}; });
    std::unique_ptr<HttpsIdentityService> identity = OpenIdentity(fixture);
    ASSERT_TRUE(identity->Verify(kName, kNumber).has_value());
    ASSERT_TRUE(identity->Verify(kName, kNumber).has_value());
    ASSERT_EQ(fixture.fake->Requests().size(), 2U);
    EXPECT_NE(fixture.fake->Requests()[0].Header("x-brightlake-nonce"),
              fixture.fake->Requests()[1].Header("x-brightlake-nonce"));
}

// clang-format off
const FaultCase kIdentityFaults[] = {
    {"AServerError", {.status = 500, .body = std::string(R"({"error":"")") + kNumber + "\"}"}, "HTTP 500", "answered HTTP 500"},
    {"AnAnswerWithoutMatch", {.body = std::string(R"({"number":")") + kNumber + "\"}"}, "boolean", "boolean"},
    {"AMatchThatIsNoBoolean", {.body = R"({"match":"yes"})"}, "boolean", "boolean"},
    {"NoAnswerAtAll", {.silent = true}, "no answer within", "no answer within"},
};
// clang-format on

class TheIdentityProviderFacing : public ::testing::TestWithParam<FaultCase> {};

// Two of the answers echo the ID number in their body, so quoting the provider's reply in the
// error or the log would fail here.
TEST_P(TheIdentityProviderFacing, FailsTheCheckWithoutLoggingTheNumber) {
    Fixture fixture([](const FakeRequest&) { return GetParam().answer; });
    eng::LogCapture log;
    eng::Result<bool> verified = OpenIdentity(fixture)->Verify(kName, kNumber);
    ASSERT_FALSE(verified.has_value());
    EXPECT_THAT(verified.error().message, HasSubstr(GetParam().playerSees));
    // The error message is checked apart from the log, as it is handed back to the caller.
    EXPECT_THAT(verified.error().message, Not(HasSubstr(kNumber)));
    EXPECT_TRUE(log.Contains(GetParam().logSays)) << ::testing::PrintToString(log.Lines());
    for (const std::string& line : log.Lines()) {
        EXPECT_THAT(line, Not(HasSubstr(kNumber)));
        EXPECT_THAT(line, Not(HasSubstr(kName)));
    }
}
INSTANTIATE_TEST_SUITE_P(Faults, TheIdentityProviderFacing, ::testing::ValuesIn(kIdentityFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// A payout line names the payout by its outbox id, never the player's id (their only
// credential) nor their WeChat account.
TEST(TheLocalPayoutStandIn, LogsThePayoutByItsIdAndNeverThePlayer) {
    const std::string payee = "dev:0123456789abcdef0123456789abcdef";
    LocalPayoutGateway gateway;
    eng::LogCapture log;
    // The payout's id, 7, is the key for PaidFen below; the amount is in fen, so 30 is 0.30 yuan.
    EXPECT_EQ(gateway.Pay({.id = 7, .payee = payee, .amountFen = 30}).answer, PayoutAnswer::Paid);
    EXPECT_EQ(gateway.PaidFen(7), 30);
    // Makes sure that a line was logged at all; with an empty log the loop below would pass
    // without checking anything.
    ASSERT_TRUE(log.Contains("payout 7"));
    for (const std::string& line : log.Lines()) {
        // Searches for the part after "dev:", so a line that dropped the prefix is caught too.
        EXPECT_THAT(line, Not(HasSubstr("0123456789abcdef0123456789abcdef")));
    }
}

}  // namespace
}  // namespace srv::test
