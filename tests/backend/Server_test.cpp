// Tests for brightlake-server as shipped: the real binary on a free loopback port, driven over
// verified HTTPS. Health, refusals as CloudErrors with status 200, the size and method limits
// with their 4xx, slow clients, clean stops, a CA that survives restarts, and the log.
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "tests/backend/support/HttpsClient.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/support/TempDir.h"

namespace srv::test {

using eng::test::ReadFileText;
using eng::test::TempDir;
using eng::test::WriteFileText;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* kPlayerId = "abcdef0123456789abcdef0123456789";
constexpr const char* kMetricsToken = "metrics-token-4b1e9f3c";

class AServerOnLoopback : public ::testing::Test {
protected:
    void SetUp() override { StartServer({}); }

    void StartServer(std::vector<std::string> args) {
        WriteFileText(dir_.File("metrics-token"), std::string(kMetricsToken) + "\n");
        args.insert(args.end(), {"--threads", "2", "--metrics-token-file", dir_.File("metrics-token")});
        eng::Result<std::unique_ptr<ServerProcess>> started =
            ServerProcess::Start({.dataDir = dir_.File("data"), .args = args});
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server_ = std::move(started).value();
        ASSERT_FALSE(server_->CaFile().empty()) << server_->Stdout();
        client_ = std::make_unique<HttpsClient>(server_->CaFile());
    }

    void TearDown() override {
        // Runs while server_ still exists, so its log can be printed. The pointer is null when the
        // start itself failed.
        if (HasFailure() && server_) {
            std::cerr << "server log:\n" << server_->Stderr();
        }
    }

    HttpsReply Post(const std::string& pathAndQuery) { return client_->Post(server_->Url(pathAndQuery)); }
    HttpsReply Metrics() {
        HttpsClient operatorClient(server_->CaFile());
        operatorClient.AddHeader(std::string("Authorization: Bearer ") + kMetricsToken);
        return operatorClient.Get(server_->Url("/metrics"));
    }

    // Declared first and so destroyed last, which keeps the data folder in place until the client
    // and the server are gone.
    TempDir dir_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpsClient> client_;
};

TEST_F(AServerOnLoopback, AnswersHealthOverVerifiedTlsUnderBothNamesAndKeepsTheConnection) {
    HttpsReply first = client_->Get(server_->Url("/health"));
    ASSERT_EQ(first.error, "");
    EXPECT_EQ(first.status, 200);
    // Compares parsed JSON, so spacing and member order do not matter, but an additional member
    // would fail the test.
    EXPECT_EQ(nlohmann::json::parse(first.body), (nlohmann::json{{"status", "ok"}, {"store", "sqlite"}}));
    HttpsReply again = client_->Post(server_->Url("/health"));
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.newConnections, 0) << "keep-alive should have reused the first connection";

    // A second client has no open connection yet, so it makes a new TLS handshake and the
    // certificate is checked against the name localhost.
    HttpsClient byName(server_->CaFile());
    HttpsReply local = byName.Get("https://localhost:" + std::to_string(server_->Port()) + "/health");
    EXPECT_EQ(local.error, "");
    EXPECT_EQ(local.status, 200);
}

TEST_F(AServerOnLoopback, ShowsMetricsOnlyToTheOperatorsBearerToken) {
    struct Case {
        const char* name;
        const char* header;  // nullptr: none.
        long status;
    };
    const std::string right = std::string("Authorization: Bearer ") + kMetricsToken;
    const std::string longer = right + "x";
    const std::string shorter = right.substr(0, right.size() - 1);
    const Case cases[] = {
        {"no token", nullptr, 401},
        {"a wrong token", "Authorization: Bearer metrics-token-4b1e9f3d", 401},
        {"a longer token", longer.c_str(), 401},
        {"a shorter token", shorter.c_str(), 401},
        {"another scheme", "Authorization: Basic bWV0cmljczp4", 401},
        {"the token", right.c_str(), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsClient client(server_->CaFile());
        if (c.header != nullptr) {
            client.AddHeader(c.header);
        }
        HttpsReply reply = client.Get(server_->Url("/metrics"));
        EXPECT_EQ(reply.status, c.status);
        EXPECT_EQ(reply.body.find("brightlake_requests_total") != std::string::npos, c.status == 200);
        EXPECT_EQ(client.Get(server_->Url("/health")).status, 200);  // Open to all.
    }
}

TEST_F(AServerOnLoopback, IsNotTrustedWithoutItsCa) {
    TempDir other;
    WriteFileText(other.File("empty.pem"), "");
    HttpsClient stranger(other.File("empty.pem"));
    HttpsReply reply = stranger.Get(server_->Url("/health"));
    EXPECT_EQ(reply.status, 0);
    EXPECT_NE(reply.error, "");
}

// The refusal is in the body: the transport succeeds, the status is 200, and the code member says
// what was wrong.
TEST_F(AServerOnLoopback, RefusesRequestsOfTheProtocolWithACloudErrorAndStatus200) {
    struct Case {
        std::string target;
        std::string code;
    };
    const std::string common =
        std::string("?_id=") + kPlayerId + "&platform=dev&release=0&ecpm=15&os=android";
    // The rows separate similar mistakes. A type of 0 or 15 is a number without a handler and
    // gives unknown_type, while abc or no type at all gives bad_parameter. The escape %FF decodes
    // to a byte that is not valid UTF-8, yet the request gets as far as the player lookup; %ZZ is
    // no escape at all and is refused.
    const Case cases[] = {
        {"/No_Such_Function" + common + "&type=1", "unknown_function"},
        {"/Login_VOR_Test" + common + "&type=0", "unknown_type"},
        {"/Login_VOR_Test" + common + "&type=15", "unknown_type"},
        {"/Login_VOR_Test" + common + "&type=abc", "bad_parameter"},
        {"/Login_VOR_Test" + common, "bad_parameter"},
        {"/Login_VOR_Test" + common + "&type=1&name=%FF", "unknown_player"},
        {"/Login_VOR_Test" + common + "&type=6&dstage=%ZZ", "bad_parameter"},
        {"/Login_VOR" + common + "&type=1", "unknown_player"},
        {"/Brightlake_Get?userid=" + std::string(kPlayerId) + "&plat=dev&limit=100&name=x", "unknown_player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        HttpsReply reply = Post(c.target);
        ASSERT_EQ(reply.error, "");
        EXPECT_EQ(reply.status, 200);
        // With exceptions turned off, a malformed body becomes a discarded value that is no
        // object, so the next line fails and prints the body.
        nlohmann::json body = nlohmann::json::parse(reply.body, nullptr, false);
        ASSERT_TRUE(body.is_object()) << reply.body;
        EXPECT_EQ(body.value("code", ""), c.code);
        EXPECT_TRUE(body["message"].is_string());
        EXPECT_THAT(reply.body, Not(HasSubstr("_id")));
    }
}

TEST_F(AServerOnLoopback, AnswersWhatIsNoRequestOfTheProtocolWithA4xx) {
    struct Case {
        const char* name;
        std::string method;
        std::string target;
        std::string body;
        long status;
    };
    const Case cases[] = {
        {"a 100 KB query", "POST", "/Login_VOR?type=1&name=" + std::string(100 * 1024, 'a'), "", 414},
        {"a 300 KB query", "POST", "/Login_VOR?type=1&name=" + std::string(300 * 1024, 'a'), "", 414},
        {"a body over the limit", "POST", "/Login_VOR?type=1", std::string(64 * 1024, 'b'), 413},
        {"GET of a function", "GET", "/Login_VOR?type=1", "", 405},
        {"PUT of a function", "PUT", "/Login_VOR?type=1", "", 405},
        {"GET of nothing", "GET", "/index.html", "", 404},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpsClient client(server_->CaFile());
        HttpsReply reply = client.Send(c.method, server_->Url(c.target), c.body);
        EXPECT_EQ(reply.error, "");
        EXPECT_EQ(reply.status, c.status);
    }
    // The server lives on, and counted the refusals apart from the functions.
    HttpsReply metrics = Metrics();
    EXPECT_EQ(metrics.status, 200);
    EXPECT_THAT(metrics.body,
                HasSubstr("brightlake_requests_total{function=\"rejected\",outcome=\"client_error\"} 3"));
    EXPECT_THAT(metrics.body,
                HasSubstr("brightlake_requests_total{function=\"Login_VOR\",outcome=\"client_error\"} 2"));
}

TEST_F(AServerOnLoopback, ServesConcurrentClients) {
    constexpr int kClients = 8;
    constexpr int kRequests = 10;
    std::vector<int> answered(kClients, 0);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i) {
        threads.emplace_back([&, i] {
            HttpsClient client(server_->CaFile());
            for (int r = 0; r < kRequests; ++r) {
                HttpsReply reply = client.Post(server_->Url("/Login_VOR_Test?type=1&_id="));
                answered[i] += reply.status == 200 && reply.body.find("bad_parameter") != std::string::npos;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int count : answered) {
        EXPECT_EQ(count, kRequests);
    }
    HttpsReply metrics = Metrics();
    EXPECT_THAT(metrics.body,
                HasSubstr("brightlake_requests_total{function=\"Login_VOR_Test\",outcome=\"refused\"} " +
                          std::to_string(kClients * kRequests) + "\n"));
}

TEST_F(AServerOnLoopback, LogsEachRequestWithTheIdShortened) {
    Post(std::string("/Login_VOR?type=1&_id=") + kPlayerId);
    // Stopping the server first means that the log is read after the process has finished writing
    // it.
    server_->SignalAndWait(SIGTERM);
    std::string log = server_->Stderr();
    EXPECT_THAT(log, HasSubstr("Login_VOR type=1 status=200 code=unknown_player"));
    // The space after abcdef shows that the id is cut to six characters. The next check makes sure
    // that its first eight, abcdef01, appear nowhere in the log.
    EXPECT_THAT(log, HasSubstr("player=abcdef "));
    EXPECT_THAT(log, Not(HasSubstr(std::string(kPlayerId).substr(0, 8))));
}

TEST_F(AServerOnLoopback, KeepsItsCertificateAuthorityAcrossRestarts) {
    std::string caPath = server_->CaFile();
    std::string firstCa = ReadFileText(caPath);
    ASSERT_THAT(firstCa, HasSubstr("BEGIN CERTIFICATE"));
    ASSERT_EQ(server_->SignalAndWait(SIGTERM), 0);
    TempDir keep;
    WriteFileText(keep.File("first-ca.pem"), firstCa);

    for (bool breakServerCertificate : {false, true}) {
        SCOPED_TRACE(breakServerCertificate ? "with a broken server certificate" : "as left");
        if (breakServerCertificate) {
            ASSERT_EQ(server_->SignalAndWait(SIGTERM), 0);
            WriteFileText(dir_.File("data/tls/server.pem"), "not a certificate");
        }
        StartServer({});
        EXPECT_EQ(server_->CaFile(), caPath);
        EXPECT_EQ(ReadFileText(caPath), firstCa);
        HttpsClient trustingTheFirst(keep.File("first-ca.pem"));
        HttpsReply reply = trustingTheFirst.Get(server_->Url("/health"));
        EXPECT_EQ(reply.error, "");
        EXPECT_EQ(reply.status, 200);
        EXPECT_THAT(server_->Stderr(), Not(HasSubstr("new certificate authority")));
        EXPECT_EQ(server_->Stderr().find("issued a new server certificate") != std::string::npos,
                  breakServerCertificate);
    }
}

// The parameter is the signal number. It comes through WithParamInterface because the base fixture
// already derives from ::testing::Test.
class AServerStopping : public AServerOnLoopback, public ::testing::WithParamInterface<int> {};

// One request is served first, so the signal reaches a server that has done work and whose client
// still exists, and not one that is merely idle after its start.
TEST_P(AServerStopping, OnASignalExitsCleanly) {
    ASSERT_EQ(Post("/health").status, 200);
    EXPECT_EQ(server_->SignalAndWait(GetParam()), 0) << server_->Stderr();
    EXPECT_THAT(server_->Stdout(), HasSubstr("stopped\n"));
}
INSTANTIATE_TEST_SUITE_P(Signals, AServerStopping, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "Sigterm" : "Sigint"; });

// A TCP connection to the server's port that sends nothing (it never even starts TLS).
class SilentConnection {
public:
    // Does not throw. A failed socket() leaves -1, connect then fails on it, and IsConnected
    // reports false, so callers check that first.
    explicit SilentConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~SilentConnection() { close(fd_); }
    bool IsConnected() const { return connected_; }
    // Waits for the server to close it: true when it did within the (generous) upper bound.
    bool WaitForClose() {
        // Limits the wait to 20 seconds, so a server that keeps the connection open fails the test
        // and does not hang it.
        timeval patience{20, 0};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
        char byte = 0;
        // recv returns 0 when the other side closes in an orderly way, and -1 on a timeout or a
        // reset. Just the orderly close counts.
        return recv(fd_, &byte, 1, 0) == 0;
    }

private:
    int fd_;
    bool connected_ = false;
};

class AServerAtItsConnectionLimit : public AServerOnLoopback {
protected:
    // Replaces the base SetUp without calling it, so one server is started, with the limit already
    // in place.
    void SetUp() override { StartServer({"--max-connections", "1"}); }
};

TEST_F(AServerAtItsConnectionLimit, AnswersTheNextClientWith503) {
    // Accepted in order: the silent connection takes the one place, the client comes second.
    SilentConnection first(server_->Port());
    ASSERT_TRUE(first.IsConnected());
    // The error is expected to be empty, so the client over the limit still completes TLS and gets
    // a real HTTP answer. client_ must not send anything earlier in this test, or its own kept
    // connection would take the one place.
    HttpsReply reply = client_->Post(server_->Url("/Login_VOR?type=1"));
    EXPECT_EQ(reply.error, "");
    EXPECT_EQ(reply.status, 503);
}

class AServerWithAShortTimeout : public AServerOnLoopback {
protected:
    void SetUp() override { StartServer({"--read-timeout-sec", "0.3"}); }
};

// The connection does not even begin the TLS handshake, so the time limit has to cover that stage
// too and not just the reading of a request.
TEST_F(AServerWithAShortTimeout, ClosesAConnectionThatSendsNothing) {
    SilentConnection silent(server_->Port());
    ASSERT_TRUE(silent.IsConnected());
    EXPECT_TRUE(silent.WaitForClose()) << "expected the server to close the silent connection after 0.3 s";
    // The server has to go on answering others after it has dropped the silent connection.
    EXPECT_EQ(client_->Get(server_->Url("/health")).status, 200);
}

}  // namespace
}  // namespace srv::test
