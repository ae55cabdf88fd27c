// PlayerData: the player's progress as the game sees it. Money, the stage and the withdrawal
// ladder belong to the game server and arrive as a whole record with every reply (serverData);
// everything else (gold, stars, toggles, guide steps, daily counters, names, cached lists) lives on
// the device in PlayerPrefs, written at once by every setter. Battle items: ItemsManager.
// Static; game thread only. A stored value that does not parse (miracle, specialToies,
// dailyRewardDatas) is reported to the caller and left as it was, never overwritten.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/ProcessReset.h"
#include "engine/core/Result.h"
#include "game/gamedata/BattleType.h"
#include "game/gamedata/DailyRankData.h"
#include "game/gamedata/MiracleData.h"
#include "protocol/RedPacketServerData.h"

namespace game {

// Stored keys; the key text is the member's name ("coin", "taskId"...). Values 0 to 20.
// clang-format off
enum class ePlayerKey {
    coin, sound, haptic, signStatus, isNew, regDate, lastLoginDate, lastOfflineEarning, offlineAdsTime,
    starNum, weekguide1, shortCut, taskId, miracle, trophy, UID, guide, weekguide2, toyguide, specialToies,
    avatar,
};
// clang-format on

class PlayerData {
public:
    static constexpr int composeNum = 3;                       // Identical toys that merge.
    static constexpr int storeMaxNum = 7;                      // Most collection slots.
    static constexpr int storeMinNum = 5;                      // Fewest collection slots.
    static inline BattleType battleType = BattleType::normal;  // Of the next or current battle.
    static inline GoldScale goldScale{};                       // Chosen at settlement; 0 before.
    static inline bool isAdClicked = false;                    // The last rewarded video was clicked.

    // The store, by ePlayerKey or by a string key used unchanged. A missing key gives `def`.
    static std::string_view KeyName(ePlayerKey key);
    static int GetInt(ePlayerKey key, int def = 0) { return GetInt(std::string(KeyName(key)), def); }
    static int GetInt(const std::string& key, int def = 0);
    static void SetInt(ePlayerKey key, int value) { SetInt(std::string(KeyName(key)), value); }
    static void SetInt(const std::string& key, int value);
    static float GetFloat(ePlayerKey key, float def = 0) { return GetFloat(std::string(KeyName(key)), def); }
    static float GetFloat(const std::string& key, float def = 0);
    static void SetFloat(ePlayerKey key, float value) { SetFloat(std::string(KeyName(key)), value); }
    static void SetFloat(const std::string& key, float value);
    static std::string GetString(ePlayerKey key, const std::string& def = "");
    static std::string GetString(const std::string& key, const std::string& def = "");
    static void SetString(ePlayerKey key, const std::string& value);
    static void SetString(const std::string& key, const std::string& value);

    // The latest server record; absent until the first reply. The reference lives for the process;
    // the client changes only stage, redOpen, certificated and extra in it.
    static std::optional<protocol::RedPacketServerData>& serverData();
    // Takes a reply in, in this order: it becomes serverData with redOpen off; the gain window
    // opens (an earlier copy, `notice`, redPacketMoney grew); FlyStarRedPacket (`notice`, starMoney
    // grew from the earlier copy's or 0); on the day's first reply the grab time is cleared, the
    // fake reward drawn and the daily ranking extended; the server's tables replace Configs'; empty
    // daily slots get the table's; RefreshRegularRedPacket. Fails, changing nothing, when the reply
    // is not a player record. A broken stored ranking is logged and does not fail it.
    [[nodiscard]] static eng::Result<void> SetServerData(std::string_view reply, bool notice);

    static int Coin();
    static void SetCoin(int value);     // Below 0 stores 0.
    static void AddCoin(int value);     // Plays "buy", adds, then raises EventCenter::AddGold(old, new).
    static int StarNum();               // Default: the global table's row 2.
    static void SetStarNum(int value);  // Below 0 stores 0.
    static int Stage();                 // serverData's stage; 1 without a server record.
    // Values below 2 become 1; stores it in serverData and reports it (HttpAdapter::StageUpdate).
    // Setting it before the first server record is a programmer error.
    static void SetStage(int value);
    static bool IsEndless() { return battleType == BattleType::endless; }
    static int ThemeMax();                  // The theme of the stage row GetRealStage() plays; 1 without one.
    static int SelectTheme();               // The stored choice, at most ThemeMax.
    static void SetSelectTheme(int value);  // Stores at least 1.
    static int RestoreCount();              // Slots unlocked, clamped to [storeMinNum, storeMaxNum].
    static void SetRestoreCount(int value);  // Stored unclamped.
    static std::string Unicode();            // The player's server id; empty for a new player.
    static void SetUnicode(const std::string& value);
    static std::string Token();
    static void SetToken(const std::string& value);
    static std::string UID();
    static void SetUID(const std::string& value);
    static std::string Avatar();
    static void SetAvatar(const std::string& value);
    static std::string Name();  // The stored name, or a new GetRandomName(); stored on every read.
    static void SetName(const std::string& value);
    static bool Agree();  // Privacy agreement given.
    static void SetAgree(bool value);
    static bool Haptic();
    static void SetHaptic(bool value);
    static bool ShowQQ();
    static void SetShowQQ(bool value);
    static bool hasShortCut();
    static void SetHasShortCut(bool value);
    static int Ecpm();               // Ad-value level sent with every request; default 15.
    static void SetEcpm(int value);  // Below 2 stores 1.
    static int MiaoShaHour();        // Flash-withdrawal hour; -1 when none.
    static void SetMiaoShaHour(int value);
    static int MiaoShaSelected();  // Flash-withdrawal choice; -1 when none.
    static void SetMiaoShaSelected(int value);
    static int QiangTiHour();  // Grab-withdrawal time; 1 by default.
    static void SetQiangTiHour(int value);
    static int QiangTiMinute();
    static void SetQiangTiMinute(int value);
    static int DailyRewardFakeMoney();  // When 0, draws 40..59, stores and returns it.
    static void SetDailyRewardFakeMoney(int value);
    static int dailyPlayerCount();  // When absent, a fresh draw of 100..149 each time (not stored).
    static void SetDailyPlayerCount(int value);  // Stores at most 500.

    // The stored winners list, newest first; empty when nothing is stored.
    [[nodiscard]] static eng::Result<std::vector<DailyRankData>> dailyRewardDatas();
    // Sorts newest first (by whole seconds of age), keeps the newest 50, numbers them 1.. and stores.
    static void SetDailyRewardDatas(std::vector<DailyRankData> ranks);
    // Special toys usable in battle. When nothing is stored: every toies row of group 99, in table
    // order, stored. Fails on stored text that is not ints joined by ",".
    [[nodiscard]] static eng::Result<std::vector<int>> specialToeis();
    [[nodiscard]] static eng::Result<void> unlockSpecialToy(int id);  // Appends once and stores.
    // Upgrade type -> level. When nothing is stored: every type of the miracle table at 0, stored.
    [[nodiscard]] static eng::Result<MiracleLevels> MiracleData();
    static void SetMiracleData(const MiracleLevels& levels);
    // The stored level when not 0; else 1 when the type's level-1 row is unlocked by Stage(), else 0.
    [[nodiscard]] static eng::Result<int> GetMiracleLevel(int type);

    // The stage-table row that Stage() plays: rows in key order, then the last ten over and over.
    static int GetRealStage();
    static int GetLastRealStage();       // The same for the previous stage.
    static std::string GetRandomName();  // From the name table's parts; empty without rows.
    // Made-up winners since the newest stored one (one per 4 hours; 50 over 30 days when none is
    // stored); raises dailyPlayerCount by their number. Does not store them.
    [[nodiscard]] static eng::Result<std::vector<DailyRankData>> GenRandomDailyRanks();
    [[nodiscard]] static eng::Result<void> TryGenRandomDailyRanks();  // Generates and stores them.

    // Back to the start of a run: no server record, battleType normal, goldScale 0, isAdClicked
    // false, battle items read again on next use. Stored keys stay. Tests and restarts.
    static void ResetProcessState();
};

inline const eng::ProcessReset::Entry kPlayerDataReset{"PlayerData", eng::ResetStage::Game,
                                                       [] { PlayerData::ResetProcessState(); }};

}  // namespace game
