// Tests for the Android side's advertisement messages: how each field reads (exact "true", the
// level with "level" removed, defaults for missing fields, the current level kept when the level
// does not read), what the adapter then stores, and messages that find no receiver.
#include "game/platform/AndroidCall.h"

#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/platform/BridgeMessages.h"
#include "game/platform/SDKManager.h"
#include "tests/game/platform/PlatformFixture.h"

namespace game {
namespace {

using testing_support::PlatformTest;

// Feeds "~"-separated strings straight to the two parsers, then sends such strings by object and
// method name through SendAndroidMessage, with RecordingAdapter in the real adapter's place to
// show what the receiver passes on. The parsers take the current level as an argument, so their
// tests need no player data; the receiver's test stores it with PlayerData::SetEcpm first. The
// value 9 is sent by no case and differs from the missing-field default of 0, so a kept level
// cannot be mistaken for a parsed or a defaulted one.
constexpr int kCurrentLevel = 9;  // PlayerData::Ecpm() when the message arrives.

// One message and what it must read as, with the fields in the order finished, level, clicked,
// type. A missing level gives 0, while a level that is present but unreadable keeps the current
// one: "true" gives 0 and "true~" gives 9. Removing "level" is a single pass, so "lelevelvel3"
// becomes "level3", which is still not a number, and 9 is kept.
struct RewardCase {
    const char* name;
    const char* args;
    bool finished;
    int level;
    bool clicked;
    // A missing type reads as "rewardVideo", but a type that is present and empty stays empty.
    const char* type;
};
// GoogleTest finds this overload by argument lookup and prints the case name in failures instead
// of the raw bytes of the struct.
void PrintTo(const RewardCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const RewardCase kRewardCases[] = {
    {"TrueAndANumber",           "true~7",                       true,  7,  false, "rewardVideo"},
    {"TrueAloneHasLevelZero",    "true",                         true,  0,  false, "rewardVideo"},
    {"UpperCaseTrueIsNotTrue",   "TRUE~level5",                  false, 5,  false, "rewardVideo"},
    {"AnUnreadableLevelKeepsIt", "false~levelx~true",            false, kCurrentLevel, true, "rewardVideo"},
    {"EveryField",               "true~level7~false~unlock",     true,  7,  false, "unlock"},
    {"ExtraFieldsAreIgnored",    "true~3~true~reward~x~y",       true,  3,  true,  "reward"},
    {"BlanksAroundTheNumber",    "true~ level12\t~false",        true,  12, false, "rewardVideo"},
    {"APlusSign",                "true~+4",                      true,  4,  false, "rewardVideo"},
    {"ANegativeLevel",           "true~-3",                      true,  -3, false, "rewardVideo"},
    {"TwoSignsDoNotRead",        "true~+-3",                     true,  kCurrentLevel, false, "rewardVideo"},
    {"TooBigForAnIntDoesNotRead","true~99999999999",             true,  kCurrentLevel, false, "rewardVideo"},
    {"LevelIsRemovedInOnePass",  "true~lelevelvel3",             true,  kCurrentLevel, false, "rewardVideo"},
    {"AnEmptyLevelDoesNotRead",  "true~",                        true,  kCurrentLevel, false, "rewardVideo"},
    {"AnEmptyTypeIsKept",        "true~1~false~",                true,  1,  false, ""},
    {"NothingAtAll",             "",                             false, 0,  false, "rewardVideo"},
    {"TrueWithBlanksIsNotTrue",  " true~2",                      false, 2,  false, "rewardVideo"},
};
// clang-format on

class RewardCallBackMessage : public ::testing::TestWithParam<RewardCase> {
protected:
    // Captures what the parsing logs for the length of each test.
    eng::LogCapture log_;
};

TEST_P(RewardCallBackMessage, ReadsItsFields) {
    const RewardCase& c = GetParam();
    const RewardCallBackArgs got = ParseRewardCallBack(c.args, kCurrentLevel);
    EXPECT_EQ(got.finished, c.finished);
    EXPECT_EQ(got.level, c.level);
    EXPECT_EQ(got.clicked, c.clicked);
    EXPECT_EQ(got.type, c.type);
}
// The generator makes the row name part of the test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Messages, RewardCallBackMessage, ::testing::ValuesIn(kRewardCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(IADRewardCallBackMessage, ReadsFinishedAndLevel) {
    eng::LogCapture log;
    struct Case {
        const char* args;
        bool finished;
        int level;
    };
    // The last row shows two rules at once: "True" is not the exact "true", and a third field is
    // ignored by this message.
    const Case cases[] = {{"true~level3", true, 3},
                          {"false", false, 0},
                          {"true~x", true, kCurrentLevel},
                          {"True~4~z", false, 4}};
    for (const Case& c : cases) {
        const IADRewardCallBackArgs got = ParseIADRewardCallBack(c.args, kCurrentLevel);
        // Streaming the arguments tells which row failed, since all rows share one test.
        EXPECT_EQ(got.finished, c.finished) << c.args;
        EXPECT_EQ(got.level, c.level) << c.args;
    }
}

TEST(AndroidCallParseInt, LogsWhatIsLeftAfterRemovingLevel) {
    eng::LogCapture log;
    EXPECT_EQ(AndroidCall::ParseInt("level11", 2), 11);
    EXPECT_EQ(AndroidCall::ParseInt("levelx", 2), 2);
    // The logged text is what remains once "level" is removed, and it is logged even when it does
    // not read as a number, as "x" below shows.
    EXPECT_TRUE(log.Contains("EcpmLevel= 11"));
    EXPECT_TRUE(log.Contains("EcpmLevel= x"));
}

// Records what reaches the adapter, so the receiver is seen to pass on what it read.
class RecordingAdapter final : public SDKCoreBase {
public:
    // The vector is borrowed, not owned, so the test can still read it after the adapter has been
    // moved into SDKManager.
    explicit RecordingAdapter(std::vector<std::string>* calls) : calls_(calls) {}
    std::string PlatformName() const override { return "test"; }
    void WatchVideoCallback(bool finish, int level, bool isClickAd, const std::string& type) override {
        // fmt writes a bool as true or false, which is the form the expected strings use.
        calls_->push_back(fmt::format("video {} {} {} {}", finish, level, isClickAd, type));
    }
    void WatchInterstitialAdCallback(bool finish, int level) override {
        calls_->push_back(fmt::format("interstitial {} {}", finish, level));
    }

private:
    std::vector<std::string>* calls_;
};

TEST_F(PlatformTest, TheReceiverHandsEachMessageToTheAdapterWithTheCurrentLevel) {
    std::vector<std::string> got;
    // Installs the recorder in place of the adapter that the fixture's SetUp put there.
    SDKManager::ResetProcessState(std::make_unique<RecordingAdapter>(&got));
    // Creates the receiver that the messages below address by the name "AndroidCall".
    AndroidCall::Create();
    PlayerData::SetEcpm(kCurrentLevel);
    for (const char* args : {"true~7", "true", "TRUE~level5", "false~levelx~true"}) {
        // True means the message found its object and method, not that the video was finished:
        // "TRUE~level5" also returns true.
        EXPECT_TRUE(SendAndroidMessage("AndroidCall", "RewardCallBack", args));
        EXPECT_TRUE(log_.Contains(std::string("RewardCallBack = ") + args));
    }
    EXPECT_TRUE(SendAndroidMessage("AndroidCall", "IADRewardCallBack", "true~levelq"));
    EXPECT_TRUE(log_.Contains("IADRewardCallBack = true~levelq"));
    // The 9 in the fourth and fifth entries is the stored level, kept because "levelx" and
    // "levelq" do not read.
    EXPECT_THAT(got,
                ::testing::ElementsAre("video true 7 false rewardVideo", "video true 0 false rewardVideo",
                                       "video false 5 false rewardVideo", "video false 9 true rewardVideo",
                                       "interstitial true 9"));
}

TEST_F(PlatformTest, AMessageToNoObjectOrNoMethodIsWarnedAndDropped) {
    AndroidCall::Create();
    EXPECT_FALSE(SendAndroidMessage("NoSuchObject", "RewardCallBack", "true~7"));
    // This name does find the receiver made above, so here it is the method lookup that fails,
    // unlike the line before.
    EXPECT_FALSE(SendAndroidMessage("AndroidCall", "NoSuchMethod", "true~7"));
    EXPECT_TRUE(log_.Contains("NoSuchObject"));
    EXPECT_TRUE(log_.Contains("NoSuchMethod"));
}

}  // namespace
}  // namespace game
