// Tests for PostgreSQL reads on the server's worker loops: a login by _id reads its player on the
// worker's own pipelined connection, so it answers while every wait thread is stuck, and it still
// answers when the database drops those connections; a database that stops answering costs a
// request a refusal in bounded time, not the server.
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "tests/backend/support/HttpsClient.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/pg/support/MuteRelay.h"
#include "tests/pg/support/PgCluster.h"
#include "tests/support/TempDir.h"

namespace srv::test {

using eng::test::TempDir;

namespace {

// A session of its own on the test's database, for holding locks and ending connections.
class OutsideSession {
public:
    // A failed connect is not reported here: libpq returns a connection object in most failures
    // too, and the first Exec then fails its expectation.
    explicit OutsideSession(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {}
    // Ending the session rolls back a transaction still open, and its row locks go with it.
    ~OutsideSession() { PQfinish(conn_); }
    // A copy would call PQfinish on the same connection twice.
    OutsideSession(const OutsideSession&) = delete;
    OutsideSession& operator=(const OutsideSession&) = delete;

    // The first column of the first row ("" for none); fails the test on an error.
    std::string Exec(const std::string& sql, const std::string& param = "") {
        // An empty param means the statement takes no parameter, so $1 cannot be bound to an empty
        // string through this helper.
        const char* values[] = {param.c_str()};
        PGresult* result = PQexecParams(conn_, sql.c_str(), param.empty() ? 0 : 1, nullptr,
                                        param.empty() ? nullptr : values, nullptr, nullptr, 0);
        ExecStatusType status = PQresultStatus(result);
        // EXPECT rather than ASSERT: the method returns a value, and the result must still be
        // cleared below after a failure.
        EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) << PQresultErrorMessage(result);
        // PQgetvalue points into the result, so the text is copied before PQclear frees it. An SQL
        // NULL also reads as "".
        std::string first = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        PQclear(result);
        return first;
    }

private:
    PGconn* conn_;
};

// _id comes last so that callers can append the player's id to the string.
constexpr const char* kLogin = "/Login_VOR_Test?platform=dev&release=0&device_id=d&type=1&_id=";

struct OnePostgresServer {
    // Member initializers run before the constructor body, so a database is created here even when
    // `through` then replaces the string.
    std::string conninfo = SharedPgCluster().Conninfo(SharedPgCluster().CreateDatabase().value());
    TempDir dir;
    std::unique_ptr<ServerProcess> server;

    explicit OnePostgresServer(int waitThreads, std::string through = "") {
        if (!through.empty()) {
            conninfo = std::move(through);
        }
        eng::Result<std::unique_ptr<ServerProcess>> started =
            ServerProcess::Start({.dataDir = dir.File("data"),
                                  .args = {"--store", "postgres", "--pg", conninfo, "--threads", "2",
                                           "--wait-threads", std::to_string(waitThreads)}});
        // A constructor cannot use ASSERT, so a failed start leaves server null and each test
        // checks it before going on.
        EXPECT_TRUE(started.has_value()) << started.error().message;
        if (started) {
            server = std::move(started).value();
        }
    }

    // With a single digit for n the code is 31 zeros and that digit, 32 characters; a different n
    // gives a different code. A JSON reply without _id yields "", which the callers catch by
    // checking for a length of 32.
    std::string Register(HttpsClient& client, int n) {
        HttpsReply reply = client.Post(
            server->Url("/Login_VOR_Test?_id=&platform=dev&release=0&device_id=d&type=11&code=dev:" +
                        std::string(31, '0') + std::to_string(n)));
        return nlohmann::json::parse(reply.body, nullptr, false).value("_id", "");
    }

    // The server can refuse a login with status 200 and no _id, so success means getting the same
    // id back; "" stands for a refusal or another status.
    std::string LoginId(HttpsClient& client, const std::string& id) {
        HttpsReply reply = client.Post(server->Url(kLogin + id));
        return reply.status == 200 ? nlohmann::json::parse(reply.body, nullptr, false).value("_id", "") : "";
    }
};

TEST(PostgresLoginsOnTheWorkerLoops, AnswerWhileEveryWaitThreadIsStuck) {
    // With a single wait thread, one blocked request is enough to occupy them all.
    OnePostgresServer one(1);
    ASSERT_TRUE(one.server);
    HttpsClient client(one.server->CaFile());
    std::string held = one.Register(client, 1);
    std::string other = one.Register(client, 2);
    ASSERT_EQ(held.size(), 32U);
    ASSERT_EQ(other.size(), 32U);
    ASSERT_EQ(one.LoginId(client, other), other);  // Its first login writes; the next only reads.

    OutsideSession outside(one.conninfo);
    outside.Exec("BEGIN");
    // Only the held player's row is locked, and it stays locked until the COMMIT below; the other
    // player's row remains free.
    outside.Exec("SELECT id FROM players WHERE id = $1 FOR UPDATE", held);
    // The grant takes the only wait thread and waits there for the row lock held above.
    auto grant = std::async(std::launch::async, [&] {
        HttpsClient mine(one.server->CaFile());
        return mine.Post(one.server->Url("/Login_VOR_Test?type=4&from=19&_id=" + held)).status;
    });
    // Gives the grant time to reach the lock. A login sent earlier could pass without the wait
    // thread being stuck.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Run aside so that a login that hangs shows up as a timeout, and the test can still release
    // the lock.
    auto login = std::async(std::launch::async, [&] {
        HttpsClient mine(one.server->CaFile());
        return one.LoginId(mine, other);
    });
    bool answered = login.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    outside.Exec("COMMIT");  // Whatever happened, let everything finish.
    EXPECT_TRUE(answered) << "the login waited behind the stuck wait thread";
    // get() has to come after the COMMIT: a login queued behind the grant could not finish before
    // it, and the test would hang.
    EXPECT_EQ(login.get(), other);
    EXPECT_NE(grant.get(), 0);
    EXPECT_EQ(one.server->SignalAndWait(SIGTERM), 0) << one.server->Stderr();
}

TEST(PostgresLoginsOnTheWorkerLoops, AnswerWhenTheDatabaseDropsTheLoopsConnections) {
    OnePostgresServer one(2);
    ASSERT_TRUE(one.server);
    HttpsClient client(one.server->CaFile());
    std::string id = one.Register(client, 3);
    ASSERT_EQ(id.size(), 32U);
    EXPECT_EQ(one.LoginId(client, id), id);

    OutsideSession outside(one.conninfo);
    // Restricting the count to the current database leaves out the servers of other tests on the
    // shared cluster.
    const std::string loops =
        "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
        "application_name = 'brightlake-loop'";
    // Without this check the test could pass with nothing to terminate, having proved nothing
    // about dropped connections.
    ASSERT_NE(outside.Exec(loops), "0") << "the login should have read on a worker's connection";
    outside.Exec(
        "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = current_database() "
        "AND application_name = 'brightlake-loop'");
    // There is no retry here: every login must succeed, including the first one to meet a dropped
    // connection.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(one.LoginId(client, id), id) << "login " << i;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));  // Past the pause between connects.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(one.LoginId(client, id), id) << "login after the pause " << i;
    }
    // The earlier connections were terminated, so a count other than 0 means new ones were made.
    EXPECT_NE(outside.Exec(loops), "0") << "the workers should have connected again";
    EXPECT_EQ(one.server->SignalAndWait(SIGTERM), 0) << one.server->Stderr();
}

TEST(PostgresLoginsOnTheWorkerLoops, AreRefusedInBoundedTimeWhileTheDatabaseSaysNothing) {
    eng::Result<std::unique_ptr<MuteRelay>> relay = MuteRelay::Start(SharedPgCluster().Port());
    ASSERT_TRUE(relay.has_value()) << relay.error().message;
    std::string database = SharedPgCluster().CreateDatabase().value();
    // The server reaches PostgreSQL only through the relay, so Mute() silences the database for
    // this server and leaves the cluster itself running.
    OnePostgresServer one(
        2, fmt::format("host=127.0.0.1 port={} user=postgres dbname={}", (*relay)->Port(), database));
    ASSERT_TRUE(one.server);
    HttpsClient client(one.server->CaFile());
    std::string id = one.Register(client, 4);
    ASSERT_EQ(id.size(), 32U);
    ASSERT_EQ(one.LoginId(client, id), id);  // The first writes; the worker's connection is made by now.
    ASSERT_EQ(one.LoginId(client, id), id);

    (*relay)->Mute();
    // Taken before the login goes out, so the 300 ms sleep below counts against the 2 second limit
    // and leaves the version request about 1.7 seconds.
    auto started = std::chrono::steady_clock::now();
    auto login = std::async(std::launch::async, [&] {
        HttpsClient mine(one.server->CaFile());
        return mine.Post(one.server->Url(kLogin + id));
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The worker loops are not held by the login that waits for the database.
    HttpsReply version = client.Post(one.server->Url("/Login_VOR_Test?platform=dev&release=0&type=12"));
    EXPECT_EQ(version.status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2))
        << "a request that needs no database waited for it";
    ASSERT_EQ(login.wait_for(std::chrono::seconds(20)), std::future_status::ready)
        << "the login still waits for a database that says nothing";
    HttpsReply refused = login.get();
    // The refusal also has status 200, so the checks that follow tell it from a login by its code,
    // its message and the missing _id.
    EXPECT_EQ(refused.status, 200);
    nlohmann::json body = nlohmann::json::parse(refused.body, nullptr, false);
    EXPECT_FALSE(body.value("code", "").empty()) << refused.body;
    EXPECT_NE(refused.body.find("the server failed"), std::string::npos) << refused.body;
    EXPECT_FALSE(body.contains("_id")) << refused.body;

    (*relay)->Unmute();
    std::string again;
    // Recovery need not be immediate: up to 50 tries with 200 ms pauses allow about 10 seconds,
    // and the loop ends at the first login that returns the id.
    for (int i = 0; i < 50 && again != id; ++i) {
        again = one.LoginId(client, id);
        if (again != id) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    EXPECT_EQ(again, id) << "no login by _id once the database answered again";
    EXPECT_EQ(one.server->SignalAndWait(SIGTERM), 0) << one.server->Stderr();
}

}  // namespace
}  // namespace srv::test
