// GameClient: the game's requests against a server of GameSuite, and what the tests read of the
// store behind it. Shared by the files of GameSuite.
#pragma once

#include <chrono>
#include <cmath>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "backend/store/Store.h"
#include "tests/backend/support/GameSuite.h"
#include "tests/backend/support/HttpsClient.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/support/TempDir.h"

namespace srv::test {

using eng::test::TempDir;
using eng::test::WriteFileText;

using nlohmann::json;

// 2024-06-10 (a Monday) 10:00 in UTC+8.
constexpr int64_t kMondayTenAm = 1717984800000;
constexpr int64_t kHourMs = 3600 * 1000;
constexpr int64_t kDayMs = 24 * kHourMs;
constexpr const char* kCode = "dev:0123456789abcdef0123456789abcdef";

class Game {
public:
    Game(const GameBackend& backend, TempDir& dir) : backend_(backend), dir_(dir) {
        args_ = backend.serverArgs(dir.File("data"));
    }
    ~Game() {
        if (::testing::Test::HasFailure() && server_) {
            std::cerr << "server log:\n" << server_->Stderr();
        }
    }

    void Start(int64_t clockMs, std::vector<std::string> more = {}) {
        server_.reset();
        std::vector<std::string> args = args_;
        args.insert(args.end(), {"--threads", "4", "--test-clock-ms", std::to_string(clockMs),
                                 "--test-random-seed", "7"});
        args.insert(args.end(), more.begin(), more.end());
        eng::Result<std::unique_ptr<ServerProcess>> started =
            ServerProcess::Start({.dataDir = dir_.File("data"), .args = args});
        ASSERT_TRUE(started.has_value()) << started.error().message;
        server_ = std::move(started).value();
        client_ = std::make_unique<HttpsClient>(server_->CaFile());
    }

    json Post(const std::string& pathAndQuery) {
        HttpsReply reply = client_->Post(server_->Url(pathAndQuery));
        EXPECT_EQ(reply.status, 200) << pathAndQuery << " " << reply.error;
        json body = json::parse(reply.body, nullptr, false);
        EXPECT_FALSE(body.is_discarded()) << reply.body;
        return body;
    }
    HttpsReply PostRaw(const std::string& pathAndQuery) { return client_->Post(server_->Url(pathAndQuery)); }
    // Moves the running server's test clock forward, without a restart.
    void MoveClock(int64_t clockMs) {
        EXPECT_EQ(Post("/test/clock?ms=" + std::to_string(clockMs)).value("nowMs", int64_t{0}), clockMs);
    }
    json Login(const std::string& id, int type, const std::string& extra = "") {
        return Post("/Login_VOR_Test?_id=" + id + "&platform=dev&release=0&ecpm=0&os=android&version=1.1.3" +
                    "&device_type=pc&device_id=d&type=" + std::to_string(type) + extra);
    }
    std::string Register(const std::string& code = kCode) {
        json record = Login("", 11, "&code=" + code);
        EXPECT_TRUE(record.contains("_id")) << record.dump();
        return record.value("_id", "");
    }

    std::unique_ptr<Store> OpenStore() { return backend_.openStore(args_); }
    ServerProcess& Server() { return *server_; }
    // The server holds its log lines and writes them every so often: waits up to 10 s for text.
    bool LogShows(const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            if (server_->Stderr().find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    const std::string& CaFile() { return server_->CaFile(); }
    void WriteRules(const std::string& text) {
        WriteFileText(dir_.File("rules.json"), text);
        args_.insert(args_.end(), {"--rules-file", dir_.File("rules.json")});
    }

private:
    GameBackend backend_;
    TempDir& dir_;
    std::vector<std::string> args_;
    std::unique_ptr<ServerProcess> server_;
    std::unique_ptr<HttpsClient> client_;
};

inline int64_t LedgerBalance(Store& store, const std::string& id, const std::string& kind) {
    int64_t balance = 0;
    int64_t sum = 0;
    std::vector<LedgerRow> ledger = store.Ledger(id).value();
    for (const LedgerRow& row : ledger) {
        if (row.kind == kind) {
            sum += row.amount;
            balance = row.balanceAfter;
        }
    }
    EXPECT_EQ(sum, balance) << kind;
    return balance;
}

inline int64_t Fen(const json& record, const char* field) {
    return std::llround(record.value(field, 0.0) * 100.0);
}

// A ladder step of 0.30 yuan with no conditions but the balance and a first level, and top-ups
// without pacing, so each player withdraws in four requests; many players come from this one
// address and device.
constexpr const char* kEasyWithdrawals = R"({"ladder": {"1": {"moneyFen": 30}},
    "grants": {"15": {"amountFen": 30, "dailyCap": 1000}}, "videos": {"pacing": false},
    "certification": {"oneNumberPerPlayer": false},
    "registrations": {"perAddress": 1000, "perDevice": 1000}})";

// A new player (the n-th of a test) certified, on the first level and holding 0.30 yuan, under
// kEasyWithdrawals: its next withdrawal (type 5, from 13) takes it all.
inline std::string ReadyToWithdraw(Game& game, int n) {
    std::string id = game.Register(fmt::format("dev:{:032x}", 0xfee000 + n));
    EXPECT_TRUE(
        game.Login(id, 10, "&name=%E5%BC%A0%E4%B8%89&id=11010519491231002X").value("certificated", false));
    EXPECT_EQ(game.Login(id, 6, "&dstage=2").value("stage", 0), 2);
    EXPECT_EQ(Fen(game.Login(id, 4, "&from=15"), "redPacketMoney"), 30);
    return id;
}

}  // namespace srv::test
