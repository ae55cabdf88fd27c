// Tests for the release configuration: what it needs (a certificate of its own, the real WeChat
// exchange and identity provider, a payout provider, no test clock or seed), each refusal naming
// its setting, and a release server that starts and logs players in through a local fake of
// WeChat's and the identity provider's HTTPS services.
#include <iostream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/ServerSettings.h"
#include "backend/http/LocalCertificates.h"
#include "tests/backend/support/FakeHttpsService.h"
#include "tests/backend/support/HttpsClient.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/support/TempDir.h"

namespace srv::test {
namespace {

using eng::test::TempDir;
using eng::test::WriteFileText;

using ::testing::HasSubstr;
using ::testing::Not;
using json = nlohmann::json;

// The tests take a full set of release settings, spoil one of them at a time, and check that
// ResolveSettings refuses with a message naming it. CompleteRelease gives the settings as a map,
// Args turns the map into a command line, and Resolve runs it in-process. The last two tests run
// the real server instead: one logs a player in and checks an identity against a fake HTTPS
// service, the other leaves out a secret file and expects the process to exit. The two secrets
// here are written to files, and the first of those tests then searches the server's log for them.
constexpr const char* kWeChatSecret = "wechat-secret-5f1d0c9a";
constexpr const char* kIdentitySecret = "identity-secret-77e2b4";

// Everything a release configuration needs, as a map so a case can drop or change one setting.
std::map<std::string, std::string> CompleteRelease(const std::string& dir) {
    // The paths are only put together here and no file is created. The server tests write their
    // secrets under the same names, wechat and identity, in the folder they pass as dir, so a
    // renamed path must change in both places.
    return {{"--tls-cert-file", dir + "/cert.pem"},
            {"--tls-key-file", dir + "/key.pem"},
            {"--wechat-exchange", "oauth"},
            {"--wechat-app-id", "wx0123456789abcdef"},
            {"--wechat-secret-file", dir + "/wechat"},
            {"--identity-service", "https"},
            {"--identity-url", "https://id.example/v1"},
            {"--identity-app-id", "brightlake"},
            {"--identity-secret-file", dir + "/identity"},
            {"--payout-provider", "manual"}};
}

// An option and its value become two separate arguments, in the map's key order, after the
// --release switch.
std::vector<std::string> Args(const std::map<std::string, std::string>& settings) {
    std::vector<std::string> args = {"--release"};
    for (const auto& [option, value] : settings) {
        args.insert(args.end(), {option, value});
    }
    return args;
}

eng::Result<ServerSettings> Resolve(const std::vector<std::string>& args) {
    // This lookup answers nullptr for every name, so nothing on the machine running the tests can
    // fill in a setting that a case dropped.
    return ResolveSettings(ParseCommandLine(args).value(),
                           [](const char*) -> const char* { return nullptr; });
}

// The option need not be part of the complete set: the test clock and seed rows add one. The error
// is matched as a part of the message, not the whole of it.
struct ReleaseCase {
    const char* name;
    const char* option;  // Dropped, or set to value.
    const char* value;   // nullptr: dropped.
    const char* error;   // The setting the refusal names.
};
// GoogleTest finds this through the argument's namespace and prints the case name in its output
// instead of the struct's raw bytes, so it has to stay in the same namespace as the struct.
void PrintTo(const ReleaseCase& c, std::ostream* out) {
    *out << c.name;
}
// clang-format off
const ReleaseCase kReleaseCases[] = {
    {"NoCertificateOfItsOwn", "--tls-cert-file", nullptr, "tlsCertFile and tlsKeyFile: not set"},
    {"TheWeChatStandIn", "--wechat-exchange", "local", "wechatExchange: 'local'"},
    {"NoWeChatAppId", "--wechat-app-id", nullptr, "wechatAppId is not set"},
    {"NoWeChatSecretFile", "--wechat-secret-file", nullptr, "wechatSecretFile is not set"},
    {"TheIdentityStandIn", "--identity-service", "local", "identityService: 'local'"},
    {"NoIdentityUrl", "--identity-url", nullptr, "identityUrl is not set"},
    {"NoIdentityAppId", "--identity-app-id", nullptr, "identityAppId is not set"},
    {"NoIdentitySecretFile", "--identity-secret-file", nullptr, "identitySecretFile is not set"},
    {"ThePayoutStandIn", "--payout-provider", "local", "payoutProvider: 'local'"},
    {"AnUnknownPayoutProvider", "--payout-provider", "bank", "payoutProvider: expected local, manual or https"},
    {"AnHttpsPayoutProviderWithoutItsAddress", "--payout-provider", "https", "payoutUrl is not set"},
    {"ATestClock", "--test-clock-ms", "5", "testClockMs: for tests only"},
    {"ATestSeed", "--test-random-seed", "5", "testRandomSeed: for tests only"},
};
// clang-format on

class AReleaseConfigurationWith : public ::testing::TestWithParam<ReleaseCase> {};

TEST_P(AReleaseConfigurationWith, IsRefusedNamingTheSetting) {
    std::map<std::string, std::string> settings = CompleteRelease("/etc/brightlake");
    // The untouched settings must resolve first, otherwise the refusal below could have a cause
    // other than the changed setting.
    ASSERT_TRUE(Resolve(Args(settings)).has_value()) << Resolve(Args(settings)).error().message;
    if (GetParam().value == nullptr) {
        settings.erase(GetParam().option);
        // The row expects the message for a pair that is wholly absent, so the key goes together
        // with the certificate. A key left behind would be a different case, a pair that is half
        // set.
        if (std::string(GetParam().option) == "--tls-cert-file") {
            settings.erase("--tls-key-file");
        }
    } else {
        // Replaces or adds: --payout-provider goes from manual to bank, while --test-clock-ms is
        // not in the map yet and comes in as 5.
        settings[GetParam().option] = GetParam().value;
    }
    eng::Result<ServerSettings> resolved = Resolve(Args(settings));
    ASSERT_FALSE(resolved.has_value());
    EXPECT_THAT(resolved.error().message, HasSubstr(GetParam().error));
}
// The last argument names each test after its row. GoogleTest needs these names to be unique and
// free of spaces and punctuation, which is why the rows are named as they are.
INSTANTIATE_TEST_SUITE_P(Missing, AReleaseConfigurationWith, ::testing::ValuesIn(kReleaseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AReleaseConfigurationWithNothingSet, ListsEverythingItMisses) {
    // Five settings are looked for in one message, so problems have to be collected and reported
    // together, not one per attempt to start.
    eng::Result<ServerSettings> resolved = Resolve({"--release", "--test-clock-ms", "5"});
    ASSERT_FALSE(resolved.has_value());
    for (const char* setting :
         {"tlsCertFile", "wechatExchange", "identityService", "payoutProvider", "testClockMs"}) {
        EXPECT_THAT(resolved.error().message, HasSubstr(setting));
    }
}

// One fake for both services: WeChat's exchange maps codes to openids (two codes of one user give
// one openid), the identity provider matches one name and number.
FakeAnswer Outside(const FakeRequest& request) {
    if (request.target.starts_with("/sns/oauth2/access_token?")) {
        // The ampersands on both sides make bad the whole value of the parameter, so a code that
        // merely begins with it does not match.
        if (request.target.find("&code=bad&") != std::string::npos) {
            return {.body = R"({"errcode":40029,"errmsg":"invalid code"})"};
        }
        return {.body = json{
                    {"openid", "oUserOneOpenId0000000000000"},
                    {"access_token", "T"},
                    {"expires_in",
                     7200}}.dump()};
    }
    if (request.target == "/identity/check") {
        json body = json::parse(request.body, nullptr, false);
        // Only the number decides the match; the name in the request is not looked at.
        return {.body = json{{"match", body.value("idNumber", "") == "11010519491231002X"}}.dump()};
    }
    // A call to a wrong path gets a 404 and so cannot pass for an answer from either service.
    return {.status = 404, .body = "{}"};
}

// The order of setup matters: the fake has to run first, because its address and CA file go into
// the server's settings, and the certificate and secret files must exist before the server starts
// and reads them.
TEST(AReleaseServer, StartsWithTheRealServicesAndKeepsOnePlayerPerWeChatUser) {
    TempDir dir;
    eng::Result<std::unique_ptr<FakeHttpsService>> fake =
        FakeHttpsService::Start(dir.File("fake-tls"), Outside);
    ASSERT_TRUE(fake.has_value()) << fake.error().message;
    // The server's own certificate: from a CA outside its data folder, as an operator's would be.
    eng::Result<LocalCertificates> own = EnsureLocalCertificates(dir.File("own-tls"));
    ASSERT_TRUE(own.has_value()) << own.error().message;
    // One secret file ends in a newline and the other does not, so both forms are used in a server
    // that has to start.
    WriteFileText(dir.File("wechat"), std::string(kWeChatSecret) + "\n");
    WriteFileText(dir.File("identity"), kIdentitySecret);
    std::map<std::string, std::string> settings = CompleteRelease(dir.Path());
    settings["--tls-cert-file"] = own->certFile;
    settings["--tls-key-file"] = own->keyFile;
    settings["--wechat-base-url"] = (*fake)->BaseUrl();
    // The identity URL is given with its full path, which the fake compares exactly. The WeChat
    // setting above is only the base address, to which the server adds the exchange path itself.
    settings["--identity-url"] = (*fake)->BaseUrl() + "/identity/check";
    // Two CAs are in play: the server needs the fake's for its outgoing calls, while the test
    // client below gets the one behind the server's own certificate.
    settings["--outbound-ca-file"] = (*fake)->CaFile();
    settings["--outbound-timeout-sec"] = "2";
    settings["--threads"] = "2";
    eng::Result<std::unique_ptr<ServerProcess>> started =
        ServerProcess::Start({.dataDir = dir.File("data"), .args = Args(settings)});
    ASSERT_TRUE(started.has_value()) << started.error().message;
    ServerProcess& server = **started;
    EXPECT_THAT(server.Stdout(), Not(HasSubstr("ca file:")));  // No local CA in release.
    HttpsClient client(own->caFile);
    // Even a refused request must come back with status 200, since the protocol puts its errors in
    // the body. A body that is not JSON gives a discarded value here instead of a throw.
    auto post = [&](const std::string& query) {
        HttpsReply reply = client.Post(server.Url("/Login_VOR?" + query));
        EXPECT_EQ(reply.status, 200) << reply.error;
        return json::parse(reply.body, nullptr, false);
    };
    std::string login = "platform=dev&release=1&ecpm=0&os=android&version=1.1.3&device_type=pc&device_id=d";

    json first = post("_id=&type=11&code=first&" + login);
    json again = post("_id=&type=11&code=second&" + login);
    ASSERT_TRUE(first.contains("_id")) << first.dump() << server.Stderr();
    // The two fallbacks differ on purpose: if both replies lacked an _id, equal fallbacks would
    // make the check pass.
    EXPECT_EQ(again.value("_id", ""), first.value("_id", "x"));
    json refused = post("_id=&type=11&code=bad&" + login);
    EXPECT_EQ(refused.value("code", ""), "refused") << refused.dump();
    // WeChat's own error number has to reach the message the client sees.
    EXPECT_THAT(refused.value("message", ""), HasSubstr("40029"));

    std::string id = first.value("_id", "");
    // The name is percent-encoded UTF-8. The number differs from the one the fake accepts in its
    // last character only, 9 in place of X.
    json wrong = post("_id=" + id + "&type=10&name=%E5%BC%A0%E4%B8%89&id=110105194912310029&" + login);
    // The fallback is the opposite of what is expected, so a reply without the member fails the
    // check; the same holds for the right number below.
    EXPECT_FALSE(wrong.value("certificated", true)) << wrong.dump();
    json right = post("_id=" + id + "&type=10&name=%E5%BC%A0%E4%B8%89&id=11010519491231002X&" + login);
    EXPECT_TRUE(right.value("certificated", false)) << right.dump() << server.Stderr();

    std::string log = server.Stderr();
    EXPECT_THAT(log, HasSubstr("errcode 40029"));
    EXPECT_THAT(log, Not(HasSubstr(kWeChatSecret)));
    EXPECT_THAT(log, Not(HasSubstr(kIdentitySecret)));
    // The last character is left off, so this one search covers the refused and the accepted
    // number, which share their first 17 digits.
    EXPECT_THAT(log, Not(HasSubstr("11010519491231002")));
    // On SIGTERM the server has to shut down in order and report success, not die from the signal.
    EXPECT_EQ(server.SignalAndWait(SIGTERM), 0);
}

TEST(AReleaseServer, RefusesToStartWhenItCannotReadASecretFile) {
    TempDir dir;
    eng::Result<LocalCertificates> own = EnsureLocalCertificates(dir.File("own-tls"));
    ASSERT_TRUE(own.has_value()) << own.error().message;
    // Only the identity secret is written, so the WeChat secret is the one file that cannot be
    // read.
    WriteFileText(dir.File("identity"), kIdentitySecret);
    std::map<std::string, std::string> settings = CompleteRelease(dir.Path());
    settings["--tls-cert-file"] = own->certFile;
    settings["--tls-key-file"] = own->keyFile;
    std::vector<std::string> args = Args(settings);
    // The data folder and port are passed as plain arguments because RunServerToExit takes nothing
    // but the argument list. Port 0 lets the system choose a free one.
    args.insert(args.end(), {"--data-dir", dir.File("data"), "--port", "0"});
    FinishedRun run = RunServerToExit(args);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    // The message has to give both the setting and the full path, so an operator knows which file
    // to look at.
    EXPECT_THAT(run.err, HasSubstr("wechatSecretFile '" + dir.File("wechat") + "': cannot read it"));
}

}  // namespace
}  // namespace srv::test
