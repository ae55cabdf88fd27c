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

#include "backend/http/LocalCertificates.h"
#include "backend/store/PgStore.h"
#include "engine/core/Log.h"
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
    for (auto& server : servers) {
        EXPECT_EQ(server->SignalAndWait(SIGTERM), 0) << server->Stderr();
    }

    int applied = 0;
    for (auto& server : servers) {
        applied += server->Stderr().find("applied schema version 1") != std::string::npos;
    }
    EXPECT_EQ(applied, 1);
    eng::Result<std::unique_ptr<ServerProcess>> again = ServerProcess::Start(
        {.dataDir = dir.File("data0"), .args = {"--store", "postgres", "--pg", conninfo}});
    ASSERT_TRUE(again.has_value()) << again.error().message;
    EXPECT_THAT((*again)->Stderr(), ::testing::HasSubstr("postgres store at schema version 5"));
}

struct LedgerSum {
    int rows = 0;
    int64_t sum = 0;
    int64_t balance = 0;
};

LedgerSum Grants(const std::string& conninfo, const std::string& id) {
    std::unique_ptr<Store> store = OpenPgStore({.conninfo = conninfo, .connections = 1}).value();
    LedgerSum sum;
    std::vector<LedgerRow> ledger = store->Ledger(id).value();
    for (const LedgerRow& row : ledger) {
        if (row.kind == "redPacketMoney") {
            ++sum.rows;
            sum.sum += row.amount;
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
    LocalCertificates tls = EnsureLocalCertificates(dir.File("tls")).value();  // One certificate for both.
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

    auto grant = [&](int count, std::atomic<int>& acknowledged) {
        std::vector<std::thread> threads;
        for (int i = 0; i < count; ++i) {
            threads.emplace_back([&] {
                HttpsClient one(tls.caFile);
                HttpsReply reply = one.Post(base + "/Login_VOR_Test?type=4&from=19&_id=" + id);
                acknowledged += reply.status == 200 && reply.body.find("_id") != std::string::npos;
            });
        }
        return threads;
    };
    std::atomic<int> first{0};
    for (std::thread& thread : grant(64, first)) {
        thread.join();
    }
    EXPECT_EQ(first.load(), 64);
    LedgerSum before = Grants(conninfo, id);
    EXPECT_EQ(before.rows, 64);
    EXPECT_EQ(before.sum, 64 * 30);
    EXPECT_EQ(before.balance, 64 * 30);
    for (auto& server : servers) {
        EXPECT_THAT(server->Stderr(), ::testing::HasSubstr("Login_VOR_Test type=4 status=200"))
            << "the balancer should have spread the grants over both";
    }

    std::atomic<int> second{0};
    std::vector<std::thread> threads = grant(64, second);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(servers[0]->SignalAndWait(SIGKILL), 128 + SIGKILL);
    for (std::thread& thread : threads) {
        thread.join();
    }
    LedgerSum after = Grants(conninfo, id);
    EXPECT_GE(after.rows, 64 + second.load()) << "a grant acknowledged and then lost";
    EXPECT_LE(after.rows, 128);
    EXPECT_EQ(after.sum, after.rows * 30);
    EXPECT_EQ(after.balance, after.sum);
    EXPECT_GT(second.load(), 0) << "the surviving process should have answered some";
    EXPECT_EQ(servers[1]->SignalAndWait(SIGTERM), 0) << servers[1]->Stderr();
}

}  // namespace
}  // namespace srv::test
