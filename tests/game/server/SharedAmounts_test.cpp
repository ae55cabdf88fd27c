// The amounts the game shows from its own tables (the daily reward ladder, the sign-in days, the
// wheel) are the ones the server's default rules pay and require: the game cannot receive those
// tables, so the two files must agree. The cash table the server does send replaces the game's
// copy whole, and before the first record arrives the game shows its own: they agree too.
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/server/HttpAdapter.h"
#include "tests/game/server/ServerLinkFixture.h"

namespace game {
namespace {

using nlohmann::json;

int64_t Fen(float yuan) {
    return std::llround(static_cast<double>(yuan) * 100.0);
}

class SharedAmounts : public test::ServerLinkFixture {
protected:
    static void TearDownTestSuite() { test::LocalGameServer::Stop(); }

    // The rules a server writes when it has none: the defaults an operator starts from.
    json DefaultRules() {
        std::ifstream in(test::LocalGameServer::DataDir() + "/rules.json");
        std::stringstream text;
        text << in.rdbuf();
        json rules = json::parse(text.str(), nullptr, false);
        EXPECT_FALSE(rules.is_discarded()) << "rules.json of the local server";
        return rules;
    }
};

TEST_F(SharedAmounts, TheGamesOwnTablesShowWhatTheDefaultRulesPayAndRequire) {
    UseLocalServer();
    Configs::Update();
    json rules = DefaultRules();
    ASSERT_TRUE(rules.is_object());

    const json& slots = rules["daily"]["slots"];
    ASSERT_EQ(slots.size() - slots.count("_comment"), Configs::dailyReward().size());
    for (const auto& [id, row] : Configs::dailyReward()) {
        SCOPED_TRACE("daily reward slot " + std::to_string(id));
        const json& slot = slots.at(std::to_string(id));
        EXPECT_EQ(slot.at("amountFen").get<int64_t>(), Fen(row.amount));
        EXPECT_EQ(slot.at("exp").get<double>(), row.exp) << "the experience the slot shows it needs";
    }

    const json& signIn = rules["day"]["signInDayFen"];
    ASSERT_EQ(signIn.size(), Configs::signIn().size());
    for (const auto& [day, row] : Configs::signIn()) {
        EXPECT_EQ(signIn.at(static_cast<size_t>(day - 1)).get<int64_t>(), Fen(row.money))
            << "sign-in day " << day;
    }

    const json& sectors = rules["day"]["wheelSectorFen"];
    const json& weights = rules["day"]["wheelSectorWeight"];
    ASSERT_EQ(sectors.size(), Configs::turntable().size());
    for (const auto& [sector, row] : Configs::turntable()) {
        SCOPED_TRACE("wheel sector " + std::to_string(sector));
        EXPECT_EQ(sectors.at(static_cast<size_t>(sector - 1)).get<int64_t>(), Fen(row.money));
        EXPECT_GT(weights.at(static_cast<size_t>(sector - 1)).get<int64_t>(), 0)
            << "a sector shown can be won";
    }
}

TEST_F(SharedAmounts, TheRecordCarriesAllEightCashRowsAsTheGameShowsThemBeforeAnyRecord) {
    UseLocalServer();
    Configs::Update();
    const Configs::Table<Configs::redPacketGlobalItem> shipped = Configs::redPacketGlobal();
    ASSERT_EQ(shipped.size(), 8u);

    std::string reply;
    HttpAdapter::instance().WxLogin(
        "dev:" + std::string(32, 'f'), [&reply](const std::string& r) { reply = r; }, {}, 3);
    ASSERT_TRUE(StepUntil([&] { return !reply.empty(); }));
    ASSERT_TRUE(PlayerData::serverData().has_value()) << reply;
    const auto& sent = PlayerData::serverData()->redPacketGlobal;
    ASSERT_TRUE(sent.has_value()) << reply;
    ASSERT_EQ(sent->size(), 8u);
    for (const auto& [id, row] : shipped) {
        ASSERT_TRUE(sent->contains(id)) << "row " << id;
        EXPECT_EQ(Fen(sent->at(id).parm), Fen(row.parm)) << "row " << id;
    }
}

}  // namespace
}  // namespace game
