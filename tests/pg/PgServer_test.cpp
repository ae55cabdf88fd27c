// Tests for brightlake-server on PostgreSQL: the real binary with --store postgres, several
// processes sharing one database (as behind a load balancer) and restarting on it.
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "tests/backend/support/HttpsClient.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/pg/support/PgCluster.h"
#include "tests/support/TempDir.h"

namespace srv::test {

using eng::test::TempDir;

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
    EXPECT_THAT((*again)->Stderr(), ::testing::HasSubstr("postgres store at schema version 3"));
}

}  // namespace
}  // namespace srv::test
