// PlatformTypes: the names the platform layer and its callers share: advertisement kinds, what a
// rewarded video is watched for (its number goes to the server as "&from="), the analytics events
// and their property maps. Names are sent as text exactly as spelled here. Any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace game {

// Advertisement kinds; only rewardVideo is used, as the default type of a completed video.
enum class eAdType { InterstitialAd = 0, rewardVideo = 1, rewardChangGuiVideoAD = 2 };

// clang-format off
enum class VideoType {
    shopGet = 1, buqian, reward, unlock, Continue, skill, battleEnd, GuaJi, OpenGame, FullVideo,
    Endless, unlockToy, ChuangGuanTiXian, LiJiQiangTi, ChuangGuanTiE, QiangTiTiE, AdsToday, AdsTotal,
    TongGuanHB, SignIn, LuckyWheel, StarBox, MiaoSha1, MiaoSha2, MiaoSha3, MiaoSha1Reg, MiaoSha2Reg,
    MiaoSha3Reg, BattleHB, DailyTiXian, TongGuanChaPing,
};

enum class EventName {
    level_start = 1, level_complete, ad_click, ad_open, ad_success, itemuse, shop, battleEndlessStart,
    battleEndlessEnd, rank, iad_open, iad_success, iad_failed,
};
// clang-format on

// The enumeration name as text ("unlock", "ad_click"); an unnamed value gives its number.
std::string Name(eAdType type);
std::string Name(VideoType type);
std::string Name(EventName name);

// One property of an event or of the player. Floats are money in yuan.
using ReportValue = std::variant<int, float, bool, std::string>;
// Properties in the order they are sent; absent (nullopt) differs from empty only in the log.
using ReportParams = std::vector<std::pair<std::string, ReportValue>>;
using OptionalReportParams = std::optional<ReportParams>;

// A value as the log and the events file show it: 7, 0.35, true, unlock.
std::string ToText(const ReportValue& value);

}  // namespace game
