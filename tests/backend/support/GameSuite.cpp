// Tests for the game's requests, on any store (GameSuite.h): registration and login, the stage,
// video-gated grants and ladder withdrawals, the day change at 00:00 UTC+8 under a fixed clock,
// mesid idempotence, the rank reward once per period, bad inputs that change no row, concurrent
// grants and a SIGKILL in the middle of grants, each checked against the ledger.
#include "tests/backend/support/GameSuite.h"

#include <atomic>
#include <iostream>
#include <thread>

#include <gmock/gmock.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include "backend/rules/Calendar.h"
#include "backend/rules/Rules.h"
#include "tests/backend/support/GameClient.h"
#include "tests/backend/support/HttpsClient.h"
#include "tests/backend/support/ServerProcess.h"
#include "tests/support/TempDir.h"

// Drives a real server process over HTTPS and checks its replies, in several tests against the
// store behind it as well. The backend comes in as the test parameter, and the macro keeps a
// binary that instantiates no backend from failing for it. Each test has its own temporary folder
// and a Game, whose Start replaces the server with a new one on the same data, so a later clock or
// a crash is tested by calling Start again.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(GameSuite);

namespace srv::test {

using eng::test::TempDir;
using eng::test::WriteFileText;

namespace {

using nlohmann::json;

TEST_P(GameSuite, RegistersANewPlayerOncePerWeChatAccountAndLogsInById) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.Start(kMondayTenAm);
    // Type 11 with a code registers, or finds the player that code already has; the empty id means
    // none is known yet.
    json first = game.Login("", 11, std::string("&code=") + kCode);
    std::string id = first.value("_id", "");
    EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{32}"));
    EXPECT_TRUE(first.value("isNew", false));
    EXPECT_TRUE(first.value("firstLoginToday", false));
    EXPECT_TRUE(first.contains("redPacket"));
    EXPECT_EQ(game.Register(), id) << "one WeChat account is one player";
    EXPECT_NE(game.Register("dev:ffffffffffffffffffffffffffffffff"), id);

    json again = game.Login(id, 1);
    EXPECT_EQ(again.value("_id", ""), id);
    // The defaults given to value() here are the wrong answers, so a field missing from the reply
    // fails the test instead of passing it.
    EXPECT_FALSE(again.value("isNew", true));
    EXPECT_FALSE(again.value("firstLoginToday", true));
    // Release and test players live apart.
    json release = game.Post("/Login_VOR?_id=" + id + "&type=1");
    EXPECT_EQ(release.value("code", ""), "unknown_player");
    json version = game.Login("", 12);
    EXPECT_TRUE(version.contains("needUpdate") && version.contains("apkUrl")) << version.dump();
}

TEST_P(GameSuite, StoresTheStageAndPaysALadderWithdrawalOnlyWhenItsConditionsAreMet) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.Start(kMondayTenAm);
    std::string id = game.Register();
    // A second handle on the same data, opened beside the running server, shows what was really
    // stored rather than what a reply claims.
    std::unique_ptr<Store> store = game.OpenStore();

    EXPECT_EQ(game.Login(id, 6, "&dstage=2").value("stage", 0), 2) << "a new player's first level";
    json granted = game.Login(id, 4, "&from=19");  // A level-clear red packet: 30 fen by default.
    EXPECT_EQ(Fen(granted, "redPacketMoney"), 30);
    EXPECT_EQ(granted.value("adTimesToday", -1), 0) << "the first packet is free: no video";
    EXPECT_FALSE(granted.value("firstRedFree", true));

    // Step 1 needs 2 stages passed and a sign-in day; the player has neither.
    std::string before = store->FindPlayer(id).value()->recordJson;
    size_t ledgerRows = store->Ledger(id).value().size();
    json refused = game.Login(id, 5, "&from=13");
    EXPECT_EQ(refused.value("code", ""), "refused") << refused.dump();
    // The whole record is compared as text, so a refusal that touched even one field would show.
    EXPECT_EQ(store->FindPlayer(id).value()->recordJson, before);
    EXPECT_EQ(store->Ledger(id).value().size(), ledgerRows);

    // The next level takes a level's time: the clock moves on as a player's would.
    game.Start(kMondayTenAm + 60 * 1000);
    EXPECT_EQ(game.Login(id, 6, "&dstage=3").value("stage", 0), 3);
    EXPECT_EQ(game.Login(id, 1).value("stage", 0), 3);
    EXPECT_EQ(game.Login(id, 5, "&from=13").value("code", ""), "refused") << "no real-name certification";
    game.Login(id, 10, "&name=%E5%BC%A0%E4%B8%89&id=11010519491231002X");
    // Source 20 is the sign-in grant: 30 fen on top of the 30 from the level packet makes 60.
    json signedIn = game.Login(id, 4, "&from=20");
    EXPECT_TRUE(signedIn.value("hasSignInToday", false));
    EXPECT_EQ(Fen(signedIn, "redPacketMoney"), 60);

    // The same request that was refused twice now passes: 60 - 30 leaves 30 in the balance, the
    // withdrawn total goes from 0 to 30, and the ladder moves to step 2.
    json paid = game.Login(id, 5, "&from=13");
    EXPECT_EQ(Fen(paid, "redPacketMoney"), 30) << paid.dump();
    EXPECT_EQ(Fen(paid, "tixianTotal"), 30);
    EXPECT_EQ(paid.value("regularLevel", 0), 2);
    EXPECT_EQ(LedgerBalance(*store, id, "redPacketMoney"), 30);
    EXPECT_EQ(LedgerBalance(*store, id, "tixianTotal"), 30);
    // Step 2 needs more: refused, and the step just paid is not paid twice.
    EXPECT_EQ(game.Login(id, 5, "&from=13").value("code", ""), "refused");
    EXPECT_EQ(LedgerBalance(*store, id, "tixianTotal"), 30);

    json rich = game.Post("/Brightlake_Rank_VOR_test?release=0&os=android");
    ASSERT_TRUE(rich.is_array() && rich.size() == 1) << rich.dump();
    EXPECT_EQ(rich[0].value("_id", "x"), "") << "other players' ids are credentials";
    EXPECT_EQ(std::llround(rich[0].value("money", 0.0) * 100), 30);
}

TEST_P(GameSuite, ChangesTheDayAtMidnightInUtcPlus8) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.Start(kMondayTenAm + 13 * kHourMs + 59 * 60 * 1000);  // 23:59 UTC+8.
    std::string id = game.Register();
    // Type 3 signs in for the day, which starts the run of sign-in days at 1.
    game.Login(id, 3);
    json late = game.Login(id, 4, "&from=21");  // A wheel spin: the server picks the sector.
    // extra is JSON kept as text inside the record, so it is parsed a second time; without a
    // wheelSeed the 0 fails the range check.
    int seed = json::parse(late.value("extra", "{}")).value("wheelSeed", 0);
    EXPECT_GE(seed, 1);
    EXPECT_LE(seed, 8);
    EXPECT_EQ(late.value("freeWheelTime", 0), 2);
    EXPECT_EQ(late.value("lxSignInDays", 0), 1);

    game.Start(kMondayTenAm + 14 * kHourMs + 60 * 1000);  // 00:01 the next day.
    // Only two minutes have passed since the sign-in, so these resets come from the calendar day
    // and not from 24 hours going by.
    json next = game.Login(id, 1);
    EXPECT_TRUE(next.value("firstLoginToday", false));
    EXPECT_FALSE(next.value("hasSignInToday", true));
    EXPECT_EQ(next.value("adTimesToday", -1), 0);
    EXPECT_EQ(next.value("freeWheelTime", 0), 3) << "00:00 is a wheel reset";
    EXPECT_EQ(next.value("lxSignInDays", 0), 1) << "yesterday was signed: the run goes on";
    EXPECT_EQ(game.Login(id, 3).value("lxSignInDays", 0), 2);

    game.Start(kMondayTenAm + 3 * kDayMs);  // A day missed.
    // Thursday: the last sign-in was on Tuesday, so Wednesday breaks the run to 0 while the total
    // of sign-in days stays 2.
    json missed = game.Login(id, 1);
    EXPECT_EQ(missed.value("lxSignInDays", -1), 0);
    EXPECT_EQ(missed.value("signInDays", 0), 2);
}

TEST_P(GameSuite, AddsTrophiesOncePerMesidAndPaysTheRankRewardOncePerPeriod) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.Start(kMondayTenAm);
    std::string id = game.Register();
    std::string rank = "?userid=" + id + "&plat=dev";
    json first = game.Post("/Brightlake_Update" + rank + "&addtrophy=7&mesid=run-1");
    EXPECT_EQ(first.value("trophy", 0), 7);
    EXPECT_EQ(first.value("myrank", 0), 1);
    EXPECT_EQ(first.value("trophyCount", 0), 1);
    // The same mesid sent again must give back the very same reply: the trophies stay 7 rather
    // than 14, and trophyCount stays 1.
    EXPECT_EQ(game.Post("/Brightlake_Update" + rank + "&addtrophy=7&mesid=run-1"), first);
    json list = game.Post("/Brightlake_Get" + rank + "&limit=100&name=%E5%B0%8F%E6%98%8E");
    EXPECT_EQ(list.value("trophy", 0), 7);
    EXPECT_EQ(list["datas"][0].value("name", ""), "小明");
    // From Monday 10:00 six full days and 14 hours remain: 518400 + 50400 = 568800 seconds.
    EXPECT_EQ(list.value("secondFlush", 0), 6 * 86400 + 14 * 3600) << "to Monday 00:00 UTC+8";
    EXPECT_EQ(game.Post("/Brightlake_Reward" + rank).value("oldrank", -1), 0) << "no previous period yet";

    // A week later is the next period: the trophies start at 0 again, and the rank of the old
    // period can be claimed once, after which the reply is 0 as if there were none.
    game.Start(kMondayTenAm + 7 * kDayMs);
    EXPECT_EQ(game.Post("/Brightlake_Get" + rank + "&limit=3&name=x").value("trophy", -1), 0);
    EXPECT_EQ(game.Post("/Brightlake_Reward" + rank).value("oldrank", 0), 1);
    EXPECT_EQ(game.Post("/Brightlake_Reward" + rank).value("oldrank", -1), 0);
}

TEST_P(GameSuite, ShowsASettlementOrARenameInTheNextListAtOnceAndAnotherWritersWithinASecond) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.Start(kMondayTenAm);
    std::string first = "?userid=" + game.Register(fmt::format("dev:{:032x}", 0xa11)) + "&plat=dev";
    std::string second = "?userid=" + game.Register(fmt::format("dev:{:032x}", 0xa12)) + "&plat=dev";
    game.Post("/Brightlake_Update" + first + "&addtrophy=9&mesid=a-1");
    json before = game.Post("/Brightlake_Get" + second + "&limit=100&name=second");
    // The second player asked for the list but has no trophies, so only the first is on it.
    ASSERT_EQ(before["datas"].size(), 1u);
    EXPECT_EQ(before.value("myrank", -1), 0) << "no trophies yet";

    // The list just read is the one a later request would reuse; a settlement must not be hidden by it.
    game.Post("/Brightlake_Update" + second + "&addtrophy=12&mesid=b-1");
    json after = game.Post("/Brightlake_Get" + first + "&limit=100");
    ASSERT_EQ(after["datas"].size(), 2u) << after.dump();
    EXPECT_EQ(after["datas"][0].value("name", ""), "second");
    EXPECT_EQ(after["datas"][0].value("trophy", 0), 12);
    EXPECT_EQ(after.value("myrank", 0), 2);
    EXPECT_EQ(game.Post("/Brightlake_Get" + second + "&limit=1").value("myrank", 0), 1);

    // The list is kept as text: a listed player's new name must not wait for it to expire.
    game.Post("/Brightlake_Get" + first + "&limit=1&name=%E5%B0%8F%E7%BA%A2");
    HttpsReply renamed = game.PostRaw("/Brightlake_Get" + second + "&limit=100");
    json list = json::parse(renamed.body, nullptr, false);
    ASSERT_EQ(list["datas"].size(), 2u) << renamed.body;
    EXPECT_EQ(list["datas"][1].value("name", ""), "小红");
    // Parsing and dumping again gives compact text with sorted keys; equality shows that putting
    // in the new name left the layout of the reply as it was.
    EXPECT_EQ(renamed.body, list.dump()) << "not the text the reply always was";

    // Trophies another server process wrote to the same store.
    std::unique_ptr<Store> other = game.OpenStore();
    int64_t period = RankPeriod(Rules{}.ranking, kMondayTenAm);
    // "?userid=" is 8 characters and the id runs up to '&': with an id of 32 characters, '&' is at
    // 40 and 40 - 8 = 32 are taken.
    std::string firstId = first.substr(8, first.find('&') - 8);
    ASSERT_TRUE(other
                    ->WithPlayer(
                        firstId, {.nowMs = kMondayTenAm, .requestId = "other"},
                        [&](PlayerTx& tx) -> eng::Result<void> {
                            // 9 + 100 = 109 puts the first player above the second's 12.
                            EXPECT_TRUE(tx.AddTrophies(period, 100));
                            return {};
                        },
                        TxExpect::Writes)
                    .value());
    int64_t shownRank = 0;
    // This write went past the server, so its list may lag: the loop asks every 100 ms, up to 30
    // times, and stops at the first reply that shows rank 1.
    for (int i = 0; i < 30 && shownRank != 1; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        shownRank = game.Post("/Brightlake_Get" + first + "&limit=100").value("myrank", 0);
    }
    EXPECT_EQ(shownRank, 1) << "still the old order 3 s later";
}

TEST_P(GameSuite, RefusesBadInputsWithACloudErrorAndChangesNoRow) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.Start(kMondayTenAm);
    std::string id = game.Register();
    game.Login(id, 4, "&from=19");
    std::unique_ptr<Store> store = game.OpenStore();
    std::string record = store->FindPlayer(id).value()->recordJson;
    size_t ledgerRows = store->Ledger(id).value().size();
    struct Case {
        std::string target;
        std::string code;
    };
    std::string login = "/Login_VOR_Test?_id=" + id;
    // The targets cover a missing or empty id, an unknown one, types the server does not know, and
    // values that do not fit: 1099511627776 is 2^40, past 32 bits; %3B, %22 and %27 decode to a
    // semicolon and quotes; %FF%FE is not valid UTF-8.
    const Case cases[] = {
        {"/Login_VOR_Test?type=1", "bad_parameter"},
        {"/Login_VOR_Test?_id=&type=6&dstage=3", "bad_parameter"},
        {"/Login_VOR_Test?_id=00000000000000000000000000000000&type=6&dstage=3", "unknown_player"},
        {login + "&type=0", "unknown_type"},
        {login + "&type=15", "unknown_type"},
        {login + "&type=abc", "bad_parameter"},
        {login + "&type=6&dstage=-1", "bad_parameter"},
        {login + "&type=6&dstage=1099511627776", "bad_parameter"},
        {login + "&type=6&dstage=1%3BDROP%20TABLE%20players", "bad_parameter"},
        {login + "&type=10&name=%FF%FE&id=11010519491231002X", "bad_parameter"},
        {login + "&type=10&name=%22Bob%27&id=11010519491231002X", "bad_parameter"},
        {login + "&type=4&from=99", "bad_parameter"},
        {login + "&type=4", "bad_parameter"},
        {login + "&type=11&code=dev:XYZ", "refused"},
        {"/Brightlake_Get?userid=" + id + "&plat=dev&limit=100&name=a%22b", "bad_parameter"},
        {"/Brightlake_Update?userid=00000000000000000000000000000000&plat=dev&addtrophy=5&mesid=m",
         "unknown_player"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        // Post itself expects status 200, so a refusal has to arrive as a normal reply whose body
        // carries the code.
        json reply = game.Post(c.target);
        EXPECT_EQ(reply.value("code", ""), c.code) << reply.dump();
        EXPECT_FALSE(reply.contains("_id"));
    }
    // A trophy update's refusal is the list with nothing added, the form its caller reads.
    for (const char* bad : {"addtrophy=-5&mesid=m", "addtrophy=5&mesid=a%27b", "addtrophy=x&mesid=m"}) {
        SCOPED_TRACE(bad);
        json reply = game.Post("/Brightlake_Update?userid=" + id + "&plat=dev&" + bad);
        EXPECT_EQ(reply.value("trophy", -1), 0) << reply.dump();
        EXPECT_TRUE(reply.contains("datas"));
    }
    // A grant the player could have, padded past the size limit: refused before anything runs.
    HttpsReply huge = game.PostRaw(login + "&type=4&from=19&pad=" + std::string(100 * 1024, 'a'));
    EXPECT_EQ(huge.status, 414) << huge.error;
    EXPECT_EQ(huge.body.find(id), std::string::npos);
    // The snapshot dates from before the first bad request, so this one comparison answers for all
    // the requests above.
    EXPECT_EQ(store->FindPlayer(id).value()->recordJson, record);
    EXPECT_EQ(store->Ledger(id).value().size(), ledgerRows);
}

TEST_P(GameSuite, CertifiesAValidIdentityAndKeepsOnlyItsHash) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.Start(kMondayTenAm);
    std::string id = game.Register();
    // The last character is a check digit over the other 17: their weighted sum is 167, and 167
    // mod 11 = 2 stands for X, so a 1 there is invalid.
    EXPECT_FALSE(
        game.Login(id, 10, "&name=%E5%BC%A0%E4%B8%89&id=110105194912310021").value("certificated", true));
    EXPECT_TRUE(
        game.Login(id, 10, "&name=%E5%BC%A0%E4%B8%89&id=11010519491231002X").value("certificated", false));
    std::string other = game.Register("dev:ffffffffffffffffffffffffffffffff");
    EXPECT_FALSE(
        game.Login(other, 10, "&name=%E6%9D%8E%E5%9B%9B&id=11010519491231002x").value("certificated", true))
        << "one number certifies one player";
    // The server writes its log lines in batches, so its output is read only once it has exited.
    game.Server().SignalAndWait(SIGTERM);
    // Only the first 17 digits are searched for, so a trace is found whether it ends in X or x.
    EXPECT_THAT(game.Server().Stderr(), ::testing::Not(::testing::HasSubstr("11010519491231002")));
    EXPECT_THAT(game.OpenStore()->FindPlayer(id).value()->recordJson,
                ::testing::Not(::testing::HasSubstr("11010519491231002")));
}

// Many level-clear packets at once, as no player sends them: these tests measure the ledger under
// load, so they set pacing and the packet rule off rather than move the clock.
constexpr const char* kManyGrants = R"({"grants": {"19": {"amountFen": 30, "dailyCap": 10000}},
    "videos": {"pacing": false}, "play": {"packetRule": false}})";

TEST_P(GameSuite, KeepsTheBalanceEqualToTheLedgerUnder64ConcurrentGrants) {
    TempDir dir;
    Game game(GetParam(), dir);
    // Before Start, because this adds the rules file to the arguments that Start copies.
    game.WriteRules(kManyGrants);
    // 64 clients of one address handshake at once: more than one address may by default.
    game.Start(kMondayTenAm, {"--max-handshaking-per-address", "64"});
    std::string id = game.Register();
    std::vector<std::thread> threads;
    std::atomic<int> acknowledged{0};
    for (int i = 0; i < 64; ++i) {
        threads.emplace_back([&] {
            HttpsClient client(game.CaFile());
            HttpsReply reply = client.Post(game.Server().Url("/Login_VOR_Test?type=4&from=19&_id=" + id));
            // A refusal also comes with status 200, so only a body with an _id counts as a grant;
            // the comparison adds 1 or 0.
            acknowledged += reply.status == 200 && reply.body.find("_id") != std::string::npos;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(acknowledged.load(), 64);
    std::unique_ptr<Store> store = game.OpenStore();
    // 64 * 30 = 1920 fen. Two grants that read the same old balance would leave less, or a last
    // balance that differs from the sum of the rows.
    EXPECT_EQ(LedgerBalance(*store, id, "redPacketMoney"), 64 * 30);
    EXPECT_EQ(Fen(game.Login(id, 1), "redPacketMoney"), 64 * 30);
}

TEST_P(GameSuite, KeepsEveryAcknowledgedGrantAcrossASigkill) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.WriteRules(kManyGrants);
    game.Start(kMondayTenAm);
    std::vector<std::string> ids = {game.Register(), game.Register("dev:ffffffffffffffffffffffffffffffff")};
    std::atomic<int> acknowledged[2] = {0, 0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            HttpsClient client(game.CaFile());
            while (!stop) {
                HttpsReply reply =
                    client.Post(game.Server().Url("/Login_VOR_Test?type=4&from=19&_id=" + ids[i % 2]));
                if (reply.status != 200) {
                    return;  // The server is gone.
                }
                acknowledged[i % 2] += reply.body.find("_id") != std::string::npos;
            }
        });
    }
    // Kill once enough grants are acknowledged that the kill lands among writes, not before them.
    while (acknowledged[0] + acknowledged[1] < 80) {
        std::this_thread::yield();
    }
    // SIGKILL gives the server no chance to finish or flush anything, so what is left is what it
    // had already stored.
    game.Server().SignalAndWait(SIGKILL);
    stop = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    game.Start(kMondayTenAm);
    std::unique_ptr<Store> store = game.OpenStore();
    for (int p = 0; p < 2; ++p) {
        int64_t balance = LedgerBalance(*store, ids[p], "redPacketMoney");
        EXPECT_GE(balance, acknowledged[p] * 30) << "an acknowledged grant was lost";
        // A client waits for each reply before its next request, and four clients serve each
        // player, so at most four grants can be stored but unanswered: with 40 acknowledged, the
        // balance lies between 1200 and 1320 fen.
        EXPECT_LE(balance, (acknowledged[p] + 4) * 30) << "at most one unanswered grant per connection";
        EXPECT_EQ(balance % 30, 0) << "no half-written grant";
        EXPECT_EQ(Fen(game.Login(ids[p], 1), "redPacketMoney"), balance);
    }
}

}  // namespace
}  // namespace srv::test
