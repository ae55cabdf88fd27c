// The adapter's requests against real listeners while the frame loop keeps stepping: retries 300 ms
// apart against an unreachable server, a refusal that is not retried, an untrusted certificate, the
// login family against the real brightlake-server, a won stage that survives a failed report, a
// stage the server did not take, the ranking reward, the outside event report, and a log that
// never shows personal data in the clear.
#include <algorithm>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Clock.h"
#include "engine/app/Time.h"
#include "game/gamedata/PlayerData.h"
#include "game/server/HttpAdapter.h"
#include "protocol/DevLoginCode.h"
#include "tests/engine/net/LocalHttpServer.h"
#include "tests/game/server/ServerLinkFixture.h"

namespace game {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Drives HttpAdapter through its public calls and checks three things: which requests left, what
// the callbacks received and what the log kept. The send observer records each request's URL and
// send time, so a test can count attempts and measure the gaps between them. Tests that need an
// account call UseLocalServer and then RegisterNewPlayer, which stores the new id in PlayerData
// for the calls that follow. The server process is shared by the whole suite, so each test
// registers with its own code letter to get its own account. Callbacks arrive only while frames
// are stepped, so a test has to step before it checks a result.
class HttpAdapterRequests : public test::ServerLinkFixture {
protected:
    void SetUp() override {
        ServerLinkFixture::SetUp();
        // Set after the base SetUp, because StartRun there builds the Headless, which starts from
        // a fresh process except for the settings.
        eng::HttpClient::Get().SetSendObserver([this](const eng::HttpRequest& r) {
            // Both lists grow together, so index i in sentAt_ and in sent_ means the same request.
            sentAt_.push_back(eng::RealClock::NowSec());
            sent_.push_back(r.url);
        });
    }
    // Runs once after the last test of the suite. Until then each UseLocalServer call gets the
    // same running process.
    static void TearDownTestSuite() { test::LocalGameServer::Stop(); }

    // Points the adapter at a loopback port where nobody listens, so each connect is refused at
    // once instead of timing out. It overwrites serverBaseUrl, so a test that wants the real
    // server back must save the old value first.
    void UseUnreachableServer() {
        eng::Settings::Set(
            "serverBaseUrl",
            "https://127.0.0.1:" + std::to_string(eng::test::LocalHttpServer::ClosedPort()) + "/");
    }
    // A new player on the real server, logged in through the desktop's WeChat code.
    std::string RegisterNewPlayer(const std::string& code) {
        std::string reply;
        HttpAdapter::instance().WxLogin(
            code, [&reply](const std::string& r) { reply = r; }, {}, 3);
        // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
        // returning a string cannot do. After a timeout the code runs on, so callers check the
        // returned id themselves.
        EXPECT_TRUE(StepUntil([&] { return !reply.empty(); }));
        // serverData is an optional that stays empty when no record was applied; the id is then
        // returned empty.
        std::string id = PlayerData::serverData() ? PlayerData::serverData()->_id : "";
        PlayerData::SetUnicode(id);
        return id;
    }

    // A member, so it captures from before SetUp: the lines logged while registering are searched
    // too.
    eng::LogCapture log_;
    std::vector<std::string> sent_;
    std::vector<double> sentAt_;
};

// The last argument of Login is the number of retries, not of attempts: 1 first send + 3 retries =
// 4 requests, and only the last failure reaches the callback.
TEST_F(HttpAdapterRequests, AnUnreachableServerFailsTheLoginOnceAfterFourAttempts300msApart) {
    UseUnreachableServer();
    PlayerData::SetUnicode("p-returning");
    int failures = 0;
    int successes = 0;
    std::string message;
    int startFrame = eng::Time::FrameCount();
    HttpAdapter::instance().Login([&](const std::string&) { ++successes; },
                                  [&](const std::string& m) {
                                      ++failures;
                                      message = m;
                                  },
                                  3);
    ASSERT_TRUE(StepUntil([&] { return failures > 0; }));
    // Two seconds are far longer than one 300 ms wait, so a fifth attempt or a second failure call
    // would show up in the counts below.
    app_->StepSeconds(2.0f);  // Nothing more comes.

    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    // Fatal on a mismatch, because the loop below reads both lists by index.
    ASSERT_EQ(sent_.size(), 4u);
    for (size_t i = 1; i < sentAt_.size(); ++i) {
        // The 1e-6 leaves room for floating-point rounding in the subtraction.
        EXPECT_GE(sentAt_[i] - sentAt_[i - 1], 0.3 - 1e-6) << "attempt " << i;
        EXPECT_EQ(sent_[i], sent_[0]) << "a retry sends the same URL";
    }
    // Three waits of 0.3 s make 0.9 s, which is 54 frames at 60 frames a second. A wait that
    // blocked the loop would leave the frame count far lower.
    EXPECT_GE(eng::Time::FrameCount() - startFrame, 54) << "frames kept stepping through 0.9 s of waits";
    // Without its first letter the word matches both "Connect" and "connect".
    EXPECT_THAT(message, HasSubstr("onnect"));
    // curl names how long each refused connect took ("after 0 ms", "after 2 ms" on a busy
    // machine): the attempts' reasons agree up to there.
    const std::string reason = message.substr(0, message.find(" after "));
    EXPECT_EQ(log_.Count(reason), 4) << "three retry warnings and the final one: " << reason;
}

// The failure callback gets the server's reply itself, which still passes isValidResponse. An
// answered refusal ends the login at once, although three retries were allowed.
TEST_F(HttpAdapterRequests, AReplyWithoutAnIdFailsTheLoginWithTheReplyAndIsNotRetried) {
    UseLocalServer();
    PlayerData::SetUnicode("00000000000000000000000000000000");
    std::string failedWith;
    bool succeeded = false;
    HttpAdapter::instance().Login([&](const std::string&) { succeeded = true; },
                                  [&](const std::string& m) { failedWith = m; }, 3);
    ASSERT_TRUE(StepUntil([&] { return !failedWith.empty(); }));
    // Gives a wrongly scheduled retry the time to go out before the requests are counted.
    StepUntilQuiet();
    EXPECT_FALSE(succeeded);
    EXPECT_TRUE(HttpAdapter::isValidResponse(failedWith)) << failedWith;
    EXPECT_EQ(sent_.size(), 1u);
    EXPECT_FALSE(PlayerData::serverData().has_value());
}

TEST_F(HttpAdapterRequests, AServerWhoseCertificateIsNotTrustedIsNeverAnswered) {
    UseLocalServer(/*trustItsCa=*/false);
    std::string failedWith;
    bool succeeded = false;
    // No retry count is passed here, so the two sends expected below show the default: one attempt
    // and one retry.
    HttpAdapter::instance().VersionCheck([&](const std::string&) { succeeded = true; },
                                         [&](const std::string& m) { failedWith = m; });
    ASSERT_TRUE(StepUntil([&] { return !failedWith.empty(); }));
    EXPECT_FALSE(succeeded);
    EXPECT_THAT(failedWith, HasSubstr("certificate"));
    EXPECT_EQ(sent_.size(), 2u) << "one retry, as for any transport failure";
}

TEST_F(HttpAdapterRequests, WxLoginAppliesTheNewRecordAndTheLogShowsNoIdInTheClear) {
    UseLocalServer();
    std::string id = RegisterNewPlayer("dev:" + std::string(32, 'a'));
    // An empty id must stop the test here: HasSubstr of an empty string matches every line, so the
    // log checks below would mean nothing.
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(PlayerData::serverData().has_value());
    EXPECT_FALSE(PlayerData::serverData()->redOpen) << "the client clears it on every record";

    bool loggedIn = false;
    HttpAdapter::instance().Login([&](const std::string& r) { loggedIn = r.find(id) != std::string::npos; },
                                  {}, 3);
    ASSERT_TRUE(StepUntil([&] { return loggedIn; }));
    EXPECT_TRUE(log_.Contains("request success = "));
    // The id is logged as its first six characters and an ellipsis. Finding this form proves that
    // the id was logged at all, so the search for the full id below is not passing on an empty
    // log.
    EXPECT_TRUE(log_.Contains(id.substr(0, 6) + "…"));
    for (const std::string& line : log_.Lines()) {
        EXPECT_THAT(line, Not(HasSubstr(id))) << "the id is the player's credential";
        EXPECT_THAT(line, Not(HasSubstr(std::string(32, 'a')))) << "nor is the WeChat code shown";
    }
}

TEST_F(HttpAdapterRequests, AStageWhoseReportFailedStaysAndReachesTheServerWithTheNextLogin) {
    UseLocalServer();
    ASSERT_FALSE(RegisterNewPlayer("dev:" + std::string(32, 'b')).empty());
    // Kept because UseUnreachableServer overwrites the setting, and the second half of the test
    // needs the real address again.
    std::string serverUrl = eng::Settings::GetString("serverBaseUrl");

    // Stage 2, a new player's first level: the server takes it at once (a higher one takes the
    // time of the levels between).
    UseUnreachableServer();
    PlayerData::SetStage(2);
    StepUntilQuiet();
    // The report has used up its attempts by now, yet the stage is still held as pending.
    EXPECT_EQ(HttpAdapter::PendingStage(), 2);

    // The game restarts; the stage waits in the store.
    StopRun();
    // Opens the same prefs.db in the same folder, which is how the pending stage survives the
    // restart.
    StartRun();
    // Settings outlive a restart, so without this line the login would still go to the closed
    // port.
    eng::Settings::Set("serverBaseUrl", serverUrl);
    bool loggedIn = false;
    HttpAdapter::instance().Login([&](const std::string&) { loggedIn = true; }, {}, 3);
    ASSERT_TRUE(StepUntil([&] { return loggedIn; }));
    EXPECT_EQ(PlayerData::Stage(), 2) << "the older record must not take the won level away";
    StepUntilQuiet();
    // Zero means that nothing is waiting: the report left over from the first run has been
    // delivered.
    EXPECT_EQ(HttpAdapter::PendingStage(), 0);
    EXPECT_EQ(PlayerData::serverData()->stage, 2);

    // The server itself now has it.
    PlayerData::ResetProcessState();
    loggedIn = false;
    HttpAdapter::instance().Login([&](const std::string&) { loggedIn = true; }, {}, 3);
    ASSERT_TRUE(StepUntil([&] { return loggedIn; }));
    // The local state was reset before this login, so the 2 comes from the server's reply and not
    // from memory.
    EXPECT_EQ(PlayerData::serverData()->stage, 2);
}

TEST_F(HttpAdapterRequests, AStageTheServerDidNotTakeGivesWayToItsStageAndIsNeverSentAgain) {
    UseLocalServer();
    ASSERT_FALSE(RegisterNewPlayer("dev:" + std::string(32, 'e')).empty());
    // Stage reports are told apart from the logins by type=6 in their URL.
    auto stageReports = [this] {
        return std::count_if(sent_.begin(), sent_.end(),
                             [](const std::string& url) { return url.find("&type=6") != std::string::npos; });
    };
    // Thirty levels the moment the account exists: the server takes the first level only.
    PlayerData::SetStage(30);
    StepUntilQuiet();
    // A stage the server answered but did not take is dropped from the pending slot too. Both the
    // record and the local stage then fall from 30 to the server's 2.
    EXPECT_EQ(HttpAdapter::PendingStage(), 0);
    ASSERT_TRUE(PlayerData::serverData().has_value());
    EXPECT_EQ(PlayerData::serverData()->stage, 2);
    EXPECT_EQ(PlayerData::Stage(), 2);
    EXPECT_EQ(stageReports(), 1);

    // Every later request and record leaves it at that: no resend, no loop.
    for (int i = 0; i < 3; ++i) {
        bool loggedIn = false;
        HttpAdapter::instance().Login([&](const std::string&) { loggedIn = true; }, {}, 3);
        ASSERT_TRUE(StepUntil([&] { return loggedIn; }));
        // Waits longer than the default one second, so that a resend triggered by the login would
        // be counted.
        StepUntilQuiet(2.0f);
    }
    EXPECT_EQ(stageReports(), 1);
    EXPECT_EQ(PlayerData::Stage(), 2);
}

TEST_F(HttpAdapterRequests, TheIdentityCheckUrlIsLoggedWithTheNameAndNumberMasked) {
    UseLocalServer();
    ASSERT_FALSE(RegisterNewPlayer("dev:" + std::string(32, 'c')).empty());
    std::string reply;
    HttpAdapter::instance().DoCertificate("张 三", "11010519491231002X",
                                          [&](const std::string& r) { reply = r; }, {});
    ASSERT_TRUE(StepUntil([&] { return !reply.empty(); }));
    // The name becomes three stars whatever its length. The number keeps its first 2 characters
    // and gets 16 stars, so its length of 18 stays visible.
    EXPECT_TRUE(log_.Contains("&name=***&id=11****************"));
    for (const std::string& line : log_.Lines()) {
        // Leaves out the final X, so the number is found whatever check character follows it.
        EXPECT_THAT(line, Not(HasSubstr("11010519491231002"))) << line;
        // The URL carries the name percent-encoded as UTF-8, so the encoded form of its first
        // character must be absent as well as the plain one below.
        EXPECT_THAT(line, Not(HasSubstr("%E5%BC%A0"))) << line;
        EXPECT_THAT(line, Not(HasSubstr("张"))) << line;
    }
}

TEST_F(HttpAdapterRequests, RankRewardCallsBackNothingForAPlayerWithoutAPastRank) {
    UseLocalServer();
    ASSERT_FALSE(RegisterNewPlayer("dev:" + std::string(32, 'd')).empty());
    int called = 0;
    HttpAdapter::instance().RankReward([&called](int) { ++called; });
    // No callback is expected, so there is none to wait for; the test waits until the network is
    // quiet instead.
    StepUntilQuiet();
    EXPECT_EQ(called, 0) << "a new player had no rank last period";
    // Shows that the request really went out, so the zero calls are not due to a question never
    // asked.
    EXPECT_THAT(sent_.back(), HasSubstr("Brightlake_Reward?userid="));
}

TEST_F(HttpAdapterRequests, TheEventReportPostsOneJsonEventWithTheAppKey) {
    eng::test::LocalHttpServer endpoint(
        [](const eng::test::ReceivedRequest&) { return eng::test::CannedReply{}; });
    // The setting holds only the host part; the adapter adds the path checked below.
    eng::Settings::Set("eventReportHost", endpoint.Url(""));
    eng::Settings::Set("eventReportAppKey", "0123456789abcdef0123456789abcdef");
    PlayerData::SetUnicode("player-1");
    HttpAdapter::instance().TeaReport(EventName::ad_click,
                                      {{"type", std::string("unlock")}, {"n", 2}, {"ok", true}});
    ASSERT_TRUE(StepUntil([&] { return endpoint.RequestCount() == 1; }));
    eng::test::ReceivedRequest r = endpoint.Requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/v2/event/json");
    EXPECT_EQ(r.headers["content-type"], "application/json");
    EXPECT_EQ(r.headers["x-mcs-appkey"], "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(r.headers["content-length"], std::to_string(r.body.size()));
    nlohmann::json body = nlohmann::json::parse(r.body);
    EXPECT_EQ(body["events"][0]["event"], "ad_click");
    // The params travel as a string holding JSON, not as a nested object, and the keys keep the
    // order in which they were passed.
    EXPECT_EQ(body["events"][0]["params"], R"({"type":"unlock","n":2,"ok":true})");
    EXPECT_EQ(body["header"]["app_name"], "brightlake");
    EXPECT_NE(body["user"]["user_unique_id"], "player-1") << "the outside service never gets the credential";
    EXPECT_EQ(body["user"]["user_unique_id"].get<std::string>().size(), 32u);
}

TEST(HttpAdapterTeaReportBody, IsCompactButForOneBlankAfterTheUserObject) {
    PlayerData::ResetProcessState();
    // The time is passed in, so the body is fixed except for the user id, which the pattern below
    // matches as 32 hex digits.
    std::string body = HttpAdapter::TeaReportBody(EventName::rank, {}, 1798761600123);
    EXPECT_THAT(
        body,
        ::testing::MatchesRegex(
            R"(\{"user":\{"user_unique_id":"[0-9a-f]{32}"\}, "header":\{"app_name":"brightlake"\},"events":\[\{"event":"rank","params":"\{\}","local_time_ms":1798761600123\}\]\})"));
}

TEST_F(HttpAdapterRequests, TheEventReportWithoutItsSettingsSendsNothing) {
    // SetUp sets neither the host nor the key for event reports. The call is then dropped with a
    // log line that names the missing setting.
    HttpAdapter::instance().TeaReport(EventName::ad_click, {});
    EXPECT_TRUE(sent_.empty());
    EXPECT_TRUE(log_.Contains("eventReportAppKey"));
}

}  // namespace
}  // namespace game
