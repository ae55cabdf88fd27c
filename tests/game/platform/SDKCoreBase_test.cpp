// Tests for the adapter base and the adapters that only name themselves: platform names, ad-slot
// ids from the shipped settings, what an unsupported operation logs and completes with, the typed
// video request's reports and task counter, the base report's log line, and the enum numbers the
// server and the analytics read.
#include "game/platform/SDKCoreBase.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Settings.h"
#include "game/platform/SDKAdapters.h"
#include "game/platform/SDKYLH.h"
#include "tests/game/platform/PlatformFixture.h"

namespace game {
namespace {

using testing_support::PlatformTest;

// Builds adapters directly instead of taking them from SDKManager and checks them through what
// SDKCoreBase offers. SDKWin serves as the plain base: its video, shortcut, share and interstitial
// calls complete inside the call, so the tests read results on the next line. The log is the main
// evidence, taken from a local LogCapture or, where PlayerData is involved, from the PlatformTest
// fixture. The slot id test loads the shipped file into the process-wide settings and therefore
// resets them before and after.
struct AdapterCase {
    const char* name;
    // A factory, not an instance, so every test run gets an adapter with no earlier state.
    std::function<std::unique_ptr<SDKCoreBase>()> make;
    // Not unique per adapter: SDKTT and SDKWin both answer "tt".
    const char* platform;
};
// Keeps failure output readable, as the struct holds a std::function that GoogleTest could show
// only as bytes.
void PrintTo(const AdapterCase& c, std::ostream* os) {
    *os << c.name;
}
// clang-format off
const AdapterCase kAdapters[] = {
    {"SDKYLH",  [] { return std::make_unique<SDKYLH>(); },  "vor"},
    {"SDKCSJ",  [] { return std::make_unique<SDKCSJ>(); },  "csj"},
    {"HykbSDK", [] { return std::make_unique<HykbSDK>(); }, "hykb"},
    {"VivoSDK", [] { return std::make_unique<VivoSDK>(); }, "vivo"},
    {"SDKTT",   [] { return std::make_unique<SDKTT>(); },   "tt"},
    {"SDKWin",  [] { return std::make_unique<SDKWin>(); },  "tt"},
};
// clang-format on

class EveryAdapter : public ::testing::TestWithParam<AdapterCase> {};

TEST_P(EveryAdapter, NamesItsPlatformAndOffersNoShareOrShortcut) {
    // Held through the base pointer, so the calls below go through virtual dispatch as they do in
    // the game.
    std::unique_ptr<SDKCoreBase> sdk = GetParam().make();
    EXPECT_EQ(sdk->PlatformName(), GetParam().platform);
    EXPECT_FALSE(sdk->SupportShare());
    EXPECT_FALSE(sdk->CanCreateShortCut());
}
INSTANTIATE_TEST_SUITE_P(Adapters, EveryAdapter, ::testing::ValuesIn(kAdapters),
                         [](const auto& info) { return std::string(info.param.name); });

// Ids an ad network would take: nine to eighteen digits or lower-case letters.
bool LooksLikeAnAdSlot(const std::string& id) {
    // The size check also rejects an empty id, for which all_of alone would return true. The
    // lambda takes unsigned char because isdigit and islower are undefined for negative char
    // values.
    return id.size() >= 9 && id.size() <= 18 && std::all_of(id.begin(), id.end(), [](unsigned char c) {
               return std::isdigit(c) || std::islower(c);
           });
}

TEST(AdSlotIds, FromTheShippedSettingsAreSharedAsTheAccountsAre) {
    // Clears values left by earlier tests, which could otherwise stand in for a key missing from
    // the shipped file.
    eng::Settings::Reset();
    const auto settingsFile =
        std::filesystem::path(BRIGHTLAKE_SOURCE_RESOURCES).parent_path() / "config" / "settings.json";
    // An assertion and not an expectation, because the id checks below mean nothing if the file
    // did not load.
    ASSERT_TRUE(eng::Settings::Load(settingsFile.string()));
    SDKYLH ylh;
    SDKTT tt;
    SDKCSJ csj;
    VivoSDK vivo;
    HykbSDK hykb;
    for (const std::string& id :
         {ylh.InterstitialAdId(), ylh.BannerId(), ylh.VideoId(), csj.InterstitialAdId(), csj.VideoId(),
          csj.RewardVideoId(), csj.LoadSplashVideoId(), vivo.VideoId(), vivo.RewardVideoId()}) {
        // The quotes make an empty id or a stray blank visible in the failure text.
        EXPECT_TRUE(LooksLikeAnAdSlot(id)) << "'" << id << "'";
    }
    // SDKTT shares its interstitial, banner and video ids with SDKYLH; changing one of these in
    // the settings for only one adapter fails here.
    EXPECT_EQ(tt.InterstitialAdId(), ylh.InterstitialAdId());
    EXPECT_EQ(tt.BannerId(), ylh.BannerId());
    EXPECT_EQ(tt.VideoId(), ylh.VideoId());
    EXPECT_EQ(ylh.RewardVideoId(), "");
    // The list type is spelled out because pointers to two different adapter classes give no
    // common type to deduce.
    for (const SDKCoreBase* other : std::initializer_list<const SDKCoreBase*>{&vivo, &hykb}) {
        EXPECT_EQ(other->InterstitialAdId(), csj.InterstitialAdId()) << other->PlatformName();
        EXPECT_EQ(other->LoadSplashVideoId(), csj.LoadSplashVideoId()) << other->PlatformName();
    }
    EXPECT_EQ(hykb.VideoId(), vivo.VideoId());
    EXPECT_EQ(hykb.RewardVideoId(), vivo.RewardVideoId());
    // SDKCSJ, VivoSDK and HykbSDK share the interstitial and splash ids, but the two video ids of
    // VivoSDK and HykbSDK are separate from those of SDKCSJ.
    EXPECT_NE(vivo.VideoId(), csj.VideoId());
    EXPECT_NE(vivo.RewardVideoId(), csj.RewardVideoId());
    EXPECT_EQ(SDKWin().InterstitialAdId(), "");
    // Keeps the shipped values from leaking into later tests in this process.
    eng::Settings::Reset();
}

// What the base does for an operation its platform lacks: one line naming platform and operation,
// then the caller's callback as a success.
struct UnsupportedCase {
    const char* name;
    const char* logged;                                      // After "tt平台不支持".
    std::function<void(SDKCoreBase&, int& successes)> call;  // Counts successful completions.
};
void PrintTo(const UnsupportedCase& c, std::ostream* os) {
    *os << c.name;
}
// StartRecord, ShowBanner and CreateLoadSplashAd take no callback, so their rows add 1 after the
// call simply to show that it returned. In the rows with a bool callback, n += ok adds 1 for true
// and 0 for false, so completing with a failure leaves the count at 0.
const UnsupportedCase kUnsupported[] = {
    {"StartRecord", "广告录制",
     [](SDKCoreBase& s, int& n) {
         s.StartRecord();
         ++n;
     }},
    {"ShowBanner", "banner",
     [](SDKCoreBase& s, int& n) {
         s.ShowBanner();
         ++n;
     }},
    {"CreateLoadSplashAd", "开屏广告",
     [](SDKCoreBase& s, int& n) {
         s.CreateLoadSplashAd();
         ++n;
     }},
    {"CreateShortCut", "shortCut",
     [](SDKCoreBase& s, int& n) { s.CreateShortCut([&n](bool ok) { n += ok; }); }},
    {"CreateInterstitialAd", "插屏",
     [](SDKCoreBase& s, int& n) { s.CreateInterstitialAd([&n](bool ok) { n += ok; }); }},
    {"ShareRecord", "视频分享", [](SDKCoreBase& s, int& n) { s.ShareRecord([&n] { ++n; }, {}, {}); }},
    {"WatchVideo", "观看视频",
     [](SDKCoreBase& s, int& n) {
         // The string argument selects the untyped overload; the typed one, which also reports and
         // counts the task, has its own tests below.
         s.WatchVideo(
             "unlock", [&n](bool ok) { n += ok; }, {}, true);
     }},
};

class AnUnsupportedOperation : public ::testing::TestWithParam<UnsupportedCase> {};

TEST_P(AnUnsupportedOperation, SaysSoAndCompletesAsASuccess) {
    eng::LogCapture log;
    SDKWin sdk;
    int successes = 0;
    GetParam().call(sdk, successes);
    // Exactly 1 covers two rules: the callback got a success, and it did not run twice.
    EXPECT_EQ(successes, 1);
    // The prefix starts with the adapter's own platform name, "tt" for SDKWin.
    EXPECT_EQ(log.Count(std::string("tt平台不支持") + GetParam().logged), 1);
}
INSTANTIATE_TEST_SUITE_P(Operations, AnUnsupportedOperation, ::testing::ValuesIn(kUnsupported),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SDKCoreBaseStopRecord, DoesNothingAtAll) {
    eng::LogCapture log;
    SDKWin().StopRecord(true);
    // Unlike the operations above, this one does not even log that it is unsupported.
    EXPECT_TRUE(log.Lines().empty());
}

TEST(SDKCoreBaseReport, LogsPropertiesInTheirOrder) {
    eng::LogCapture log;
    SDKWin sdk;
    // The properties are deliberately not in alphabetical order: sorting would put restart and
    // result before time_used, and the expected line would no longer match.
    sdk.Report(EventName::level_complete,
               ReportParams{{"level_id", 4}, {"time_used", 61}, {"result", 1}, {"restart", 0}});
    sdk.Report(EventName::battleEndlessStart);
    sdk.Report(EventName::ad_success, ReportParams{{"type", std::string("skill")}, {"is_click", false}});
    EXPECT_TRUE(log.Contains("Event:level_complete  level_id:4,time_used:61,result:1,restart:0,"));
    // Without properties the line has another shape: the two blanks come before the event name
    // instead of after it, and there is no trailing comma.
    EXPECT_TRUE(log.Contains("Event:  battleEndlessStart"));
    EXPECT_TRUE(log.Contains("Event:ad_success  type:skill,is_click:false,"));
}

TEST_F(PlatformTest, ATypedVideoReportsClickAndSuccessAroundTheCloseAndCountsTheTask) {
    SDKWin sdk;
    std::vector<std::string> order;
    // These two values must turn up in the ad_success line as ecpmLevel:6 and is_click:true.
    PlayerData::SetEcpm(6);
    PlayerData::isAdClicked = true;
    // Drops what the setup logged, so that the events gathered below belong to this request.
    log_.Clear();
    sdk.WatchVideo(
        VideoType::SignIn,
        [&](bool watched) {
            order.push_back(watched ? "close(true)" : "close(false)");
            // Reading the counter inside the callback is what proves the order: counting after
            // close would record "task 0" here.
            order.push_back("task " + std::to_string(PlayerData::GetInt("taskId_3")));
        },
        {}, true, true);
    EXPECT_THAT(order, ::testing::ElementsAre("close(true)", "task 1")) << "counted before close runs";
    std::vector<std::string> events;
    for (const std::string& line : log_.Lines()) {
        if (line.find("Event:") != std::string::npos) {
            // Cuts off whatever precedes "Event:", so the comparison does not depend on how the
            // logger prefixes its lines.
            events.push_back(line.substr(line.find("Event:")));
        }
    }
    EXPECT_THAT(events, ::testing::ElementsAre(
                            "Event:ad_click  type:SignIn,",
                            "Event:ad_success  type:SignIn,is_click:true,view_complete:true,ecpmLevel:6,"));
}

TEST_F(PlatformTest, ATypedVideoWithoutAutoReportReportsNothing) {
    SDKWin sdk;
    int closes = 0;
    log_.Clear();
    // The last argument turns the automatic reports off; the close callback still runs.
    sdk.WatchVideo(
        VideoType::unlockToy, [&closes](bool) { ++closes; }, {}, true, false);
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(log_.Contains("Event:"));
    // The task counter rises even without reports, so counting must not be tied to the reporting
    // flag.
    EXPECT_EQ(PlayerData::GetInt("taskId_3"), 1);
}

TEST(PlatformEnums, CarryTheNumbersTheServerAndTheReportsRead) {
    struct Case {
        VideoType type;
        int number;
        const char* name;
    };
    // A sample spread over the range, up to 31. Inserting or removing an enumerator without fixing
    // the numbers shifts the later ones, and a row after that point fails.
    const Case videos[] = {{VideoType::shopGet, 1, "shopGet"},
                           {VideoType::unlock, 4, "unlock"},
                           {VideoType::Continue, 5, "Continue"},
                           {VideoType::unlockToy, 12, "unlockToy"},
                           {VideoType::SignIn, 20, "SignIn"},
                           {VideoType::MiaoSha3Reg, 28, "MiaoSha3Reg"},
                           {VideoType::TongGuanChaPing, 31, "TongGuanChaPing"}};
    for (const Case& c : videos) {
        EXPECT_EQ(static_cast<int>(c.type), c.number) << c.name;
        // The names are read as well as the numbers: the typed video reports carry this text in
        // their type property.
        EXPECT_EQ(Name(c.type), c.name);
    }
    EXPECT_EQ(Name(EventName::level_start), "level_start");
    EXPECT_EQ(static_cast<int>(EventName::ad_success), 5);
    EXPECT_EQ(Name(EventName::iad_failed), "iad_failed");
    EXPECT_EQ(static_cast<int>(EventName::iad_failed), 13);
    EXPECT_EQ(Name(eAdType::rewardVideo), "rewardVideo");
    // A value with no enumerator prints as its number, so Name gives usable text even for an
    // unknown type.
    EXPECT_EQ(Name(static_cast<VideoType>(40)), "40");
}

}  // namespace
}  // namespace game
