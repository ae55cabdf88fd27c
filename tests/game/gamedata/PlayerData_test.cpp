// Tests for PlayerData: the stage-to-row mapping, defaults and clamps of the stored values, the
// coin sound and event, the stage report, taking a server reply in (order and conditions of what
// it shows and raises, the server's tables), the generated daily ranking, the stored lists and
// what a broken stored value may and may not do, and values surviving a restart of the store.
#include "game/gamedata/PlayerData.h"

#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Settings.h"
#include "engine/net/HttpClient.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/ItemsManager.h"
#include "game/shell/EventCenter.h"
#include "game/shell/GainMoneyReceiver.h"
#include "game/shell/UIManager.h"
#include "tests/game/gamedata/PlayerDataFixture.h"
#include "tests/support/TempDir.h"

namespace game {
namespace {

using eng::PlayerPrefs;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::Ge;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Lt;
using ::testing::Not;
using ::testing::Pair;
using testing_support::GiveServerRecord;
using testing_support::PlayerDataTest;
using testing_support::Reply;

// The constant is 64-bit because the products built on it need it: 30 * 24 * kHourMs is
// 2,592,000,000, more than a 32-bit int holds.
constexpr int64_t kHourMs = 3600 * 1000;

// Rows from a server reply end up behind Configs::redPacket() and Configs::redPacketGlobal(), as
// the tests further down show. Two separate row types would break that, so the build stops here if
// they part.
static_assert(std::is_same_v<Configs::redPacketItem, protocol::redPacketItem> &&
                  std::is_same_v<Configs::redPacketGlobalItem, protocol::redPacketGlobalItem>,
              "the design tables and the player record share one row type");

// ---- stage rows ------------------------------------------------------------------------------

struct StageCase {
    // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
    // digits and underscores only.
    const char* name;
    // Both ends are included. The table need not start at 1: the cases with keys 5 to 24 show that
    // a stage counts positions in the table, not keys.
    int lo, hi;   // Keys of the stage table.
    int stage;    // The player's stage.
    // Up to the number of rows, stage n plays the n-th row. Past it the last ten rows repeat: with
    // 100 rows, stage 101 is one past the end and plays row 91, stage 110 plays row 100, and stage
    // 111 is back at 91. A table of fewer than ten rows repeats as a whole, so with 5 rows stage 7
    // plays row 2.
    int row;      // GetRealStage().
    // The row of the stage before this one, with the first row as the floor. With 100 rows stage
    // 101 gives 100, and stage 111 gives 100 again, because stage 110 played it.
    int lastRow;  // GetLastRealStage().
};
// GoogleTest finds this through the argument's namespace and prints the name in failure messages.
// Without it the struct would be shown as raw bytes.
void PrintTo(const StageCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const StageCase kStageCases[] = {
    {"Keys1To100Stage0PlaysRow1", 1, 100, 0, 1, 1},
    {"Keys1To100Stage1PlaysRow1", 1, 100, 1, 1, 1},
    {"Keys1To100Stage95PlaysRow95", 1, 100, 95, 95, 94},
    {"Keys1To100Stage100PlaysRow100", 1, 100, 100, 100, 99},
    {"Keys1To100Stage101PlaysRow91", 1, 100, 101, 91, 100},
    {"Keys1To100Stage110PlaysRow100", 1, 100, 110, 100, 99},
    {"Keys1To100Stage111PlaysRow91", 1, 100, 111, 91, 100},
    {"Keys1To105Stage96PlaysRow96", 1, 105, 96, 96, 95},
    {"Keys1To105Stage105PlaysRow105", 1, 105, 105, 105, 104},
    {"Keys1To105Stage106PlaysRow96", 1, 105, 106, 96, 105},
    {"Keys1To105Stage115PlaysRow105", 1, 105, 115, 105, 104},
    {"Keys1To105Stage116PlaysRow96", 1, 105, 116, 96, 105},
    {"Keys5To24Stage1PlaysRow5", 5, 24, 1, 5, 5},
    {"Keys5To24Stage21PlaysRow15", 5, 24, 21, 15, 24},
    {"Keys1To5Stage7PlaysRow2", 1, 5, 7, 2, 1},
};
// clang-format on

class PlayerDataStageRows : public PlayerDataTest, public ::testing::WithParamInterface<StageCase> {};

// The table is swapped before the stage is read, since both getters depend on it. The stage is
// written straight into the record and not through SetStage, which would raise 0 to 1 and hide how
// the getters treat a stage of 0.
TEST_P(PlayerDataStageRows, PlayTheRowsInOrderThenTheLastTenOverAndOver) {
    const StageCase& c = GetParam();
    Serve(testing_support::TablesText(c.lo, c.hi));
    GiveServerRecord(c.stage);
    EXPECT_EQ(PlayerData::GetRealStage(), c.row);
    EXPECT_EQ(PlayerData::GetLastRealStage(), c.lastRow);
}
INSTANTIATE_TEST_SUITE_P(Tables, PlayerDataStageRows, ::testing::ValuesIn(kStageCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The table starts at key 3, so the expected 3 can only come from taking the first row; a stage
// used directly as a key would give 1.
TEST_F(PlayerDataTest, WithoutAServerRecordTheStageIs1AndPlaysTheFirstRow) {
    Serve(testing_support::TablesText(3, 40));
    EXPECT_EQ(PlayerData::Stage(), 1);
    EXPECT_EQ(PlayerData::GetRealStage(), 3);
}

// ---- stored values: defaults and clamps ------------------------------------------------------

struct ValueCase {
    const char* name;
    // Runs after SetUp, on an empty store, so a case sees just what it wrote itself.
    std::function<void()> act;  // Run first; may be empty.
    // Every value is compared as an int, so the bool getters are wrapped in int{} in their cases.
    std::function<int()> read;
    int expected;
};
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << c.name;
}
// The table is built during static initialization, before any store is open. That is why it holds
// lambdas and not values: the calls to PlayerData must wait until the test body runs. Clamps sit
// in different places: RestoreCount is stored as given and limited to 5..7 when read, while
// SelectTheme is raised to at least 1 when written and limited from above when read.
const ValueCase kValueCases[] = {
    // Nothing stored.
    {"CoinStartsAt0", {}, [] { return PlayerData::Coin(); }, 0},
    {"StarNumStartsAtGlobalRow2", {}, [] { return PlayerData::StarNum(); }, 20},
    {"EcpmStartsAt15", {}, [] { return PlayerData::Ecpm(); }, 15},
    {"RestoreCountStartsAt5", {}, [] { return PlayerData::RestoreCount(); }, 5},
    {"SelectThemeStartsAt1", {}, [] { return PlayerData::SelectTheme(); }, 1},
    {"MiaoShaHourStartsAtMinus1", {}, [] { return PlayerData::MiaoShaHour(); }, -1},
    {"MiaoShaSelectedStartsAtMinus1", {}, [] { return PlayerData::MiaoShaSelected(); }, -1},
    {"QiangTiHourStartsAt1", {}, [] { return PlayerData::QiangTiHour(); }, 1},
    {"QiangTiMinuteStartsAt1", {}, [] { return PlayerData::QiangTiMinute(); }, 1},
    {"HapticStartsOn", {}, [] { return int{PlayerData::Haptic()}; }, 1},
    {"ShowQQStartsOn", {}, [] { return int{PlayerData::ShowQQ()}; }, 1},
    {"AgreeStartsOff", {}, [] { return int{PlayerData::Agree()}; }, 0},
    {"ShortCutStartsOff", {}, [] { return int{PlayerData::hasShortCut()}; }, 0},
    // Setters and their clamps.
    {"CoinSetToMinus5Reads0", [] { PlayerData::SetCoin(-5); }, [] { return PlayerData::Coin(); }, 0},
    {"StarNumSetToMinus1Reads0", [] { PlayerData::SetStarNum(-1); }, [] { return PlayerData::StarNum(); }, 0},
    {"EcpmSetTo1Reads1", [] { PlayerData::SetEcpm(1); }, [] { return PlayerData::Ecpm(); }, 1},
    {"EcpmSetTo0Reads1", [] { PlayerData::SetEcpm(0); }, [] { return PlayerData::Ecpm(); }, 1},
    {"EcpmSetTo2Reads2", [] { PlayerData::SetEcpm(2); }, [] { return PlayerData::Ecpm(); }, 2},
    {"RestoreCountStored1Reads5", [] { PlayerData::SetRestoreCount(1); },
     [] { return PlayerData::RestoreCount(); }, 5},
    {"RestoreCountStored6Reads6", [] { PlayerData::SetRestoreCount(6); },
     [] { return PlayerData::RestoreCount(); }, 6},
    {"RestoreCountStored9Reads7", [] { PlayerData::SetRestoreCount(9); },
     [] { return PlayerData::RestoreCount(); }, 7},
    {"RestoreCountIsStoredUnclamped", [] { PlayerData::SetRestoreCount(9); },
     [] { return PlayerData::GetInt("_rstCount"); }, 9},
    {"SelectThemeSetTo0Stores1", [] { PlayerData::SetSelectTheme(0); },
     [] { return PlayerData::GetInt("_theme"); }, 1},
    {"SelectThemeStored4ReadsThemeMax2",
     [] {
         // Stage 11 sets the upper limit: its row has theme 1 + (11 - 1) / 10 % 3 = 2 in the
         // fixture's table, so the stored 4 reads as 2.
         GiveServerRecord(11);
         PlayerData::SetSelectTheme(4);
     },
     [] { return PlayerData::SelectTheme(); }, 2},
    {"DailyPlayerCountSetTo600Reads500", [] { PlayerData::SetDailyPlayerCount(600); },
     [] { return PlayerData::dailyPlayerCount(); }, 500},
    {"StageSetTo0Is1",
     [] {
         // SetStage stops the process when there is no server record, so one has to be given
         // first.
         GiveServerRecord(5);
         PlayerData::SetStage(0);
     },
     [] { return PlayerData::Stage(); }, 1},
    {"StageSetTo2Is2",
     [] {
         // Starting from 5 shows that the stage may also go down; SetStage does not hold it at the
         // highest stage reached.
         GiveServerRecord(5);
         PlayerData::SetStage(2);
     },
     [] { return PlayerData::Stage(); }, 2},
    {"TaskCountersUseTheTaskIdKeyText", [] { PlayerData::SetInt("taskId_2", 4); },
     [] { return PlayerData::GetInt(std::string(PlayerData::KeyName(ePlayerKey::taskId)) + "_2"); }, 4},
};

class PlayerDataValue : public PlayerDataTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(PlayerDataValue, ReadsAsExpected) {
    // Calling an empty std::function throws std::bad_function_call, and the cases for unset values
    // leave it empty.
    if (GetParam().act) {
        GetParam().act();
    }
    EXPECT_EQ(GetParam().read(), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Stored, PlayerDataValue, ::testing::ValuesIn(kValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerDataTest, DailyCountersDrawTheirDefaults) {
    // The fake reward is drawn once and kept; the player count is drawn anew until one is stored.
    const int money = PlayerData::DailyRewardFakeMoney();
    // The upper bound is exclusive: 40 to 59 are the possible draws.
    EXPECT_THAT(money, AllOf(Ge(40), Lt(60)));
    EXPECT_EQ(PlayerData::DailyRewardFakeMoney(), money);
    EXPECT_THAT(PlayerData::dailyPlayerCount(), AllOf(Ge(100), Lt(150)));
    // Two separate draws could be equal by chance, so the check is that no key was written, not
    // that two reads differ.
    EXPECT_FALSE(PlayerPrefs::HasKey("dailyPlayerCount"));
}

TEST_F(PlayerDataTest, ANewPlayerGetsAGeneratedNameThatIsKept) {
    const std::string name = PlayerData::Name();
    EXPECT_FALSE(name.empty());
    // Reading the name is what stores it. The raw key is checked before the second call to Name(),
    // so that call cannot be the one that wrote it.
    EXPECT_EQ(PlayerData::GetString("_name"), name);
    EXPECT_EQ(PlayerData::Name(), name);
}

TEST_F(PlayerDataTest, AGeneratedNameIsAFirstOrMiddlePartFollowedByAnEnding) {
    // A std::map keeps its keys in byte order, and the ElementsAre below lists them that way: 小
    // begins with byte E5, 赵 with E8, 钱 and 阿 with E9, followed by 92 and 98.
    std::map<std::string, int> firstParts;
    // Enough draws for each of the four first parts to turn up. The fixture's fixed random seed
    // makes the outcome the same on every run.
    for (int i = 0; i < 200; ++i) {
        const std::string name = PlayerData::GetRandomName();
        // This must be an ASSERT: the next line cuts off the ending and relies on its being there.
        ASSERT_TRUE(name.ends_with("明") || name.ends_with("红")) << name;
        // Sizes are in bytes, and both endings take three bytes in UTF-8, so one length serves for
        // either. 小明 is 6 bytes; 6 - 3 leaves the 3 bytes of 小.
        ++firstParts[name.substr(0, name.size() - std::string("明").size())];
    }
    // Both parts of both rows are drawn: before (赵, 钱) and middle (小, 阿).
    EXPECT_THAT(firstParts, ElementsAre(Pair("小", testing::Gt(0)), Pair("赵", testing::Gt(0)),
                                        Pair("钱", testing::Gt(0)), Pair("阿", testing::Gt(0))));
}

// ---- coins and the stage ---------------------------------------------------------------------

TEST_F(PlayerDataTest, AddCoinPlaysBuyThenRaisesAddGoldWithTheOldAndTheStoredBalance) {
    PlayerData::SetCoin(20);
    std::vector<std::pair<int, int>> raised;
    // The handler runs inside AddCoin, so its two checks prove the order: the sound is already
    // playing and the new balance already stored when the event is raised. The list it writes to
    // is declared first and so outlives the connection.
    eng::Connection listening = EventCenter::AddGold.Subscribe([&raised](int from, int to) {
        EXPECT_TRUE(IsPlaying("buy"));
        EXPECT_EQ(PlayerData::Coin(), to);
        raised.emplace_back(from, to);
    });
    // 20 + 30 gives the pair (20, 50).
    PlayerData::AddCoin(30);
    // 50 - 80 would be -30. Both the store and the event carry the limited value, so listeners get
    // (50, 0) and not the raw sum.
    PlayerData::AddCoin(-80);  // Never below 0.
    EXPECT_THAT(raised, ElementsAre(Pair(20, 50), Pair(50, 0)));
}

TEST_F(PlayerDataTest, SetStageStoresTheStageThenReportsItToTheServer) {
    GiveServerRecord(5);
    std::vector<int> stageWhenReported;
    // The observer sees each request as it is sent, which lets it read the stored stage at that
    // very moment.
    eng::HttpClient::Get().SetSendObserver([&](const eng::HttpRequest& request) {
        // Keeps the end of the URL and drops what stands before "&type=". If that text were not in
        // the URL, substr would throw and the test would fail.
        calls_.push_back(request.url.substr(request.url.find("&type=")));
        stageWhenReported.push_back(PlayerData::Stage());
    });
    PlayerData::SetStage(6);
    // The limit applies before the report: the server is told dstage=1, never -3.
    PlayerData::SetStage(-3);
    // The observer holds references to this test's locals, so it has to be taken out before they
    // go out of scope.
    eng::HttpClient::Get().SetSendObserver({});
    eng::HttpClient::Get().Reset();
    EXPECT_THAT(calls_, ElementsAre("&type=6&dstage=6", "&type=6&dstage=1"));
    EXPECT_THAT(stageWhenReported, ElementsAre(6, 1));
}

// A plain TEST without the fixture, in a suite whose name ends in DeathTest, which GoogleTest runs
// ahead of the other suites.
TEST(PlayerDataStageDeathTest, SettingTheStageBeforeTheFirstServerRecordStops) {
    // Drops any server record an earlier test left in the process; with one in place SetStage
    // would not stop.
    PlayerData::ResetProcessState();
    // The statement runs in a child process, so the crash leaves this one alive. The text is
    // matched against what the child wrote to stderr.
    EXPECT_DEATH(PlayerData::SetStage(3), "no server record yet");
}

// ---- taking a server reply in ----------------------------------------------------------------

TEST_F(PlayerDataTest, AFirstReplyFliesStarsOpensNoMoneyWindowAndIsAppliedBeforeTheRefresh) {
    // The checks passed to Record run while the event is being raised, so they show how far
    // SetServerData has got at each of the two points.
    Record(EventCenter::FlyStarRedPacket, "FlyStarRedPacket", [] {
        // The reply below says redOpen is true, yet it already reads false here, so the flag is
        // cleared before the first event goes out.
        EXPECT_FALSE(PlayerData::serverData()->redOpen);
        EXPECT_EQ(PlayerData::QiangTiHour(), 1);  // The day's first-login work comes after.
    });
    Record(EventCenter::RefreshRegularRedPacket, "RefreshRegularRedPacket", [] {
        // The default is 1, so -1 shows that the first-login work has run by the time of the
        // refresh.
        EXPECT_EQ(PlayerData::QiangTiHour(), -1);
        EXPECT_EQ(PlayerData::QiangTiMinute(), -1);
        EXPECT_THAT(PlayerData::DailyRewardFakeMoney(), AllOf(Ge(40), Lt(60)));
        // The generated ranking is already stored too, not just computed, since this getter reads
        // it back.
        EXPECT_EQ(PlayerData::dailyRewardDatas().value().size(), 50u);
        // One row, where the fixture's table has two: the reply's table is in force before
        // listeners refresh. The ASSERT leaves just this lambda, which keeps at(9) from throwing
        // on a missing row.
        ASSERT_EQ(Configs::redPacket().size(), 1u);
        EXPECT_FLOAT_EQ(Configs::redPacket().at(9).money, 2.5f);
        EXPECT_THAT(PlayerData::serverData()->dailyRewardDatas,
                    ElementsAre(Pair(1, testing::_), Pair(2, testing::_), Pair(3, testing::_)));
    });
    const std::string reply = Reply({{"stage", 12},
                                     {"starMoney", 1.5},
                                     {"redPacketMoney", 3.0},
                                     {"redOpen", true},
                                     {"firstLoginToday", true},
                                     {"redPacket", {{"9", {{"level", 9}, {"money", 2.5}}}}}});
    // Notices are asked for, and redPacketMoney is 3.0, yet a first reply opens no gain window.
    // The 1.5 of starMoney does raise the star event.
    ASSERT_TRUE(PlayerData::SetServerData(reply, true));
    EXPECT_THAT(calls_, ElementsAre("FlyStarRedPacket", "RefreshRegularRedPacket"));
    EXPECT_EQ(PlayerData::Stage(), 12);
    EXPECT_FALSE(PlayerData::serverData()->redOpen);
}

// The two balances are compared separately. A balance that shrank or stayed equal gives no notice,
// and the refresh follows every accepted reply whatever the balances did.
struct NoticeCase {
    const char* name;
    // Sent in a first reply, which sets the record that the second one is compared with.
    float oldStarMoney, oldRedPacketMoney;
    float newStarMoney, newRedPacketMoney;
    // Passed as the second argument of the second SetServerData call. When false, growth is taken
    // in silently.
    bool notice;
    // The whole list is compared, so a call too many fails as surely as a missing one. When both
    // balances grew, the gain window comes before the star event.
    std::vector<std::string> calls;  // Expected, in order, after the second reply.
};
void PrintTo(const NoticeCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const NoticeCase kNoticeCases[] = {
    {"RedPacketGrewWithNotice", 0, 1.0f, 0, 1.5f, true,
     {"GainMoneyUI(0.50)", "RefreshRegularRedPacket"}},
    {"RedPacketGrewWithoutNotice", 0, 1.0f, 0, 1.5f, false, {"RefreshRegularRedPacket"}},
    {"RedPacketShrank", 0, 1.5f, 0, 1.0f, true, {"RefreshRegularRedPacket"}},
    {"RedPacketUnchanged", 0, 1.0f, 0, 1.0f, true, {"RefreshRegularRedPacket"}},
    {"StarMoneyGrewWithNotice", 1.0f, 0, 1.25f, 0, true, {"FlyStarRedPacket", "RefreshRegularRedPacket"}},
    {"StarMoneyGrewWithoutNotice", 1.0f, 0, 1.25f, 0, false, {"RefreshRegularRedPacket"}},
    {"StarMoneyShrank", 1.25f, 0, 1.0f, 0, true, {"RefreshRegularRedPacket"}},
    {"BothGrewTheGainWindowComesFirst", 0, 0.1f, 0.2f, 0.35f, true,
     {"GainMoneyUI(0.25)", "FlyStarRedPacket", "RefreshRegularRedPacket"}},
};
// clang-format on

// The gain window as the second reply meets it: it records the amount it is handed.
class RecordingGainWindow final : public UIBase, public GainMoneyReceiver {
public:
    // Not owned. The factory points it at the fixture's calls_, and it must be set before SetData,
    // which uses it unchecked.
    std::vector<std::string>* calls = nullptr;
    // The callback is dropped and never called, so nothing that waits for the window to finish
    // will run in these tests.
    void SetData(float amountYuan, std::function<void()> /*cb*/) override {
        // Two decimals keep binary rounding out of the text: growing from 0.1 to 0.35 is recorded
        // as 0.25.
        calls->push_back(fmt::format("GainMoneyUI({:.2f})", amountYuan));
    }
};

class PlayerDataSecondReply : public PlayerDataTest, public ::testing::WithParamInterface<NoticeCase> {
protected:
    void SetUp() override {
        // The base comes first, because it opens the store and loads the tables that the replies
        // below work with.
        PlayerDataTest::SetUp();
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::RegisterEngineComponents();
        // Puts the recording window in the place of the real one. The lambda keeps this fixture's
        // address, so TearDown has to remove it before the fixture is destroyed.
        UIRegistry::RegisterFactory(eUIType::GainMoneyUI, [this] {
            auto window = std::make_unique<RecordingGainWindow>();
            window->calls = &calls_;
            return window;
        });
    }
    // Undoes SetUp in reverse: first the factory that points at this object, then the settings,
    // and last the base, which resets the process and closes the store.
    void TearDown() override {
        UIRegistry::Unregister(eUIType::GainMoneyUI);
        eng::Settings::Reset();
        PlayerDataTest::TearDown();
    }
};

TEST_P(PlayerDataSecondReply, ShowsWhatGrewWhenAskedTo) {
    const NoticeCase& c = GetParam();
    // A silent first reply. The listeners are added after it, so its own events stay out of calls_
    // and only those of the second reply are compared.
    ASSERT_TRUE(PlayerData::SetServerData(
        Reply({{"starMoney", c.oldStarMoney}, {"redPacketMoney", c.oldRedPacketMoney}}), false));
    Record(EventCenter::FlyStarRedPacket, "FlyStarRedPacket");
    Record(EventCenter::RefreshRegularRedPacket, "RefreshRegularRedPacket");
    ASSERT_TRUE(PlayerData::SetServerData(
        Reply({{"starMoney", c.newStarMoney}, {"redPacketMoney", c.newRedPacketMoney}}), c.notice));
    EXPECT_EQ(calls_, c.calls);
}
INSTANTIATE_TEST_SUITE_P(Balances, PlayerDataSecondReply, ::testing::ValuesIn(kNoticeCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerDataTest, AReplyThatIsNotTheDaysFirstLeavesTheDailyValuesAlone) {
    // 9 is neither the default 1 nor the -1 that the first-login work writes, so either kind of
    // overwriting would show.
    PlayerData::SetQiangTiHour(9);
    PlayerData::SetDailyRewardFakeMoney(45);
    ASSERT_TRUE(PlayerData::SetServerData(Reply({{"firstLoginToday", false}}), true));
    EXPECT_EQ(PlayerData::QiangTiHour(), 9);
    EXPECT_EQ(PlayerData::QiangTiMinute(), 1);
    EXPECT_EQ(PlayerData::DailyRewardFakeMoney(), 45);
    // No ranking was generated either: the key would exist if one had been stored.
    EXPECT_FALSE(PlayerPrefs::HasKey("dailyRewardDatas"));
}

TEST_F(PlayerDataTest, DailyRewardSlotsDefaultToTheTableUnlessTheServerSentThem) {
    // The reply holds nothing but the id, so the slots have to come from the design table.
    ASSERT_TRUE(PlayerData::SetServerData(Reply(), false));
    std::vector<std::pair<int, float>> slots;
    for (const auto& [key, slot] : PlayerData::serverData()->dailyRewardDatas) {
        EXPECT_EQ(slot.id, key);
        slots.emplace_back(key, slot.exp);
    }
    // Ids 1 to 3 come from the fixture's dailyReward rows, but exp does not: the table has 10, 20
    // and 40 there, and the slots start at 0.
    EXPECT_THAT(slots, ElementsAre(Pair(1, 0.0f), Pair(2, 0.0f), Pair(3, 0.0f)));

    ASSERT_TRUE(
        PlayerData::SetServerData(Reply({{"dailyRewardDatas", {{"2", {{"id", 2}, {"exp", 4.5}}}}}}), false));
    // Slots the server sends stand alone. They are not merged with the table's, so slots 1 and 3
    // are gone.
    ASSERT_EQ(PlayerData::serverData()->dailyRewardDatas.size(), 1u);
    EXPECT_FLOAT_EQ(PlayerData::serverData()->dailyRewardDatas.at(2).exp, 4.5f);
}

struct BadReplyCase {
    const char* name;
    std::string reply;
    // Matched as a part of the message. For a wrong type it starts with the path of the member,
    // down to the row key, as in redPacket.3.money.
    const char* message;  // Expected in the error message.
};
void PrintTo(const BadReplyCase& c, std::ostream* os) {
    *os << c.name;
}
// Each reply carries an id containing "secret", the word the test looks for in the error. The
// cut-off cases matter most for this, because a JSON parser's own message tends to quote the text
// it read last, and in UnterminatedId that is the id itself.
const BadReplyCase kBadReplies[] = {
    {"CutShort", R"({"_id":"player-secret-42","stage":)", "not JSON"},
    {"UnterminatedId", R"({"_id":"player-secret-42)", "not JSON"},
    {"AList", R"([{"_id":"player-secret-42"}])", "expected an object"},
    {"AStageAsText", R"({"_id":"player-secret-42","stage":"12"})", "stage: expected an int, got string"},
    {"ALadderRowWithTextMoney", R"({"_id":"player-secret-42","redPacket":{"3":{"money":"0.3"}}})",
     "redPacket.3.money: expected a number"},
};

class PlayerDataBadReply : public PlayerDataTest, public ::testing::WithParamInterface<BadReplyCase> {};

TEST_P(PlayerDataBadReply, FailsAndKeepsTheRecordItHad) {
    // Gives a good record with stage 5 first; without it there would be nothing to show that a
    // refused reply changes nothing.
    ASSERT_TRUE(PlayerData::SetServerData(Reply({{"stage", 5}}), false));
    Record(EventCenter::FlyStarRedPacket, "FlyStarRedPacket");
    Record(EventCenter::RefreshRegularRedPacket, "RefreshRegularRedPacket");
    // Notices are asked for, so a reply taken in even partly would have the chance to raise an
    // event.
    const eng::Result<void> applied = PlayerData::SetServerData(GetParam().reply, true);
    ASSERT_FALSE(applied);
    EXPECT_THAT(applied.error().message, HasSubstr(GetParam().message));
    EXPECT_THAT(applied.error().message, Not(HasSubstr("secret")));  // The id is a credential.
    EXPECT_EQ(PlayerData::Stage(), 5);
    EXPECT_THAT(calls_, IsEmpty());
    // Still the fixture's two rows. In the ladder case the reply brings a table of its own with
    // one bad row, and none of it may reach Configs.
    EXPECT_EQ(Configs::redPacket().size(), 2u);
}
INSTANTIATE_TEST_SUITE_P(Replies, PlayerDataBadReply, ::testing::ValuesIn(kBadReplies),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerDataTest, TheServersTablesReplaceTheResourceRowsUntilConfigsUpdate) {
    ASSERT_EQ(Configs::redPacket().size(), 2u);
    ASSERT_TRUE(PlayerData::SetServerData(
        Reply({{"redPacket", {{"7", {{"level", 7}, {"money", 9.5}, {"stage", 40}}}}},
               {"redPacketGlobal", {{"5", {{"id", 5}, {"parm", 20}}}, {"6", {{"id", 6}, {"parm", 1}}}}}}),
        false));
    // The reply's table replaces the old one whole: rows 1 and 2 are gone, not kept beside row 7.
    ASSERT_EQ(Configs::redPacket().size(), 1u);
    EXPECT_FLOAT_EQ(Configs::redPacket().at(7).money, 9.5f);
    EXPECT_EQ(Configs::redPacket().at(7).stage, 40);
    EXPECT_EQ(Configs::redPacketGlobal().size(), 2u);
    EXPECT_FLOAT_EQ(Configs::redPacketGlobal().at(5).parm, 20.0f);

    // A reply that carries no tables leaves the server's copy in force.
    ASSERT_TRUE(PlayerData::SetServerData(Reply({{"stage", 3}}), false));
    EXPECT_EQ(Configs::redPacket().size(), 1u);

    // Update reads the registered "Configs/base" text again, which discards the server's copy and
    // brings back the fixture's rows.
    Configs::Update();
    ASSERT_EQ(Configs::redPacket().size(), 2u);
    EXPECT_FLOAT_EQ(Configs::redPacket().at(2).money, 0.5f);
    EXPECT_FLOAT_EQ(Configs::redPacketGlobal().at(1).parm, 0.3f);
}

// ---- the daily ranking -----------------------------------------------------------------------

TEST_F(PlayerDataTest, AFirstRankingHas50WinnersWithinTheLast30Days) {
    const eng::Result<std::vector<DailyRankData>> ranks = PlayerData::GenRandomDailyRanks();
    ASSERT_TRUE(ranks);
    ASSERT_EQ(ranks->size(), 50u);
    // The wall clock is fixed by the fixture, so this is the same time the ranking was generated
    // from, and the bounds below can be exact.
    const int64_t nowMs = eng::WallClock::NowUtcMs();
    for (size_t i = 0; i < ranks->size(); ++i) {
        // Ranks count from 1, indexes from 0.
        EXPECT_EQ((*ranks)[i].RankNo, static_cast<int>(i) + 1);
        EXPECT_THAT((*ranks)[i].time, AllOf(Ge(nowMs - 30 * 24 * kHourMs), Lt(nowMs)));
        EXPECT_FALSE((*ranks)[i].UserName.empty());
    }
    // Generating stores only the raised player count: the random default plus 50.
    EXPECT_THAT(PlayerData::GetInt("dailyPlayerCount"), AllOf(Ge(150), Lt(200)));
    // GenRandomDailyRanks only returns the list. Storing it is left to TryGenRandomDailyRanks,
    // which the next test reads back.
    EXPECT_FALSE(PlayerPrefs::HasKey("dailyRewardDatas"));
}

TEST_F(PlayerDataTest, FortyEightStoredWinnersAndFiveNewOnesAreStoredAsTheNewest50) {
    const int64_t nowMs = eng::WallClock::NowUtcMs();
    // The newest stored winner is a little over 5 x 4 hours old, so five new ones are due.
    const int64_t newestMs = nowMs - 20 * kHourMs - 10 * 60 * 1000;
    // One new winner is due for every full 4 hours since the newest stored one: 20 h 10 min / 4 h
    // = 5.04, hence 5.
    std::vector<DailyRankData> stored;
    for (int i = 0; i < 48; ++i) {
        // Newest first and one hour apart: old0 has rank 1 and the newest time, old47 has rank 48
        // and lies 47 hours before it.
        stored.push_back({i + 1, fmt::format("old{}", i), "", newestMs - i * kHourMs});
    }
    PlayerData::SetString("dailyRewardDatas", DailyRanksToJson(stored));
    // A stored count makes the last check exact. Without one the count would be a random default.
    PlayerData::SetDailyPlayerCount(100);

    ASSERT_TRUE(PlayerData::TryGenRandomDailyRanks());
    const std::vector<DailyRankData> ranks = PlayerData::dailyRewardDatas().value();
    // 48 + 5 = 53, and the list is cut to 50, which drops old45, old46 and old47.
    ASSERT_EQ(ranks.size(), 50u);
    for (size_t i = 0; i < ranks.size(); ++i) {
        // Ranks are given out anew after merging: old0 moves from rank 1 to rank 6.
        EXPECT_EQ(ranks[i].RankNo, static_cast<int>(i) + 1);
        if (i < 5) {
            EXPECT_THAT(ranks[i].UserName, Not(HasSubstr("old")));
            EXPECT_GE(ranks[i].time, newestMs);
        } else {
            // The old winners keep their order behind the five new ones: index 5 is old0 and index
            // 49 is old44.
            EXPECT_EQ(ranks[i].UserName, fmt::format("old{}", i - 5));  // The three oldest are gone.
        }
        if (i > 0) {
            // Equal times are allowed, since new winners get random times and two may coincide.
            EXPECT_LE(ranks[i].time, ranks[i - 1].time);
        }
    }
    // The count grows by the winners added, 100 + 5, and not by the length of the list.
    EXPECT_EQ(PlayerData::dailyPlayerCount(), 105);
}

// ---- stored lists ----------------------------------------------------------------------------

TEST_F(PlayerDataTest, SpecialToysStartAsEveryGroup99ToyAndAreUnlockedOnce) {
    // In the fixture's toies table just 2308 and 2309 have group 99; 2001 and 2002 belong to
    // groups 1 and 2.
    EXPECT_THAT(PlayerData::specialToeis().value(), ElementsAre(2308, 2309));
    // The first read has also written the default list to the store, as ids joined by commas.
    EXPECT_EQ(PlayerData::GetString(ePlayerKey::specialToies), "2308,2309");
    ASSERT_TRUE(PlayerData::unlockSpecialToy(2400));
    // Unlocking a toy again succeeds and adds nothing. 2400 has no row in the toies table, so an
    // unlock does not require one.
    ASSERT_TRUE(PlayerData::unlockSpecialToy(2400));
    EXPECT_EQ(PlayerData::GetString(ePlayerKey::specialToies), "2308,2309,2400");
    EXPECT_THAT(PlayerData::specialToeis().value(), ElementsAre(2308, 2309, 2400));
}

TEST_F(PlayerDataTest, MiracleLevelsStartAtZeroForEveryTypeOfTheTable) {
    // The type is the row id without its last three digits: 101001 and 101002 both belong to 101
    // and 102001 to 102, so three rows give two types.
    EXPECT_THAT(PlayerData::MiracleData().value(), ElementsAre(Pair(101, 0), Pair(102, 0)));
    EXPECT_EQ(PlayerData::GetString(ePlayerKey::miracle), R"({"101":0,"102":0})");
}

struct MiracleCase {
    const char* name;
    // Zero means nothing is stored above the start, and then the stage decides.
    int stored101;  // Stored level of type 101.
    int stage;
    int type;
    // A stored level above 0 is returned as it is, whatever the stage. At 0 the level reads 1 once
    // the stage has reached the unlock stage of level 1: for type 101 that is 5, so stage 5 gives
    // 1 and stage 4 gives 0.
    int level;  // GetMiracleLevel(type).
};
void PrintTo(const MiracleCase& c, std::ostream* os) {
    *os << c.name;
}
// The table: type 101 level 1 unlocks at stage 5, type 102 level 1 at stage 30, no rows for 103.
// clang-format off
const MiracleCase kMiracleCases[] = {
    {"AStoredLevelIsTheLevel", 3, 1, 101, 3},
    {"LevelZeroReachedByTheStageReads1", 0, 5, 101, 1},
    {"LevelZeroBelowTheUnlockStageReads0", 0, 4, 101, 0},
    {"ATypeWithoutRowsReads0", 0, 99, 103, 0},
};
// clang-format on

class PlayerDataMiracleLevel : public PlayerDataTest, public ::testing::WithParamInterface<MiracleCase> {};

TEST_P(PlayerDataMiracleLevel, Reads) {
    GiveServerRecord(GetParam().stage);
    PlayerData::SetMiracleData({{101, GetParam().stored101}, {102, 0}});
    // A type with no rows is not an error: value() must succeed for 103 as well.
    EXPECT_EQ(PlayerData::GetMiracleLevel(GetParam().type).value(), GetParam().level);
}
INSTANTIATE_TEST_SUITE_P(Levels, PlayerDataMiracleLevel, ::testing::ValuesIn(kMiracleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- broken stored values ----------------------------------------------------------------------

// Good values for the four keys that hold structured text. The winner is an hour old, so taking
// in a day's first reply adds nobody and the stored list stays as written.
void StoreGoodValues() {
    // Level 2 differs from the default 0, so a reader that quietly fell back to the default would
    // be caught.
    PlayerData::SetString(ePlayerKey::miracle, R"({"101":2})");
    PlayerData::SetString(ePlayerKey::specialToies, "2308,2309");
    PlayerData::SetString("dailyRewardDatas",
                          DailyRanksToJson({{1, "keep", "", eng::WallClock::NowUtcMs() - kHourMs}}));
    PlayerData::SetString("_items", R"({"items":[{"id":3001,"num":2}]})");
}

struct BrokenCase {
    const char* name;
    const char* key;
    const char* text;     // Stored under key; the other keys hold good values.
    // Structured keys report through the returned error, which names the key and, where it can,
    // the place inside it. The item getter returns a plain int, so for it the text is looked for
    // in the log.
    const char* message;  // What the key's readers report, or for "_items" the warning.
};
void PrintTo(const BrokenCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const BrokenCase kBrokenCases[] = {
    {"MiracleCutShort", "miracle", R"({"101":)", "miracle: not JSON"},
    {"MiracleAList", "miracle", "[1,2]", "miracle: expected an object"},
    {"MiracleATextLevel", "miracle", R"({"101":"2"})", "miracle.101: expected an int level"},
    {"SpecialToiesAWord", "specialToies", "2308,x", "specialToies: 'x' in '2308,x' is not a toy id"},
    {"SpecialToiesAnEmptyPiece", "specialToies", "2308,,2309", "specialToies: '' in"},
    {"DailyRanksAnObject", "dailyRewardDatas", R"({"RankNo":1})", "dailyRewardDatas: expected a list"},
    {"DailyRanksATextTime", "dailyRewardDatas", R"([{"time":"today"}])", "dailyRewardDatas[0].time"},
    {"ItemsCutShort", "_items", R"({"items":[{"id":3001,)", "【解析错误】ItemsManager"},
    {"ItemsATextId", "_items", R"({"items":[{"id":"3001"}]})", "【解析错误】ItemsManager"},
};
// clang-format on

class PlayerDataBrokenValue : public PlayerDataTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(PlayerDataBrokenValue, IsReportedByItsReadersAndHarmsNoOtherKey) {
    const BrokenCase& c = GetParam();
    const std::string key = c.key;
    GiveServerRecord(20);
    // All four good values go in first and the broken one then replaces its own key, so exactly
    // one is bad in each case.
    StoreGoodValues();
    PlayerData::SetString(key, c.text);

    // Every reader of the four keys, and the day's first reply, which extends the ranking.
    std::vector<std::string> errors;
    // Generic, because the calls return results of different value types; only the error matters
    // here.
    const auto note = [&errors](const auto& result) {
        if (!result) {
            errors.push_back(result.error().message);
        }
    };
    note(PlayerData::MiracleData());
    note(PlayerData::GetMiracleLevel(101));
    note(PlayerData::specialToeis());
    // 2308 is already in the good list, so this call leaves the list as it was for the checks
    // below.
    note(PlayerData::unlockSpecialToy(2308));
    note(PlayerData::dailyRewardDatas());
    note(PlayerData::GenRandomDailyRanks());
    note(PlayerData::TryGenRandomDailyRanks());
    // Read before the reply, so the number shows the stored items alone.
    const int itemsInStock = ItemsManager::GetItemNum(3001);
    // The reply has to be accepted even when the stored ranking is broken and the first-login work
    // cannot extend it. A bad local value must not cost the player the server's record.
    ASSERT_TRUE(PlayerData::SetServerData(Reply({{"firstLoginToday", true}}), false));

    if (key == "_items") {
        EXPECT_THAT(errors, IsEmpty());
        // Unreadable items count as none in stock.
        EXPECT_EQ(itemsInStock, 0);
        EXPECT_TRUE(log_.Contains(c.message));
    } else {
        // One error from each reader of the broken key. Miracle levels and special toys have two
        // readers each; the ranking has three: the getter and both generating calls.
        EXPECT_EQ(errors.size(), key == "dailyRewardDatas" ? 3u : 2u);
        for (const std::string& error : errors) {
            EXPECT_THAT(error, HasSubstr(c.message));
        }
    }
    EXPECT_EQ(PlayerData::GetString(key), c.text);  // Reported, never overwritten.
    // The broken key is left out of its own check, since value() would be called on a failed
    // result.
    if (key != "miracle") {
        EXPECT_THAT(PlayerData::MiracleData().value(), ElementsAre(Pair(101, 2)));
    }
    if (key != "specialToies") {
        EXPECT_THAT(PlayerData::specialToeis().value(), ElementsAre(2308, 2309));
    }
    if (key != "dailyRewardDatas") {
        const std::vector<DailyRankData> ranks = PlayerData::dailyRewardDatas().value();
        // Still one winner after two generating calls and a first-login reply: he is one hour old,
        // and 1 / 4 gives no full interval.
        ASSERT_EQ(ranks.size(), 1u);
        EXPECT_EQ(ranks[0].UserName, "keep");
    }
    if (key != "_items") {
        EXPECT_EQ(itemsInStock, 2);
    }
}
INSTANTIATE_TEST_SUITE_P(Keys, PlayerDataBrokenValue, ::testing::ValuesIn(kBrokenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a restart -------------------------------------------------------------------------------

TEST_F(PlayerDataTest, ValuesSurviveClosingAndReopeningTheStore) {
    const eng::test::TempDir dir("brightlake-playerdata-restart");
    const std::string path = dir.File("prefs.db");
    // Switches from the in-memory store SetUp opened to a file, since only a file can outlast
    // Close.
    ASSERT_TRUE(PlayerPrefs::Open(path));
    PlayerData::SetCoin(120);
    PlayerData::SetName("湖边玩家");
    PlayerData::SetRestoreCount(6);
    PlayerData::SetEcpm(40);
    PlayerData::SetAgree(true);
    PlayerData::SetMiracleData({{101, 3}, {102, 1}});
    ASSERT_TRUE(PlayerData::unlockSpecialToy(2400));
    ItemsManager::AddItem(3001, 2);

    PlayerPrefs::Close();
    // Clears what PlayerData holds in memory, so that the values below have to come from the file.
    PlayerData::ResetProcessState();
    ASSERT_TRUE(PlayerPrefs::Open(path));
    EXPECT_EQ(PlayerData::Coin(), 120);
    EXPECT_EQ(PlayerData::Name(), "湖边玩家");
    // 6 lies inside the 5..7 read limits and differs from the default 5, so it shows the stored
    // value itself. The same holds for Ecpm, where 40 stands against a default of 15.
    EXPECT_EQ(PlayerData::RestoreCount(), 6);
    EXPECT_EQ(PlayerData::Ecpm(), 40);
    EXPECT_TRUE(PlayerData::Agree());
    EXPECT_THAT(PlayerData::MiracleData().value(), ElementsAre(Pair(101, 3), Pair(102, 1)));
    EXPECT_THAT(PlayerData::specialToeis().value(), ElementsAre(2308, 2309, 2400));
    EXPECT_EQ(ItemsManager::GetItemNum(3001), 2);

    // TearDown runs after this body has ended and dir is already destroyed, so the file is closed
    // here while its directory still exists.
    PlayerPrefs::Close();
}

}  // namespace
}  // namespace game
