// Tests for the player record's JSON form shared by the game and its server: missing members keep
// their defaults, a full record survives a round trip, wrong types fail naming the member (and
// never quoting the text), and the record's own operations (extra, default daily slots).
#include "protocol/RedPacketServerData.h"

#include <map>
#include <optional>
#include <ostream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace protocol {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Checks the player record's conversion in both directions, parsing literal JSON with
// ParseRedPacketServerData and writing records with ToJson. Parsing yields an empty optional on
// bad input and describes the problem through an optional error pointer; a table of bad texts
// drives the parameterised test of those messages. The remaining tests cover a row type read
// directly through nlohmann, where errors arrive as exceptions, and the record's own GetExtraData,
// ClearExtra and SetDefault. Each test builds its own record, so their order does not matter.
TEST(RedPacketServerDataFromJson, MissingMembersKeepTheirDefaults) {
    const std::optional<RedPacketServerData> data = ParseRedPacketServerData(R"({"_id":"p1","stage":7})");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->_id, "p1");
    EXPECT_EQ(data->stage, 7);
    EXPECT_EQ(data->adInterval, 5);
    EXPECT_EQ(data->extra, "");
    EXPECT_FALSE(data->redOpen);
    EXPECT_FLOAT_EQ(data->redPacketMoney, 0.0f);
    EXPECT_FALSE(data->redPacket.has_value());
    EXPECT_FALSE(data->redPacketGlobal.has_value());
    EXPECT_TRUE(data->dailyRewardDatas.empty());
}

// Null keeps the default of 5 instead of becoming 0, and 12.0 is accepted because it has no
// fractional part; 2.5 is refused in kBadCases. The JSON key "2" becomes the int key 2.
TEST(RedPacketServerDataFromJson, ReadsNullAsMissingAndAWholeFloatAsAnInt) {
    const std::optional<RedPacketServerData> data =
        ParseRedPacketServerData(R"({"adInterval":null,"stage":12.0,"redPacket":{"2":{"money":0.5}}})");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->adInterval, 5);
    EXPECT_EQ(data->stage, 12);
    ASSERT_TRUE(data->redPacket.has_value());
    EXPECT_EQ(data->redPacket->at(2).level, 0);  // Missing inside a row too.
    EXPECT_FLOAT_EQ(data->redPacket->at(2).money, 0.5f);
}

TEST(RedPacketServerDataToJson, RoundTripsEveryMember) {
    // The values should differ from the defaults, such as 30 for adInterval instead of 5. A member
    // that is written but not read back would otherwise return to its default unnoticed and the
    // two texts would still match.
    RedPacketServerData data;
    data._id = "a3f9";
    data.openId = "wx-1";
    data.isNew = data.hasSignInToday = data.firstLoginToday = data.miaoShaFree = data.isIn1Xian = true;
    data.firstRedFree = data.firstGiveUpFree = data.redOpen = data.starOpen = data.certificated = true;
    data.userName = "湖边";
    data.regTime = "2027-01-01";
    data.lastSignDate = "2027-01-02";
    data.lastLoginDate = "2027-01-03";
    data.starFinishDate = "1798761600000";
    data.stage = 42;
    data.signInDays = 3;
    data.lxSignInDays = 2;
    data.starMoney = 0.3f;
    data.redPacketMoney = 12.34f;
    data.tixianTotal = 0.1f;
    data.ecpmLevel = 4;
    data.regularLevel = 5;
    data.adTimesToday = 6;
    data.adTimesTotal = 70;
    data.freeWheelTime = 1;
    data.adTimesTotalTask = 80;
    data.adTimesTodayTask = 9;
    data.dailyExp = 33.5f;
    data.dailyTiXianAds = 2;
    data.adInterval = 30;
    data.ChaPingRate = 25;
    // The braces fill a row by position, with the map key repeated as the first value. The final 7
    // of row 12 is the signInDays checked below.
    data.redPacket = std::map<int, redPacketItem>{{1, {1, 0.3f, 2, 3, 4, 5}}, {12, {12, 50.0f, 90, 1, 2, 7}}};
    data.redPacketGlobal = std::map<int, redPacketGlobalItem>{{4, {4, 0.05f}}};
    data.dailyRewardDatas = {{1, {1, 2.5f}}, {3, {3, 0.0f}}};
    data.extra = R"({"seed":17})";

    const std::string text = ToJson(data);
    // The comma pins the end of the number: 0.3f widened to double would print as
    // 0.30000001192092896 and not match.
    EXPECT_THAT(text, HasSubstr(R"("starMoney":0.3,)"));  // Floats in their shortest form.
    const std::optional<RedPacketServerData> back = ParseRedPacketServerData(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(ToJson(*back), text);
    EXPECT_FLOAT_EQ(back->redPacketMoney, 12.34f);
    EXPECT_EQ(back->redPacket->at(12).signInDays, 7);
    EXPECT_FLOAT_EQ(back->redPacketGlobal->at(4).parm, 0.05f);
    EXPECT_FLOAT_EQ(back->dailyRewardDatas.at(1).exp, 2.5f);
    EXPECT_EQ(back->extra, data.extra);
}

TEST(RedPacketServerDataToJson, LeavesOutTablesThatAreAbsent) {
    const nlohmann::json j = nlohmann::json::parse(ToJson(RedPacketServerData{}));
    EXPECT_FALSE(j.contains("redPacket"));
    EXPECT_FALSE(j.contains("redPacketGlobal"));
    EXPECT_EQ(j.at("adInterval"), 5);
    // By default nlohmann writes a map with int keys as an array of pairs, so this also pins the
    // object form, which is kept even with no slots.
    EXPECT_TRUE(j.at("dailyRewardDatas").is_object());
}

struct BadCase {
    // Becomes the last part of the test's name, so it must be unique and use only letters, digits
    // or underscores.
    const char* name;
    const char* text;
    const char* message;  // Expected in the error message.
};
// gtest finds this by argument-dependent lookup when it prints a parameter. Without it a failure
// would show the struct's raw bytes.
void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const BadCase kBadCases[] = {
    {"NotJson", R"({"_id":"secret-7)", "not JSON (syntax error at byte"},
    {"NotAnObject", R"("secret-7")", "expected an object, got string"},
    {"ABoolAsANumber", R"({"_id":"secret-7","isNew":1})", "isNew: expected true or false, got number"},
    {"AFractionalInt", R"({"_id":"secret-7","stage":2.5})", "stage: expected a 32-bit int, got 2.5"},
    {"AnIntPast32Bits", R"({"_id":"secret-7","stage":4294967296})", "stage: expected a 32-bit int"},
    {"ANumberAsText", R"({"_id":"secret-7","userName":5})", "userName: expected a string, got number"},
    {"ALadderKeyThatIsNoNumber", R"({"_id":"secret-7","redPacket":{"one":{}}})",
     "redPacket: expected keys that are whole numbers, got 'one'"},
    {"ALadderRowThatIsNoObject", R"({"_id":"secret-7","redPacket":{"1":3}})", "redPacket.1: expected an object"},
    {"ADailySlotWithTextExp", R"({"_id":"secret-7","dailyRewardDatas":{"2":{"exp":"1"}}})",
     "dailyRewardDatas.2.exp: expected a number, got string"},
};
// clang-format on

class RedPacketServerDataBadText : public ::testing::TestWithParam<BadCase> {};

// Every text in the table carries "secret-7", which gives the last check something to find if a
// message leaks it. A message may still name an offending value or key, such as 2.5 or 'one'.
// 4294967296 is 2^32, which would wrap to 0 if it were cut to 32 bits instead of refused.
TEST_P(RedPacketServerDataBadText, FailsNamingTheMemberWithoutQuotingTheText) {
    std::string error;
    EXPECT_FALSE(ParseRedPacketServerData(GetParam().text, &error));
    EXPECT_THAT(error, HasSubstr(GetParam().message));
    EXPECT_THAT(error, Not(HasSubstr("secret")));
}
INSTANTIATE_TEST_SUITE_P(Texts, RedPacketServerDataBadText, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RedPacketItemThroughNlohmann, ThrowsTheLibrarysExceptionNamingTheMember) {
    EXPECT_EQ(nlohmann::json::parse(R"({"level":3})").get<redPacketItem>().level, 3);
    try {
        (void)nlohmann::json::parse(R"({"money":"x"})").get<redPacketItem>();
        // Reached only when nothing was thrown; without it a silent success would pass the test.
        ADD_FAILURE() << "expected a json exception";
    } catch (const nlohmann::json::exception& e) {
        EXPECT_THAT(e.what(), HasSubstr("money: expected a number"));
    }
}

struct WheelSpin {
    int seed = 0;
};
// nlohmann finds this through WheelSpin's namespace, so it must stay beside the type. `at` throws
// when "seed" is missing, so the member is required.
void from_json(const nlohmann::json& j, WheelSpin& spin) {
    j.at("seed").get_to(spin.seed);
}

TEST(RedPacketServerDataExtra, ReadsAsTheAskedTypeUntilCleared) {
    RedPacketServerData data;
    std::string error;
    EXPECT_FALSE(data.GetExtraData<WheelSpin>(&error));
    EXPECT_EQ(error, "");  // Empty is not an error.

    data.extra = R"({"seed":17})";
    ASSERT_TRUE(data.GetExtraData<WheelSpin>());
    EXPECT_EQ(data.GetExtraData<WheelSpin>()->seed, 17);

    // Cut off after the colon, so it is not valid JSON: unlike the empty text above, this has to
    // fill in the error.
    data.extra = R"({"seed":)";
    EXPECT_FALSE(data.GetExtraData<WheelSpin>(&error));
    EXPECT_THAT(error, HasSubstr("extra"));

    data.ClearExtra();
    EXPECT_EQ(data.extra, "");
    EXPECT_TRUE(data.HasRedPacket());
}

TEST(RedPacketServerDataSetDefault, FillsEmptyDailySlotsFromTheTableKeysOnly) {
    const std::map<int, int> table = {{1, 0}, {2, 0}, {5, 0}};  // Row id -> row; only the ids count.
    RedPacketServerData data;
    data.SetDefault(table);
    ASSERT_EQ(data.dailyRewardDatas.size(), 3u);
    EXPECT_EQ(data.dailyRewardDatas.at(5).id, 5);
    EXPECT_FLOAT_EQ(data.dailyRewardDatas.at(5).exp, 0.0f);

    // With one slot already present, SetDefault adds neither 1 nor 5 and leaves the 9.0 alone: it
    // fills an empty map and does not merge into a filled one.
    data.dailyRewardDatas = {{2, {2, 9.0f}}};
    data.SetDefault(table);
    ASSERT_EQ(data.dailyRewardDatas.size(), 1u);
    EXPECT_FLOAT_EQ(data.dailyRewardDatas.at(2).exp, 9.0f);
}

}  // namespace
}  // namespace protocol
