// Tests for the loopback relay against a local HTTPS fake as its server: what passes, what is
// lost after the server has acted, what comes late, and which requests a rule picks.
#include "tests/backend/support/LoopbackRelay.h"

#include <chrono>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/backend/support/FakeHttpsService.h"
#include "tests/backend/support/HttpsClient.h"
#include "tests/support/TempDir.h"

namespace srv::test {
namespace {

// Places the relay between a real HTTPS client and a fake server that echoes the method, target,
// body and one header it received. A test sets a rule on the relay, sends requests through it, and
// then compares what the client got with the request lists of the relay and the server. Those
// lists tell a lost reply from a request that never arrived.
struct Fixture {
    // Declared first so that it is destroyed last, after the relay and server whose TLS files it
    // holds.
    eng::test::TempDir dir;
    std::unique_ptr<FakeHttpsService> server;
    std::unique_ptr<LoopbackRelay> relay;

    Fixture() {
        auto started = FakeHttpsService::Start(dir.File("server-tls"), [](const FakeRequest& request) {
            return FakeAnswer{.status = request.target.starts_with("/missing") ? 404 : 200,
                              .body = request.method + " " + request.target + " " + request.body + " " +
                                      request.Header("x-player")};
        });
        EXPECT_TRUE(started.has_value()) << started.error().message;
        server = std::move(*started);
        // The server must be running first, because the relay needs its URL and CA file. The relay
        // has its own certificate, so Send trusts the relay's CA and not the server's.
        auto relayed = LoopbackRelay::Start(dir.File("relay-tls"), server->BaseUrl(), server->CaFile());
        EXPECT_TRUE(relayed.has_value()) << relayed.error().message;
        relay = std::move(*relayed);
    }
    HttpsReply Send(const std::string& method, const std::string& target, const std::string& body = "") {
        HttpsClient client(relay->CaFile());
        client.AddHeader("X-Player: p7");
        return client.Send(method, relay->Url(target), body);
    }
};

TEST(TheLoopbackRelay, PassesRequestsAndTheServersAnswersUnchanged) {
    Fixture f;
    HttpsReply got = f.Send("POST", "/a?x=1", "body");
    EXPECT_EQ(got.status, 200);
    EXPECT_EQ(got.body, "POST /a?x=1 body p7") << "method, target, body and headers reach the server";
    EXPECT_EQ(f.Send("GET", "/missing").status, 404);
    ASSERT_EQ(f.relay->Requests().size(), 2u);
    EXPECT_EQ(f.relay->Requests()[1].status, 404);
}

TEST(TheLoopbackRelay, LosesTheChosenRepliesAfterTheServerHasActedAndThenPassesAgain) {
    Fixture f;
    // "/other" does not match and uses up neither drop; n=1 and n=2 do, so n=3 is answered again.
    f.relay->DropReplies("/rank", 2);
    struct Case {
        std::string target;
        bool answered;
    };
    const Case cases[] = {{"/other", true}, {"/rank?n=1", false}, {"/rank?n=2", false}, {"/rank?n=3", true}};
    for (const Case& c : cases) {
        HttpsReply got = f.Send("GET", c.target);
        EXPECT_EQ(got.status == 200, c.answered) << c.target << ": " << got.error;
    }
    ASSERT_EQ(f.server->Requests().size(), 4u) << "every request reached the server";
    EXPECT_EQ(f.server->Requests()[2].target, "/rank?n=2");
    const auto passed = f.relay->Requests();
    ASSERT_EQ(passed.size(), 4u);
    EXPECT_TRUE(passed[1].dropped);
    EXPECT_FALSE(passed[3].dropped);
}

TEST(TheLoopbackRelay, HoldsADelayedReplyBack) {
    Fixture f;
    f.relay->DelayReplies("/", 1, 0.3);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(f.Send("GET", "/slow").status, 200);
    // Checks a lower bound alone, since a busy machine may take longer than the 0.3 seconds asked
    // for.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

TEST(TheLoopbackRelay, AnUnreachableServerLooksLikeALostReply) {
    Fixture f;
    f.relay->SetUpstream("https://127.0.0.1:9", f.server->CaFile());
    HttpsReply got = f.Send("GET", "/a");
    // Status 0 means that no HTTP answer came; the relay still records the request.
    EXPECT_EQ(got.status, 0);
    ASSERT_EQ(f.relay->Requests().size(), 1u);
    EXPECT_EQ(f.relay->Requests()[0].status, 0);
}

}  // namespace
}  // namespace srv::test
