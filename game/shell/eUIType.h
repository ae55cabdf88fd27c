// eUIType: every window type of the game, by its fixed number. Each value the game opens has a row
// in the data asset UIMapping (resources/data/UIMapping.json) naming its template, and a window
// class registered with UIRegistry (UIManager.h). The numbers are part of the data: never renumber.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace game {

enum class eUIType : int32_t {
    BattleUI = 0,
    LoadingUI = 1,
    MainUI = 2,
    SettingUI = 3,
    PauseUI = 4,
    CountingDownUI = 5,
    SingInUI = 6,
    DouYinShareRecordScreen = 7,
    OfflineUI = 8,
    RewardUI = 9,
    SettleFailUI = 10,
    SettleNormalUI = 11,
    SettleRewardUI = 12,
    StarsUI = 13,
    ShopUI = 14,
    UnlockToy = 15,
    ConfirmUI = 16,
    TaskUI = 17,
    MiracleUI = 18,
    BattleEndlessUI = 19,
    SettleEndlessUI = 20,
    MiracleUpgradeUI = 21,
    PauseEndlessUI = 22,
    RankUI = 23,
    BattleEndlessStartUI = 24,
    EndlessRewardUI = 25,
    SettleFailEndUI = 26,
    GuideUI = 27,
    FreeUseUI = 28,
    NormalRedPacketUI = 29,
    RedPacketRegularUI = 30,
    LoadingMaskUI = 31,
    RedPacketQiangTiUI = 32,
    ZhengDianKaiQiangUI = 33,
    LuckyWheelUI = 34,
    BattleRedPacketUI = 35,
    CertificateUI = 36,
    ExitConfirmUI = 37,
    UpdateAPKUI = 38,
    DailyRewardUI = 39,
    DailyRewardRankUI = 40,
    GainMoneyUI = 41,
    AddQQUI = 42,
    TipsUI = 43,
    CertificatePopupUI = 44,
    TiXianSuccessUI = 45,
    RichRankUI = 46,
};

inline constexpr int kUITypeCount = 47;

// The member names, by value; the data files and the log use them.
inline constexpr std::array<std::string_view, kUITypeCount> kUITypeNames = {
    "BattleUI",
    "LoadingUI",
    "MainUI",
    "SettingUI",
    "PauseUI",
    "CountingDownUI",
    "SingInUI",
    "DouYinShareRecordScreen",
    "OfflineUI",
    "RewardUI",
    "SettleFailUI",
    "SettleNormalUI",
    "SettleRewardUI",
    "StarsUI",
    "ShopUI",
    "UnlockToy",
    "ConfirmUI",
    "TaskUI",
    "MiracleUI",
    "BattleEndlessUI",
    "SettleEndlessUI",
    "MiracleUpgradeUI",
    "PauseEndlessUI",
    "RankUI",
    "BattleEndlessStartUI",
    "EndlessRewardUI",
    "SettleFailEndUI",
    "GuideUI",
    "FreeUseUI",
    "NormalRedPacketUI",
    "RedPacketRegularUI",
    "LoadingMaskUI",
    "RedPacketQiangTiUI",
    "ZhengDianKaiQiangUI",
    "LuckyWheelUI",
    "BattleRedPacketUI",
    "CertificateUI",
    "ExitConfirmUI",
    "UpdateAPKUI",
    "DailyRewardUI",
    "DailyRewardRankUI",
    "GainMoneyUI",
    "AddQQUI",
    "TipsUI",
    "CertificatePopupUI",
    "TiXianSuccessUI",
    "RichRankUI",
};

// "ConfirmUI" for eUIType::ConfirmUI; "eUIType(99)"-style values outside the table give "?".
constexpr std::string_view ToString(eUIType type) {
    const auto i = static_cast<int32_t>(type);
    return i >= 0 && i < kUITypeCount ? kUITypeNames[static_cast<size_t>(i)] : std::string_view("?");
}

// The value of a member name ("ConfirmUI"), or none.
constexpr std::optional<eUIType> ParseUIType(std::string_view name) {
    for (int i = 0; i < kUITypeCount; ++i) {
        if (kUITypeNames[static_cast<size_t>(i)] == name) {
            return static_cast<eUIType>(i);
        }
    }
    return std::nullopt;
}

}  // namespace game
