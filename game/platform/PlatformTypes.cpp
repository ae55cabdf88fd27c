// PlatformTypes: the enumeration names, kept as tables indexed by value so adding a value is one row.
#include "game/platform/PlatformTypes.h"

#include <array>
#include <charconv>
#include <type_traits>

namespace game {
namespace {

// clang-format off
constexpr std::array<std::string_view, 3> kAdTypeNames = {
    "InterstitialAd", "rewardVideo", "rewardChangGuiVideoAD",
};
// Values start at 1, so row 0 holds value 1: unlock is 4 and sits at index 3. Rows must keep the
// enumerators' order, because the asserts below check only the last value against the table size.
constexpr std::array<std::string_view, 31> kVideoTypeNames = {
    "shopGet", "buqian", "reward", "unlock", "Continue", "skill", "battleEnd", "GuaJi", "OpenGame", "FullVideo",
    "Endless", "unlockToy", "ChuangGuanTiXian", "LiJiQiangTi", "ChuangGuanTiE", "QiangTiTiE", "AdsToday",
    "AdsTotal", "TongGuanHB", "SignIn", "LuckyWheel", "StarBox", "MiaoSha1", "MiaoSha2", "MiaoSha3",
    "MiaoSha1Reg", "MiaoSha2Reg", "MiaoSha3Reg", "BattleHB", "DailyTiXian", "TongGuanChaPing",
};
constexpr std::array<std::string_view, 13> kEventNames = {
    "level_start", "level_complete", "ad_click", "ad_open", "ad_success", "itemuse", "shop",
    "battleEndlessStart", "battleEndlessEnd", "rank", "iad_open", "iad_success", "iad_failed",
};
// clang-format on

static_assert(static_cast<int>(VideoType::TongGuanChaPing) == 31);
static_assert(static_cast<int>(EventName::iad_failed) == 13);

// A value cast in from a number the table does not know reads as that number, as C# prints it.
template <typename E, size_t N>
std::string NameIn(const std::array<std::string_view, N>& names, E value, int first) {
    // first is the value of the table's first row: ad_click is 3, and 3 - 1 gives index 2.
    const int index = static_cast<int>(value) - first;
    // The lower bound matters for the tables that start at 1, where a value of 0 gives index -1
    // and comes back as "0".
    if (index < 0 || index >= static_cast<int>(N)) {
        return std::to_string(static_cast<int>(value));
    }
    return std::string(names[static_cast<size_t>(index)]);
}

}  // namespace

std::string Name(eAdType type) {
    return NameIn(kAdTypeNames, type, 0);
}
std::string Name(VideoType type) {
    return NameIn(kVideoTypeNames, type, 1);
}
std::string Name(EventName name) {
    return NameIn(kEventNames, name, 1);
}

std::string ToText(const ReportValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, bool>) {
                return v ? "true" : "false";
            } else if constexpr (std::is_same_v<T, float>) {
                char text[32];
                // Without a precision, to_chars writes the shortest text that reads back as the
                // same float, so 0.35f gives "0.35" and not its longer exact expansion. It adds no
                // terminating zero, hence the string is built from the range up to end.
                const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
                return ec == std::errc{} ? std::string(text, end) : std::string("nan");
            } else if constexpr (std::is_same_v<T, int>) {
                return std::to_string(v);
            } else {
                return v;
            }
        },
        value);
}

}  // namespace game
