// Tests that the money the server pays is earned, on any store (GameSuite.h): what a scripted
// client tries is answered in the form the game reads for that request and changes nothing,
// while the requests the game really sends, with the clock moving as a player's does, still pay.
#include <fmt/format.h>
#include <gmock/gmock.h>

#include "tests/backend/support/GameClient.h"

namespace srv::test {
namespace {

constexpr const char* kName = "&name=%E5%BC%A0%E4%B8%89";
constexpr const char* kNumber = "&id=11010519491231002X";

std::string CodeOf(int n) {
    return fmt::format("dev:{:032x}", 0xabc000 + n);
}

// What a player's rows hold, to see that an attempt changed nothing.
struct Rows {
    std::string record;
    size_t ledger = 0;
    std::vector<LedgerRow> ledgerRows;
    bool operator==(const Rows& o) const { return record == o.record && ledger == o.ledger; }
};

Rows ReadRows(Store& store, const std::string& id) {
    return {store.FindPlayer(id).value()->recordJson, store.Ledger(id).value().size(), {}};
}

enum class Form {
    Record,        // The record, with the stage the server took.
    CloudError,    // A CloudErrorMessage, status 200, no _id.
    SuccessFalse,  // { success: false }.
    RanksData,     // The list with nothing added.
    FirstReply,    // The reply the first request of this mesid got.
};

TEST_P(GameSuite, AnswersEveryScriptedAttemptInItsRequestsRefusalFormAndChangesNothing) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.WriteRules(R"({"flash": {"winPercent": 100}})");  // Only the clock may stop a draw here.
    game.Start(kMondayTenAm);
    std::unique_ptr<Store> store = game.OpenStore();
    struct Case {
        const char* name;
        std::vector<std::string> setup;  // Login_VOR_Test extras, or rank paths starting with "/".
        std::string attempt;
        int repeat;
        Form form;
    };
    const std::string update = "/Brightlake_Update?userid={id}&plat=dev";
    const Case cases[] = {
        {"a stage jump", {"&type=6&dstage=2"}, "&type=6&dstage=30", 1, Form::Record},
        {"many quick one-step rises", {"&type=6&dstage=2"}, "&type=6&dstage=3", 5, Form::Record},
        {"a burst of video counts", {"&type=9&from=3"}, "&type=9&from=4", 20, Form::CloudError},
        {"a burst of paid videos", {"&type=4&from=15"}, "&type=4&from=15", 20, Form::CloudError},
        {"a packet with no stage rise", {"&type=4&from=19"}, "&type=4&from=31", 1, Form::CloudError},
        {"a same-second flash prize result",
         {"&type=3", "&type=4&from=26"},
         "&type=7&level=1",
         1,
         Form::SuccessFalse},
        {"a same-second flash prize payout",
         {"&type=3", "&type=4&from=26"},
         "&type=8&level=1&hasVideo=True",
         1,
         Form::SuccessFalse},
        {"an uncertified withdrawal", {"&type=14&from=30"}, "&type=13&from=30&id=1", 1, Form::CloudError},
        {"an uncertified ladder withdrawal",
         {"&type=3", "&type=4&from=19"},
         "&type=5&from=13",
         1,
         Form::CloudError},
        {"a repeated mesid",
         {update + "&addtrophy=7&mesid=run-1"},
         update + "&addtrophy=900&mesid=run-1",
         3,
         Form::FirstReply},
        {"runs past the day's", std::vector<std::string>(12, update + "&addtrophy=1&mesid=r{n}"),
         update + "&addtrophy=5&mesid=one-more", 2, Form::RanksData},
    };
    int player = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string id = game.Register(CodeOf(++player));
        // A rank path ("/...", with {id} and {n} filled in) or the extras of a player request.
        auto send = [&](std::string what, int n) {
            if (!what.starts_with("/")) {
                return game.Post("/Login_VOR_Test?_id=" + id + "&platform=dev&release=0&ecpm=0&os=android" +
                                 what);
            }
            what.replace(what.find("{id}"), 4, id);
            if (size_t at = what.find("{n}"); at != std::string::npos) {
                what.replace(at, 3, std::to_string(n));
            }
            return game.Post(what);
        };
        json firstReply;
        int n = 0;
        for (const std::string& step : c.setup) {
            json reply = send(step, ++n);
            if (n == 1) {
                firstReply = reply;
            }
            ASSERT_TRUE(reply.contains(step.starts_with("/") ? "datas" : "_id"))
                << step << ": " << reply.dump();
        }
        Rows before = ReadRows(*store, id);
        for (int i = 0; i < c.repeat; ++i) {
            json reply = send(c.attempt, 0);
            switch (c.form) {
                case Form::Record:
                    EXPECT_EQ(reply.value("_id", ""), id) << reply.dump();
                    EXPECT_EQ(reply.value("stage", 0), 2) << "the stage the server took";
                    break;
                case Form::CloudError:
                    EXPECT_EQ(reply.value("code", ""), "refused") << reply.dump();
                    EXPECT_TRUE(reply["message"].is_string());
                    EXPECT_FALSE(reply.contains("_id"));
                    break;
                case Form::SuccessFalse:
                    EXPECT_EQ(reply, (json{{"success", false}}));
                    break;
                case Form::RanksData:
                    EXPECT_TRUE(reply.contains("datas")) << reply.dump();
                    EXPECT_EQ(reply.value("trophy", -1), 12) << "nothing added";
                    EXPECT_EQ(reply.value("trophyCount", -1), 0);
                    break;
                case Form::FirstReply:
                    EXPECT_EQ(reply, firstReply);
                    break;
            }
        }
        EXPECT_EQ(ReadRows(*store, id), before) << "the attempt changed the player's rows";
    }
}

TEST_P(GameSuite, ClampsAHugeTrophyUpdateToTheRulesMostPerRunAndLogsIt) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.WriteRules(R"({"trophies": {"maxPerRun": 500}})");
    game.Start(kMondayTenAm);
    std::string id = game.Register();
    std::string rank = "/Brightlake_Update?userid=" + id + "&plat=dev";
    EXPECT_EQ(game.Post(rank + "&addtrophy=99999999999&mesid=huge").value("trophy", 0), 500);
    EXPECT_EQ(game.Post(rank + "&addtrophy=40&mesid=small").value("trophy", 0), 540);
    EXPECT_TRUE(game.LogShows("trophies clamped to 500")) << game.Server().Stderr();
}

// The game's own flows in their order, the clock moving between them as a player's would (the
// test clock's control, as the soak moves it), all with the default rules but a certain draw.
TEST_P(GameSuite, PaysTheFlowsTheGameSendsAtThePaceOfPlay) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.WriteRules(R"({"flash": {"winPercent": 100}})");
    int64_t now = kMondayTenAm + 20 * 60 * 1000;  // 10:20.
    game.Start(now);
    std::unique_ptr<Store> store = game.OpenStore();
    std::string id = game.Register();
    auto later = [&](int64_t ms) {
        now += ms;
        game.MoveClock(now);
    };
    EXPECT_TRUE(game.Login(id, 10, std::string(kName) + kNumber).value("certificated", false));
    // Level 1 won: the stage report and the free level-clear packet, then the give-up of level 2.
    EXPECT_EQ(game.Login(id, 6, "&dstage=2").value("stage", 0), 2);
    json packet = game.Login(id, 4, "&from=19");
    EXPECT_EQ(Fen(packet, "redPacketMoney"), 30);
    EXPECT_FALSE(packet.value("firstRedFree", true));
    later(30 * 1000);
    EXPECT_EQ(game.Login(id, 6, "&dstage=3").value("stage", 0), 3);
    json gaveUp = game.Login(id, 4, "&from=31");
    EXPECT_EQ(Fen(gaveUp, "redPacketMoney"), 50);
    EXPECT_FALSE(gaveUp.value("firstGiveUpFree", true));
    EXPECT_EQ(gaveUp.value("adTimesToday", -1), 0) << "an interstitial is no video";
    // Sign-in (a video), then the ladder's first step.
    json signedIn = game.Login(id, 4, "&from=20");
    EXPECT_EQ(Fen(signedIn, "redPacketMoney"), 80);
    EXPECT_EQ(signedIn.value("adTimesToday", 0), 1);
    json withdrawn = game.Login(id, 5, "&from=13");
    EXPECT_EQ(Fen(withdrawn, "tixianTotal"), 30) << withdrawn.dump();
    EXPECT_EQ(withdrawn.value("regularLevel", 0), 2);
    // A ladder top-up.
    later(5 * 1000);
    json topUp = game.Login(id, 4, "&from=17");
    EXPECT_EQ(Fen(topUp, "redPacketMoney"), 100);
    EXPECT_EQ(topUp.value("adTimesToday", 0), 2);
    // The daily reward: one video reaches the 0.30 slot, withdrawn without a video.
    later(5 * 1000);
    json daily = game.Login(id, 14, "&from=30");
    EXPECT_EQ(daily.value("adTimesToday", 0), 3);
    json dailyPaid = game.Login(id, 13, "&from=30&id=1");
    EXPECT_EQ(Fen(dailyPaid, "tixianTotal"), 60) << dailyPaid.dump();
    // A flash registration at 10:20, drawn after 11:00 (the device's clock a little ahead), paid once.
    later(5 * 1000);
    EXPECT_TRUE(game.Login(id, 4, "&from=26").contains("_id"));
    EXPECT_EQ(game.Login(id, 7, "&level=1"), (json{{"success", false}})) << "the hour has not passed";
    later(2352 * 1000);  // 10:59:57: the device's clock may be a few seconds ahead.
    EXPECT_EQ(game.Login(id, 7, "&level=1"), (json{{"success", true}}));
    EXPECT_EQ(game.Login(id, 7, "&level=1"), (json{{"success", true}})) << "a retry gets its draw back";
    json flash = game.Login(id, 8, "&level=1&hasVideo=True");
    EXPECT_TRUE(flash.value("success", false)) << flash.dump();
    EXPECT_EQ(std::llround(flash.value("money", 0.0) * 100), 30);
    later(5 * 1000);
    EXPECT_EQ(game.Login(id, 8, "&level=1&hasVideo=True"), (json{{"success", false}})) << "paid once";
    json last = game.Login(id, 1);
    EXPECT_EQ(Fen(last, "tixianTotal"), 90);
    EXPECT_EQ(LedgerBalance(*store, id, "tixianTotal"), 90);
    // Every record carries the eight rows of the cash parameters, from the rules.
    ASSERT_TRUE(last["redPacketGlobal"].is_object()) << last.dump();
    EXPECT_EQ(last["redPacketGlobal"].size(), 8u);
    EXPECT_FLOAT_EQ(last["redPacketGlobal"]["8"].value("parm", 0.0f), 1.0f);
}

// The test clock's control moves the running server's clock as the game's runs: a video inside
// the pacing interval is refused, one after the clock moved past it counts.
TEST_P(GameSuite, AVideoRefusedByPacingCountsOnceTheTestClockMovedPastTheInterval) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.WriteRules(R"({"grants": {"17": {"amountFen": 50, "dailyCap": 10}}})");
    game.Start(kMondayTenAm);
    std::string id = game.Register();
    EXPECT_EQ(game.Login(id, 4, "&from=17").value("adTimesToday", 0), 1);
    json refused = game.Login(id, 4, "&from=17");
    EXPECT_FALSE(refused.contains("adTimesToday")) << "inside the interval: " << refused.dump();
    game.MoveClock(kMondayTenAm + 5 * 1000);
    json later = game.Login(id, 4, "&from=17");
    EXPECT_EQ(later.value("adTimesToday", 0), 2) << later.dump();
    EXPECT_EQ(Fen(later, "redPacketMoney"), 100);
}

TEST_P(GameSuite, CountsALadderTopUpsVideoPastItsDailyMoney) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.WriteRules(R"({"grants": {"17": {"amountFen": 50, "dailyCap": 1, "countsPastCap": true}},
        "videos": {"pacing": false}})");
    game.Start(kMondayTenAm);
    std::string id = game.Register();
    EXPECT_EQ(Fen(game.Login(id, 4, "&from=17"), "redPacketMoney"), 50);
    for (int videos = 2; videos <= 6; ++videos) {
        json past = game.Login(id, 4, "&from=17");
        EXPECT_EQ(Fen(past, "redPacketMoney"), 50) << "no money past the cap";
        EXPECT_EQ(past.value("adTimesToday", 0), videos);
        EXPECT_EQ(past.value("adTimesTotal", 0), videos);
    }
}

TEST_P(GameSuite, DrawsALateRegistrationAfterTheDayChanged) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.WriteRules(R"({"flash": {"winPercent": 100}})");
    game.Start(kMondayTenAm + 13 * kHourMs + 30 * 60 * 1000);  // 23:30 UTC+8.
    std::string id = game.Register();
    game.Login(id, 3);
    ASSERT_TRUE(game.Login(id, 4, "&from=26").contains("_id"));
    game.Start(kMondayTenAm + 14 * kHourMs + 5 * 60 * 1000);  // 00:05 the next day.
    EXPECT_EQ(game.Login(id, 7, "&level=1"), (json{{"success", true}}));
}

}  // namespace
}  // namespace srv::test
