// Reward verification by the ad network's callback, on any store (GameSuite.h): a video request
// counts only with a signed reward of its player and purpose, each transaction once, a late one
// waited for; forged, repeated, misdirected or missing callbacks pay nothing.
#include <future>

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "tests/backend/support/FakeAdNetwork.h"
#include "tests/backend/support/GameClient.h"

namespace srv::test {
namespace {

constexpr const char* kNetworkSecret = "ad-network-secret-0123456789";

TEST_P(GameSuite, PaysAVideoOnlyForASignedRewardOfItsPlayerAndPurposeEachTransactionOnce) {
    TempDir dir;
    Game game(GetParam(), dir);
    game.WriteRules(
        R"({"videos": {"pacing": false, "rewardVerification": "callback", "callbackWaitSec": 1.5}})");
    std::string secretFile = dir.File("ad.secret");
    WriteFileText(secretFile, std::string(kNetworkSecret) + "\n");
    ::chmod(secretFile.c_str(), 0600);
    game.Start(kMondayTenAm, {"--ad-reward-secret-file", secretFile});
    FakeAdNetwork network(kNetworkSecret, game.Server().Url(""), game.CaFile());
    std::string other = game.Register("dev:" + std::string(31, '0') + "9");

    struct Case {
        const char* name;
        std::vector<AdCallback>
            callbacks;            // {user key ("" is the player's own), trans id, purpose, delay, forged}
        std::vector<bool> valid;  // The network is told each callback is valid.
        int videos;               // Top-up requests (from 15, 0.30 yuan each) sent after.
        int paid;
    };
    const Case cases[] = {
        {"a video after its reward", {{"", "t1", 15}}, {true}, 1, 1},
        {"a reward that comes late", {{"", "t2", 15, 600}}, {true}, 1, 1},
        {"no reward at all", {}, {}, 1, 0},
        {"a forged reward", {{"", "t3", 15, 0, true}}, {false}, 1, 0},
        {"a reward of another purpose", {{"", "t4", 16}}, {true}, 1, 0},
        {"another player's reward", {{AdUserKey(other), "t5", 15}}, {true}, 1, 0},
        {"one transaction sent twice, two videos", {{"", "t6", 15}, {"", "t6", 15}}, {true, false}, 2, 1},
        {"two rewards, two videos", {{"", "t7", 15}, {"", "t8", 15}}, {true, true}, 2, 2},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string id = game.Register(fmt::format("dev:{:032x}", 0xad000 + ++n));
        std::vector<std::future<bool>> answers;
        for (AdCallback callback : c.callbacks) {
            if (callback.userKey.empty()) {
                callback.userKey = AdUserKey(id);
            }
            answers.push_back(network.Send(callback));
            if (callback.delayMs == 0) {
                answers.back().wait();  // In order: a repeat comes after its first.
            }
        }
        json last;
        for (int v = 0; v < c.videos; ++v) {
            last = game.Login(id, 4, "&from=15");
        }
        for (size_t i = 0; i < answers.size(); ++i) {
            EXPECT_EQ(answers[i].get(), c.valid[i]) << "callback " << i;
        }
        json record = game.Login(id, 1);
        EXPECT_EQ(Fen(record, "redPacketMoney"), 30 * c.paid);
        EXPECT_EQ(record.value("adTimesToday", -1), c.paid) << "only verified videos count";
        if (c.paid < c.videos) {
            EXPECT_EQ(last.value("code", ""), "refused") << last.dump();
        }
    }
}

}  // namespace
}  // namespace srv::test
