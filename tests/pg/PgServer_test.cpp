// Tests for brightlake-server on PostgreSQL: the real binary with --store postgres, several
// processes sharing one database (as behind a load balancer) and restarting on it, and two behind a
// real TCP balancer while one of them is killed.
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/stat.h>

#include "backend/http/LocalCertificates.h"
#include "backend/store/PgStore.h"
#include "engine/core/Log.h"
#include "tests/backend/support/FakePaymentService.h"
#include "tests/backend/support/GameClient.h"
#include "tests/backend/support/HttpsClient.h"
#include "tests/backend/support/ProxyBalancer.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/pg/support/PgCluster.h"
#include "tests/support/TempDir.h"

namespace srv::test {

using eng::test::TempDir;
using eng::test::WriteFileText;

namespace {

TEST(ServersSharingOnePostgresDatabase, MigrateOnceAndAllAnswer) {
    std::string database = SharedPgCluster().CreateDatabase().value();
    std::string conninfo = SharedPgCluster().Conninfo(database);
    TempDir dir;
    // Started together, so their migrations race for the advisory lock.
    std::vector<std::unique_ptr<ServerProcess>> servers;
    // Each process gets its own data directory; the database is the only thing they are given in
    // common.
    for (int i = 0; i < 3; ++i) {
        eng::Result<std::unique_ptr<ServerProcess>> server =
            ServerProcess::Start({.dataDir = dir.File("data" + std::to_string(i)),
                                  .args = {"--store", "postgres", "--pg", conninfo, "--threads", "2"}});
        ASSERT_TRUE(server.has_value()) << server.error().message;
        servers.push_back(std::move(server).value());
    }
    for (auto& server : servers) {
        HttpsClient client(server->CaFile());
        HttpsReply health = client.Get(server->Url("/health"));
        EXPECT_EQ(health.status, 200) << health.error;
        EXPECT_EQ(nlohmann::json::parse(health.body, nullptr, false).value("store", ""), "postgres");
    }
    // All three are stopped before their logs are searched, so the count below reads finished
    // output.
    for (auto& server : servers) {
        EXPECT_EQ(server->SignalAndWait(SIGTERM), 0) << server->Stderr();
    }

    int applied = 0;
    for (auto& server : servers) {
        // The comparison adds 0 or 1 per server, so a total of 1 means exactly one of the three
        // applied version 1 and the others found it done.
        applied += server->Stderr().find("applied schema version 1") != std::string::npos;
    }
    EXPECT_EQ(applied, 1);
    // Starts again on the first server's data directory and the same database, where the schema is
    // already in place.
    eng::Result<std::unique_ptr<ServerProcess>> again = ServerProcess::Start(
        {.dataDir = dir.File("data0"), .args = {"--store", "postgres", "--pg", conninfo}});
    ASSERT_TRUE(again.has_value()) << again.error().message;
    // A new migration raises the schema version, and this number has to follow it.
    EXPECT_THAT((*again)->Stderr(), ::testing::HasSubstr("postgres store at schema version 7"));
}

// Holds two independent views of the same money: sum adds up the row amounts, while balance is
// what the store recorded after the last row. If two grants both read a balance of 60 and both
// wrote 90, sum would grow by 60 but balance by only 30, so comparing them exposes a lost update.
struct LedgerSum {
    int rows = 0;
    int64_t sum = 0;
    int64_t balance = 0;
};

LedgerSum Grants(const std::string& conninfo, const std::string& id) {
    // Reads through a store of its own rather than through a server, so it works just as well
    // after one of the processes has been killed.
    std::unique_ptr<Store> store = OpenPgStore({.conninfo = conninfo, .connections = 1}).value();
    LedgerSum sum;
    std::vector<LedgerRow> ledger = store->Ledger(id).value();
    for (const LedgerRow& row : ledger) {
        if (row.kind == "redPacketMoney") {
            ++sum.rows;
            sum.sum += row.amount;
            // Overwritten on each matching row, so the last one wins. The comparison with sum
            // relies on Ledger() returning the newest row last.
            sum.balance = row.balanceAfter;
        }
    }
    return sum;
}

// Two processes on one database behind a TCP balancer that speaks the PROXY protocol, as in
// production: concurrent grants to one player split across both lose no update, and a process
// killed in the middle loses nothing it acknowledged.
TEST(ServersBehindABalancer, LoseNoGrantAndNothingAcknowledgedWhenOneIsKilled) {
    std::string database = SharedPgCluster().CreateDatabase().value();
    std::string conninfo = SharedPgCluster().Conninfo(database);
    TempDir dir;
    eng::LogCapture quiet;
    // A client that trusts this one CA can then talk to either process, whichever the balancer
    // picks.
    LocalCertificates tls = EnsureLocalCertificates(dir.File("tls")).value();  // One certificate for both.
    // The cap must not interfere: both rounds together make 128 grants, or 128 * 30 = 3840 fen,
    // which is below 10000 either way.
    WriteFileText(dir.File("rules.json"), R"({"grants": {"19": {"amountFen": 30, "dailyCap": 10000}},
        "videos": {"pacing": false}, "play": {"packetRule": false}})");
    std::vector<std::unique_ptr<ServerProcess>> servers;
    std::vector<int> ports;
    for (int i = 0; i < 2; ++i) {
        eng::Result<std::unique_ptr<ServerProcess>> server = ServerProcess::Start(
            {.dataDir = dir.File("data" + std::to_string(i)),
             .args = {"--store", "postgres", "--pg", conninfo, "--threads", "2", "--wait-threads", "8",
                      "--tls-cert-file", tls.certFile, "--tls-key-file", tls.keyFile, "--rules-file",
                      dir.File("rules.json"), "--trusted-proxies", "127.0.0.1",
                      // Every client of this test comes from 127.0.0.1 at once.
                      "--max-handshaking-per-address", "256"}});
        ASSERT_TRUE(server.has_value()) << server.error().message;
        // The balancer needs the ports of both processes, so it can only start after this loop.
        ports.push_back((*server)->Port());
        servers.push_back(std::move(server).value());
    }
    std::unique_ptr<ProxyBalancer> balancer = ProxyBalancer::Start(ports).value();
    std::string base = "https://127.0.0.1:" + std::to_string(balancer->Port());
    HttpsClient client(tls.caFile);
    HttpsReply registered = client.Post(base +
                                        "/Login_VOR_Test?_id=&platform=dev&release=0&device_id=d&type=11"
                                        "&code=dev:0123456789abcdef0123456789abcdef");
    std::string id = nlohmann::json::parse(registered.body, nullptr, false).value("_id", "");
    ASSERT_EQ(id.size(), 32U) << registered.body << registered.error;

    // Returns the threads unjoined so that the caller can kill a process while they run. They hold
    // references to the counter, base, id and tls, so they must be joined before any of those goes
    // out of scope.
    auto grant = [&](int count, std::atomic<int>& acknowledged) {
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&] {
                // A client for each thread lets the grants run at the same time and gives the
                // balancer separate connections to spread.
                HttpsClient one(tls.caFile);
                HttpsReply reply = one.Post(base + "/Login_VOR_Test?type=4&from=19&_id=" + id);
                // Status 200 alone may carry a refusal, so only a reply that also contains _id
                // counts as acknowledged.
                acknowledged += reply.status == 200 && reply.body.find("_id") != std::string::npos;
            });
        }
        return threads;
    };
    std::atomic<int> first{0};
    // The range-for keeps the returned vector alive until every thread has been joined.
    for (std::thread& thread : grant(64, first)) {
        thread.join();
    }
    EXPECT_EQ(first.load(), 64);
    LedgerSum before = Grants(conninfo, id);
    EXPECT_EQ(before.rows, 64);
    // 64 grants of 30 fen make 1920, and both the added amounts and the recorded balance must
    // reach it.
    EXPECT_EQ(before.sum, 64 * 30);
    EXPECT_EQ(before.balance, 64 * 30);
    // If one process had answered everything, the totals above would say nothing about two
    // processes updating the same player.
    for (auto& server : servers) {
        EXPECT_THAT(server->Stderr(), ::testing::HasSubstr("Login_VOR_Test type=4 status=200"))
            << "the balancer should have spread the grants over both";
    }

    std::atomic<int> second{0};
    std::vector<std::thread> threads = grant(64, second);
    // Lets some of the grants get under way, so the kill is likely to land among them. The ledger
    // checks below hold wherever it lands.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // SIGKILL allows no cleanup. The expected value follows the shell convention of 128 plus the
    // signal number, here 137.
    EXPECT_EQ(servers[0]->SignalAndWait(SIGKILL), 128 + SIGKILL);
    for (std::thread& thread : threads) {
        thread.join();
    }
    LedgerSum after = Grants(conninfo, id);
    // A grant may be committed and its reply lost in the kill, so the ledger can hold more than
    // was acknowledged but not less: with 40 acknowledged and 42 committed there are 106 rows, at
    // least the required 104.
    EXPECT_GE(after.rows, 64 + second.load()) << "a grant acknowledged and then lost";
    // 64 requests in each round, and at most one row for each.
    EXPECT_LE(after.rows, 128);
    EXPECT_EQ(after.sum, after.rows * 30);
    // Whatever number of grants survived, no row may be there without its amount in the balance.
    EXPECT_EQ(after.balance, after.sum);
    EXPECT_GT(second.load(), 0) << "the surviving process should have answered some";
    EXPECT_EQ(servers[1]->SignalAndWait(SIGTERM), 0) << servers[1]->Stderr();
}

// Two processes on one database, both sending payouts: the one holding a payout's lease dies in
// the middle of sending it, and the other sends it again once the lease has passed, under the same
// idempotency key, so the player is paid once and the payout ends paid, with nothing refunded.
TEST(ServersSharingOnePostgresDatabase, PayAPayoutOnceWhenTheProcessHoldingItsLeaseDies) {
    std::string conninfo = SharedPgCluster().Conninfo(SharedPgCluster().CreateDatabase().value());
    TempDir dir;
    eng::LogCapture quiet;
    const std::string secret = "0123456789abcdef-payout-test-secret";
    FakePaymentService service(dir.File("fake"), secret);
    // The file ends in a newline that the service's copy of the secret lacks, so the two match
    // only if the server drops it.
    WriteFileText(dir.File("payout.secret"), secret + "\n");
    ::chmod(dir.File("payout.secret").c_str(), 0600);
    // One grant of 30 fen covers exactly one withdrawal of 30, so at the end a red packet balance
    // of 0 means paid and 30 would mean refunded.
    WriteFileText(dir.File("rules.json"), R"({"ladder": {"1": {"moneyFen": 30}},
        "grants": {"15": {"amountFen": 30, "dailyCap": 1000}}, "videos": {"pacing": false}})");
    // Both processes get the same rules, clock, secret and payment service and differ only in
    // their data directory. A failed start returns null, since a lambda with a result cannot use
    // ASSERT; the callers check for it.
    auto start = [&](int n) {
        eng::Result<std::unique_ptr<ServerProcess>> server = ServerProcess::Start(
            {.dataDir = dir.File("data" + std::to_string(n)),
             .args = {"--store", "postgres", "--pg", conninfo, "--threads", "2", "--rules-file",
                      dir.File("rules.json"), "--test-clock-ms", std::to_string(kMondayTenAm),
                      "--payout-provider", "https", "--payout-url", service.Url(), "--payout-secret-file",
                      dir.File("payout.secret"), "--outbound-ca-file", service.CaFile(),
                      // The first sender waits for its answer far longer than its lease lasts.
                      "--outbound-timeout-sec", "30", "--payout-lease-sec", "3", "--payout-retry-sec",
                      "0.1"}});
        EXPECT_TRUE(server.has_value()) << server.error().message;
        return server ? std::move(server).value() : nullptr;
    };
    std::unique_ptr<ServerProcess> first = start(0);
    ASSERT_TRUE(first);
    HttpsClient client(first->CaFile());
    // Bound to the first process, so it is of no use once that one has been killed.
    auto login = [&](const std::string& id, int type, const std::string& extra) {
        HttpsReply reply =
            client.Post(first->Url("/Login_VOR_Test?platform=dev&release=0&device_id=d&_id=" + id +
                                   "&type=" + std::to_string(type) + extra));
        EXPECT_EQ(reply.status, 200) << reply.error;
        return json::parse(reply.body, nullptr, false);
    };
    std::string id = login("", 11, "&code=dev:0123456789abcdef0123456789abcdef").value("_id", "");
    ASSERT_EQ(id.size(), 32U);
    EXPECT_TRUE(login(id, 10, "&name=%E5%BC%A0%E4%B8%89&id=11010519491231002X").value("certificated", false));
    EXPECT_EQ(login(id, 6, "&dstage=2").value("stage", 0), 2);
    EXPECT_EQ(Fen(login(id, 4, "&from=15"), "redPacketMoney"), 30);

    service.SetDelaySec(4.0);  // The first process's send is still out when it dies.
    ASSERT_EQ(Fen(login(id, 5, "&from=13"), "tixianTotal"), 30);
    // The test's own connection to the database, which can follow the payout after the first
    // process is gone.
    std::unique_ptr<Store> store = OpenPgStore({.conninfo = conninfo, .connections = 1}).value();
    std::vector<PayoutRow> rows = store->Payouts("", 10).value();
    ASSERT_EQ(rows.size(), 1U);
    std::string payoutId = std::to_string(rows[0].id);
    // Polls for up to 200 * 20 ms = 4 seconds until the request has arrived. Killing the process
    // before that would test a payout not yet sent.
    for (int i = 0; i < 200 && service.RequestsFor(payoutId) == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_EQ(service.RequestsFor(payoutId), 1) << "the first process should have sent it";

    std::unique_ptr<ServerProcess> second = start(1);
    ASSERT_TRUE(second);
    // Three times the 0.1 second retry interval, which gives the second process a chance to take
    // the payout wrongly. A much longer sleep could outlast the 3 second lease, after which
    // sending it again is correct.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(service.RequestsFor(payoutId), 1) << "the second process sent a payout leased to the first";
    // Killed outright, the first process can neither record a result nor give up its lease, so the
    // second has to wait for the lease to pass.
    EXPECT_EQ(first->SignalAndWait(SIGKILL), 128 + SIGKILL);
    // Changed only after the first process is dead, so that the second one's send is answered at
    // once.
    service.SetDelaySec(0);

    std::optional<PayoutRow> settled;
    // Allows 400 * 25 ms = 10 seconds, well beyond the 3 second lease. If time runs out, settled
    // still holds the pending row and the state check below fails with its note.
    for (int i = 0; i < 400; ++i) {
        settled = store->FindPayout(rows[0].id).value();
        if (settled && settled->state != "pending") {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ASSERT_TRUE(settled);
    EXPECT_EQ(settled->state, "paid") << settled->note;
    // Two requests but one payment: the second send reached the service, which recognized the
    // payout and did not pay again.
    EXPECT_EQ(service.RequestsFor(payoutId), 2);
    EXPECT_EQ(service.PaidTimes(payoutId), 1);
    EXPECT_EQ(service.Paid().size(), 1U);
    EXPECT_EQ(LedgerBalance(*store, id, "tixianTotal"), 30);
    // A refund would have put the 30 fen back here.
    EXPECT_EQ(LedgerBalance(*store, id, "redPacketMoney"), 0) << "a paid withdrawal refunded";
    EXPECT_EQ(second->SignalAndWait(SIGTERM), 0) << second->Stderr();
}

}  // namespace
}  // namespace srv::test
