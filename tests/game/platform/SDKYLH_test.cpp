// Tests for the vor adapter: the adInterval gate on rewarded videos (what is refused, what moves
// the clock, what a grant changes), the stored callback running once however many answers come,
// interstitial answers, vibration through the haptics setting and events reaching the analytics.
#include "game/platform/SDKYLH.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Settings.h"
#include "engine/core/GameObject.h"
#include "engine/haptics/Haptics.h"
#include "game/platform/AndroidCall.h"
#include "game/platform/SDKManager.h"
#include "game/platform/TesterVideo.h"
#include "tests/game/platform/PlatformFixture.h"

namespace game {
namespace {

using ::testing::ElementsAre;
using testing_support::PlatformTest;

// The entry a refusal leaves in calls_. It is compared as a whole, so it has to change together
// with the message shown to the player.
constexpr const char* kTooOften = "UIManager::ShowMessage(广告拉取过于频繁)";

// One run of requests against a single adapter. waitsSec and granted hold one entry per request
// and must have the same length.
struct IntervalCase {
    const char* name;               // Read as part of the test name.
    std::optional<int> adInterval;  // Of the server record; none: no record has arrived yet.
    std::vector<double> waitsSec;   // Before each request (the first request comes after waitsSec[0]).
    std::vector<bool> granted;      // What each request's close receives.
};
// Lets a failure show the case name rather than the raw bytes of the struct.
void PrintTo(const IntervalCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const IntervalCase kIntervalCases[] = {
    {"TheFirstRequestIsNeverRefused", 2000000000, {0}, {true}},
    {"ThirtySecondsAfterIsRefused", 30, {0, 30}, {true, false}},
    {"ThirtyOneSecondsAfterIsGranted", 30, {0, 31}, {true, true}},
    {"AHalfSecondOverIsGranted", 30, {0, 30.5}, {true, true}},
    {"ARefusedRequestDoesNotMoveTheClock", 30, {0, 20, 11}, {true, false, true}},
    {"WithoutARecordTheGapIsFiveSeconds", std::nullopt, {0, 5, 1}, {true, false, true}},
    {"AZeroIntervalStillRefusesTheSameInstant", 0, {0, 0, 1}, {true, false, true}},
};
// clang-format on

class SDKYLHVideoRequests : public PlatformTest, public ::testing::WithParamInterface<IntervalCase> {};

// The gap has to be longer than the interval, not equal to it, and it is counted from the last
// granted request. With interval 30 and waits 0, 20, 11 the requests come at 0, 20 and 31 seconds:
// the second is refused, the third is 31 seconds after the first and granted. If the refusal had
// moved the clock, the third gap would be 11 and refused too.
TEST_P(SDKYLHVideoRequests, AreGrantedOnlyOutsideTheInterval) {
    const IntervalCase& c = GetParam();
    // GiveServerRecord comes first because the interval is written into the record it provides.
    // Without a value the record is left out, so the adapter falls back on its own gap.
    if (c.adInterval) {
        testing_support::GiveServerRecord(3);
        PlayerData::serverData()->adInterval = *c.adInterval;
    }
    SDKCoreBase& sdk = SDKManager::instance();
    std::vector<bool> got;
    int refusals = 0;
    int grants = 0;
    for (double waitSec : c.waitsSec) {
        eng::WallClock::AdvanceFake(waitSec);
        PlayerData::SetEcpm(20);  // Out of the drawn range, so a grant is seen to change it.
        // Drops the calls of earlier requests, so the lists below hold only what this one caused.
        calls_.clear();
        sdk.WatchVideo(
            VideoType::unlock, [&got](bool watched) { got.push_back(watched); }, {}, true, true);
        // Before the request the two counters add up to the answers so far, so exactly one more is
        // expected. It is an ASSERT because back() below needs an element.
        ASSERT_EQ(got.size(), static_cast<size_t>(grants + refusals + 1)) << "close ran at once, once";
        // Follows the answer actually given, so its side effects are checked either way; whether
        // it was the right answer is decided by comparing the whole sequence after the loop.
        if (got.back()) {
            ++grants;
            EXPECT_GE(PlayerData::Ecpm(), 1);
            EXPECT_LE(PlayerData::Ecpm(), 15);
            EXPECT_THAT(calls_, ElementsAre("RefreshTaskStatus"));
        } else {
            ++refusals;
            EXPECT_EQ(PlayerData::Ecpm(), 20);
            EXPECT_THAT(calls_, ElementsAre(kTooOften));
        }
    }
    EXPECT_EQ(got, c.granted);
    // For waits 0, 20, 11 this is 2: the refused request in the middle adds nothing.
    EXPECT_EQ(PlayerData::GetInt("taskId_3"), grants) << "only granted videos count for the task";
}
INSTANTIATE_TEST_SUITE_P(Intervals, SDKYLHVideoRequests, ::testing::ValuesIn(kIntervalCases),
                         [](const auto& info) { return std::string(info.param.name); });

// With the tester setting on, the vor adapter's video waits for the stand-in overlay and answers
// as the Android side would, with what the tester did.
class SDKYLHTesterVideo : public PlatformTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SDKYLHTesterVideo, AnswersWithWhatTheTesterDid) {
    const bool watched = GetParam();
    // Has to be set before the request, which otherwise is answered at once as in the tests above.
    eng::Settings::Set("testerVideos", "on");
    std::vector<bool> got;
    SDKManager::instance().WatchVideo(
        VideoType::unlock, [&got](bool w) { got.push_back(w); }, {}, true, true);
    EXPECT_TRUE(got.empty()) << "the video runs until the tester ends it";
    eng::GameObject* overlay = eng::GameObject::Find("TesterVideo");
    ASSERT_NE(overlay, nullptr);
    // Ends the video from the test. The answer arrives inside this call, so no frame has to be
    // stepped before the checks.
    overlay->GetComponent<TesterVideo>()->Finish(watched);
    EXPECT_EQ(got, std::vector<bool>{watched});
    EXPECT_EQ(PlayerData::GetInt("taskId_3"), watched ? 1 : 0) << "only a watched video counts for the task";
}

// Bool() runs the test with false and true; the names say what the tester did in each.
INSTANTIATE_TEST_SUITE_P(Ends, SDKYLHTesterVideo, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "WaitedOut" : "ClosedEarly");
});

TEST_F(PlatformTest, ARefusedVideoLeavesPreVideoTimeWhereItWas) {
    // The cast is unchecked and holds only while the fixture's default adapter is the SDKYLH one.
    auto& sdk = static_cast<SDKYLH&>(SDKManager::instance());
    // Empty until a video has been granted, so a first request has no earlier time to be measured
    // against.
    EXPECT_FALSE(sdk.preVideoTimeMs().has_value());
    sdk.WatchVideo(VideoType::reward, {}, {}, true, true);
    const std::optional<int64_t> granted = sdk.preVideoTimeMs();
    ASSERT_TRUE(granted.has_value());
    // Two seconds are inside the five-second gap that applies without a server record, so the next
    // request is refused. Had it been stored, the time would be 2000 ms later.
    eng::WallClock::AdvanceFake(2);
    sdk.WatchVideo(VideoType::reward, {}, {}, true, true);
    EXPECT_EQ(sdk.preVideoTimeMs(), granted);
}

TEST_F(PlatformTest, DrawnLevelsCoverOneToFifteenAndNothingElse) {
    testing_support::GiveServerRecord(3);
    // The fake clock stands still in the loop, so each gap is 0. That is longer than -1, while an
    // interval of 0 would refuse the same instant.
    PlayerData::serverData()->adInterval = -1;  // Every request granted.
    // Slots 0 to 16: the range 1 to 15 and one neighbour on each side. A level further out makes
    // at() throw.
    std::vector<int> seen(17, 0);
    // If the 15 levels are equally likely, each comes up about 40 times, so a level never seen
    // points to a wrong range and not to bad luck.
    for (int i = 0; i < 600; ++i) {
        SDKManager::instance().WatchVideo(VideoType::skill, {}, {}, true, false);
        ++seen.at(static_cast<size_t>(PlayerData::Ecpm()));
    }
    EXPECT_EQ(seen[0], 0);
    EXPECT_EQ(seen[16], 0);
    for (int level = 1; level <= 15; ++level) {
        EXPECT_GT(seen[static_cast<size_t>(level)], 0) << level;
    }
}

// The Android side may answer a video twice, or late; each must not pay the last reward again.
TEST_F(PlatformTest, ALateRewardCallBackDoesNotReplayTheLastReward) {
    // The messages below are addressed to this object by name, so it has to exist before they are
    // sent.
    AndroidCall::Create();
    int rewards = 0;
    SDKManager::instance().WatchVideo(
        VideoType::Continue, [&rewards](bool) { ++rewards; }, {}, true, true);
    // The request itself has already been answered here, which uses up the stored callback. What
    // follows is a second answer to the same video.
    ASSERT_EQ(rewards, 1);
    // Values the late message would visibly change: it carries level 9 and a click, against level
    // 4 and no click here.
    PlayerData::SetEcpm(4);
    PlayerData::isAdClicked = false;
    calls_.clear();

    // True means the message was delivered, not that it had an effect.
    EXPECT_TRUE(SendAndroidMessage("AndroidCall", "RewardCallBack", "true~level9~true~rewardVideo"));
    EXPECT_EQ(rewards, 1);
    EXPECT_EQ(PlayerData::Ecpm(), 4) << "an unasked-for answer changes nothing";
    EXPECT_FALSE(PlayerData::isAdClicked);
    EXPECT_TRUE(calls_.empty()) << "no task refresh either";
    EXPECT_EQ(PlayerData::GetInt("taskId_3"), 1);
}

TEST_F(PlatformTest, AnUnsolicitedRewardCallBackBeforeAnyRequestIsIgnored) {
    AndroidCall::Create();
    PlayerData::SetEcpm(6);
    // The short form of the answer, with only the result and a bare level number, is ignored just
    // the same.
    EXPECT_TRUE(SendAndroidMessage("AndroidCall", "RewardCallBack", "true~7"));
    EXPECT_EQ(PlayerData::Ecpm(), 6);
    EXPECT_TRUE(calls_.empty());
}

// The reward of one video often opens the offer of the next; that request's callback must survive.
TEST_F(PlatformTest, ACloseThatRequestsTheNextVideoKeepsThatRequestsCallback) {
    testing_support::GiveServerRecord(3);
    // The second request comes at the same instant as the first, so only a negative interval lets
    // both be granted.
    PlayerData::serverData()->adInterval = -1;
    std::vector<std::string> order;
    SDKCoreBase& sdk = SDKManager::instance();
    // The second request is made while the first callback is still running. The adapter therefore
    // has to let go of the stored callback before calling it; clearing it afterwards could wipe
    // the one the inner request has just stored.
    sdk.WatchVideo(
        VideoType::battleEnd,
        [&](bool) {
            order.push_back("first");
            sdk.WatchVideo(
                VideoType::reward, [&](bool) { order.push_back("second"); }, {}, true, false);
        },
        {}, true, false);
    EXPECT_THAT(order, ElementsAre("first", "second"));
    // One more answer after both are done: nothing is stored any more, so neither callback runs
    // again.
    sdk.WatchVideoCallback(true, 3, false, "rewardVideo");
    EXPECT_THAT(order, ElementsAre("first", "second"));
}

TEST_F(PlatformTest, AnInterstitialAnswerRunsItsCallbackOnceAndReportsEachOutcome) {
    AndroidCall::Create();
    std::vector<bool> shown;
    SDKManager::instance().CreateInterstitialAd([&shown](bool ok) { shown.push_back(ok); });
    EXPECT_TRUE(shown.empty()) << "the Android side answers, not the request";
    // The first answer uses up the callback. The second, though it reports success, finds none to
    // run, so shown keeps its single false, but it is still tracked.
    EXPECT_TRUE(SendAndroidMessage("AndroidCall", "IADRewardCallBack", "false~level0"));
    EXPECT_TRUE(SendAndroidMessage("AndroidCall", "IADRewardCallBack", "true~level8"));
    EXPECT_THAT(shown, ElementsAre(false));

    const auto lines = EventLines();
    // One line for the request and one for each of the two answers, in the order they happened.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0]["#event_name"], "iad_open");
    EXPECT_TRUE(lines[0]["properties"].empty());
    EXPECT_EQ(lines[1]["#event_name"], "iad_failed");
    EXPECT_EQ(lines[1]["properties"]["ecpmLevel"], 1) << "as stored: level 0 becomes 1";
    EXPECT_EQ(lines[2]["#event_name"], "iad_success");
    // The number is taken from the text "level8" and tracked as a plain integer.
    EXPECT_EQ(lines[2]["properties"]["ecpmLevel"], 8);
}

// The pulses are counted at the haptics device, behind the setting, so 0 means the call never got
// that far.
struct VibrateCase {
    const char* name;
    bool haptic;  // The player's setting.
    int pulses;   // Per Vibrate call.
};
const VibrateCase kVibrateCases[] = {{"HapticsOn", true, 1}, {"HapticsOff", false, 0}};

class SDKYLHVibrate : public PlatformTest, public ::testing::WithParamInterface<VibrateCase> {};

TEST_P(SDKYLHVibrate, PulsesOnlyWhenThePlayerWantsHaptics) {
    auto haptics = std::make_unique<eng::RecordingHaptics>();
    // The pointer is taken before ownership moves to Haptics, because the unique_ptr is empty
    // afterwards. Use it only while this recorder is the current one.
    eng::RecordingHaptics* recorder = haptics.get();
    eng::Haptics::SetCurrent(std::move(haptics));
    PlayerData::SetHaptic(GetParam().haptic);
    SDKManager::instance().Vibrate(50);
    EXPECT_EQ(recorder->PulseCount(), GetParam().pulses);
    // Comes after the count is read, and keeps this test's recorder from staying current in later
    // tests.
    eng::Haptics::SetCurrent(nullptr);
}
INSTANTIATE_TEST_SUITE_P(Settings, SDKYLHVibrate, ::testing::ValuesIn(kVibrateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlatformTest, AddQQGroupAsksTheAndroidSide) {
    // Called on the class, without an adapter instance. Only the start of the recorded message is
    // compared, so its wording may change freely.
    SDKYLH::AddQQGroup();
    EXPECT_THAT(calls_, ElementsAre(::testing::StartsWith("UIManager::ShowMessage(")))
        << "the desktop stand-in answers with a message";
}

}  // namespace
}  // namespace game
