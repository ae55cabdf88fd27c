// PlayerData: the stored keys, the server record and the rules that derive values from them.
#include "game/gamedata/PlayerData.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/app/Clock.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/Utils.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

using eng::PlayerPrefs;

// In ePlayerKey order; the key text of each member is its name.
constexpr std::array<std::string_view, 21> kKeyNames = {
    "coin",           "sound",      "haptic",        "signStatus",
    "isNew",          "regDate",    "lastLoginDate", "lastOfflineEarning",
    "offlineAdsTime", "starNum",    "weekguide1",    "shortCut",
    "taskId",         "miracle",    "trophy",        "UID",
    "guide",          "weekguide2", "toyguide",      "specialToies",
    "avatar",
};

// The string keys of the store.
const std::string kAgree = "Agree";
const std::string kMiaoShaHour = "MiaoShaHour";
const std::string kMiaoShaSelected = "MiaoShaSelected";
const std::string kQiangTiHour = "QiangTiHour";
const std::string kQiangTiMinute = "QiangTiMinute";
const std::string kDailyRewardFakeMoney = "DailyRewardFakeMoney";
const std::string kEcpm = "Ecpm";
const std::string kShowQQ = "ShowQQ";
const std::string kDailyPlayerCount = "dailyPlayerCount";
const std::string kDailyRewardDatas = "dailyRewardDatas";
const std::string kUnicode = "_unicode";
const std::string kName = "_name";
const std::string kToken = "_token";
const std::string kRestoreCount = "_rstCount";
const std::string kTheme = "_theme";

constexpr int kSpecialToyGroup = 99;
constexpr int kMaxDailyRanks = 50;
constexpr int kMaxDailyPlayerCount = 500;
constexpr int64_t kFirstRankSpanSec = 30 * 24 * 3600;  // A first list spreads over the last 30 days.
constexpr int64_t kSecPerRank = 4 * 3600;              // Later, one winner per 4 hours since the newest.
constexpr int kRepeatedStageRows = 10;                 // Past the last row, the last ten repeat.

std::optional<protocol::RedPacketServerData>& ServerCopy() {
    static std::optional<protocol::RedPacketServerData> copy;
    return copy;
}

int ClampToInt(int64_t value) {
    return static_cast<int>(
        std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The stage-table row for the stage the row offset is counted from. Rows are played in key order,
// then the last ten repeat: real <= hi plays real, past hi the rows hi-9..hi come round again.
// (The old closed form, hi + ((real - 1) mod 10) - 9 past hi - 10, holds only when the keys start
// at 1 and hi is a multiple of 10; keys 1..105 sent stage 96 to row 101.) Keys are contiguous in
// the shipped table; with fewer than ten rows, all of them repeat.
int StageRow(int64_t stagesBeforeRow) {
    const auto& stages = Configs::stage();
    if (stages.empty()) {
        // The table failed to load (Configs logged why); the stage itself is the best guess.
        return ClampToInt(std::max<int64_t>(1, stagesBeforeRow + 1));
    }
    const int64_t lo = stages.begin()->first;
    const int64_t hi = stages.rbegin()->first;
    const int64_t real = std::max(lo, lo + stagesBeforeRow);
    if (real <= hi) {
        return static_cast<int>(real);
    }
    const int64_t repeated = std::min<int64_t>(kRepeatedStageRows, hi - lo + 1);
    return static_cast<int>(hi - repeated + 1 + (real - hi - 1) % repeated);
}

bool StoredFlag(const std::string& key, int def) {
    return PlayerPrefs::GetInt(key, def) == 1;
}

}  // namespace

// ---- the store -------------------------------------------------------------------------------

std::string_view PlayerData::KeyName(ePlayerKey key) {
    return kKeyNames.at(static_cast<size_t>(key));
}

int PlayerData::GetInt(const std::string& key, int def) {
    return PlayerPrefs::GetInt(key, def);
}
void PlayerData::SetInt(const std::string& key, int value) {
    PlayerPrefs::SetInt(key, value);
}
float PlayerData::GetFloat(const std::string& key, float def) {
    return PlayerPrefs::GetFloat(key, def);
}
void PlayerData::SetFloat(const std::string& key, float value) {
    PlayerPrefs::SetFloat(key, value);
}
std::string PlayerData::GetString(ePlayerKey key, const std::string& def) {
    return GetString(std::string(KeyName(key)), def);
}
std::string PlayerData::GetString(const std::string& key, const std::string& def) {
    return PlayerPrefs::GetString(key, def);
}
void PlayerData::SetString(ePlayerKey key, const std::string& value) {
    SetString(std::string(KeyName(key)), value);
}
void PlayerData::SetString(const std::string& key, const std::string& value) {
    PlayerPrefs::SetString(key, value);
}

// ---- the server record -----------------------------------------------------------------------

std::optional<protocol::RedPacketServerData>& PlayerData::serverData() {
    return ServerCopy();
}

eng::Result<void> PlayerData::SetServerData(std::string_view reply, bool notice) {
    std::optional<protocol::RedPacketServerData>& copy = ServerCopy();
    const bool hadCopy = copy.has_value();
    const float oldStarMoney = hadCopy ? copy->starMoney : 0.0f;
    const float oldRedPacketMoney = hadCopy ? copy->redPacketMoney : 0.0f;

    std::string why;
    std::optional<protocol::RedPacketServerData> record = protocol::ParseRedPacketServerData(reply, &why);
    if (!record) {
        // The reply carries the player's id (their credential), so it stays out of the message.
        return eng::Fail(
            fmt::format("SetServerData: the reply ({} bytes) is not a player record: {}", reply.size(), why));
    }
    copy = std::move(record);
    if (Utils::os() == "ios") {
        copy->certificated = true;
    }
    // The cash layer's entry points stay hidden whatever the server says.
    copy->redOpen = false;

    // The windows and listeners below must not replace or drop the record while it is applied;
    // they only read it. The copy is still looked up through `copy` after each of them.
    if (hadCopy && notice && copy->redPacketMoney > oldRedPacketMoney) {
        UIManager::ShowGainMoneyUI(copy->redPacketMoney - oldRedPacketMoney);
    }
    // Without an earlier copy the old star money counts as 0, so a first reply can fly stars.
    if (notice && copy->starMoney > oldStarMoney) {
        EventCenter::FlyStarRedPacket.Invoke();
    }
    if (copy->firstLoginToday) {
        SetQiangTiHour(-1);
        SetQiangTiMinute(-1);
        SetDailyRewardFakeMoney(eng::Random::Range(40, 60));
        // A broken stored ranking must not stop the login that brought this record, nor be
        // overwritten: it is reported here and left for the ranking window to fail on.
        if (eng::Result<void> ranks = TryGenRandomDailyRanks(); !ranks) {
            eng::Log::Warning("【解析错误】SetServerData: the daily ranking was not extended: " +
                              ranks.error().message);
        }
    }
    if (copy->redPacket) {
        Configs::SetRedPacket(*copy->redPacket);
    }
    if (copy->redPacketGlobal) {
        Configs::SetRedPacketGlobal(*copy->redPacketGlobal);
    }
    copy->SetDefault(Configs::dailyReward());
    EventCenter::RefreshRegularRedPacket.Invoke();
    return {};
}

// ---- properties ------------------------------------------------------------------------------

int PlayerData::Coin() {
    return GetInt(ePlayerKey::coin, 0);
}
void PlayerData::SetCoin(int value) {
    SetInt(ePlayerKey::coin, std::max(value, 0));
}
void PlayerData::AddCoin(int value) {
    AudioManager::PlaySound(AudioNames::buy);
    const int old = Coin();
    SetCoin(ClampToInt(int64_t{old} + value));
    EventCenter::AddGold.Invoke(old, Coin());
}

int PlayerData::StarNum() {
    const auto& global = Configs::global();
    const auto row = global.find(2);
    return GetInt(ePlayerKey::starNum, row != global.end() ? row->second.variable : 0);
}
void PlayerData::SetStarNum(int value) {
    SetInt(ePlayerKey::starNum, std::max(value, 0));
}

int PlayerData::Stage() {
    // A new player's record holds 0 until its first level is won; that is the first level, as the
    // setter stores anything below 2 as 1. Read as 0 it would skip the tutorial and win it into 1.
    return ServerCopy() ? std::max(1, ServerCopy()->stage) : 1;
}
void PlayerData::SetStage(int value) {
    ENG_ASSERT(ServerCopy().has_value(), "PlayerData::SetStage({}): no server record yet to hold the stage",
               value);
    const int stage = value < 2 ? 1 : value;
    ServerCopy()->stage = stage;
    HttpAdapter::instance().StageUpdate(stage);
}

int PlayerData::ThemeMax() {
    const auto& stages = Configs::stage();
    const auto row = stages.find(GetRealStage());
    return row != stages.end() ? row->second.theme : 1;
}
int PlayerData::SelectTheme() {
    return std::min(ThemeMax(), GetInt(kTheme, 1));
}
void PlayerData::SetSelectTheme(int value) {
    SetInt(kTheme, std::max(value, 1));
}

int PlayerData::RestoreCount() {
    return std::clamp(GetInt(kRestoreCount, 1), storeMinNum, storeMaxNum);
}
void PlayerData::SetRestoreCount(int value) {
    SetInt(kRestoreCount, value);
}

std::string PlayerData::Unicode() {
    return GetString(kUnicode);
}
void PlayerData::SetUnicode(const std::string& value) {
    SetString(kUnicode, value);
}
std::string PlayerData::Token() {
    return GetString(kToken);
}
void PlayerData::SetToken(const std::string& value) {
    SetString(kToken, value);
}
std::string PlayerData::UID() {
    return GetString(ePlayerKey::UID);
}
void PlayerData::SetUID(const std::string& value) {
    SetString(ePlayerKey::UID, value);
}
std::string PlayerData::Avatar() {
    return GetString(ePlayerKey::avatar);
}
void PlayerData::SetAvatar(const std::string& value) {
    SetString(ePlayerKey::avatar, value);
}

std::string PlayerData::Name() {
    std::string name = GetString(kName);
    if (name.empty()) {
        name = GetRandomName();
    }
    SetString(kName, name);
    return name;
}
void PlayerData::SetName(const std::string& value) {
    SetString(kName, value);
}

bool PlayerData::Agree() {
    return StoredFlag(kAgree, 0);
}
void PlayerData::SetAgree(bool value) {
    SetInt(kAgree, value ? 1 : 0);
}
bool PlayerData::Haptic() {
    return StoredFlag(std::string(KeyName(ePlayerKey::haptic)), 1);
}
void PlayerData::SetHaptic(bool value) {
    SetInt(ePlayerKey::haptic, value ? 1 : 0);
}
bool PlayerData::ShowQQ() {
    return StoredFlag(kShowQQ, 1);
}
void PlayerData::SetShowQQ(bool value) {
    SetInt(kShowQQ, value ? 1 : 0);
}
bool PlayerData::hasShortCut() {
    return StoredFlag(std::string(KeyName(ePlayerKey::shortCut)), 0);
}
void PlayerData::SetHasShortCut(bool value) {
    SetInt(ePlayerKey::shortCut, value ? 1 : 0);
}

int PlayerData::Ecpm() {
    return GetInt(kEcpm, 15);
}
void PlayerData::SetEcpm(int value) {
    SetInt(kEcpm, value < 2 ? 1 : value);
}

int PlayerData::MiaoShaHour() {
    return GetInt(kMiaoShaHour, -1);
}
void PlayerData::SetMiaoShaHour(int value) {
    SetInt(kMiaoShaHour, value);
}
int PlayerData::MiaoShaSelected() {
    return GetInt(kMiaoShaSelected, -1);
}
void PlayerData::SetMiaoShaSelected(int value) {
    SetInt(kMiaoShaSelected, value);
}
int PlayerData::QiangTiHour() {
    return GetInt(kQiangTiHour, 1);
}
void PlayerData::SetQiangTiHour(int value) {
    SetInt(kQiangTiHour, value);
}
int PlayerData::QiangTiMinute() {
    return GetInt(kQiangTiMinute, 1);
}
void PlayerData::SetQiangTiMinute(int value) {
    SetInt(kQiangTiMinute, value);
}

int PlayerData::DailyRewardFakeMoney() {
    int money = GetInt(kDailyRewardFakeMoney, 0);
    if (money == 0) {
        money = eng::Random::Range(40, 60);
        SetDailyRewardFakeMoney(money);
    }
    return money;
}
void PlayerData::SetDailyRewardFakeMoney(int value) {
    SetInt(kDailyRewardFakeMoney, value);
}

int PlayerData::dailyPlayerCount() {
    return PlayerPrefs::HasKey(kDailyPlayerCount) ? GetInt(kDailyPlayerCount) : eng::Random::Range(100, 150);
}
void PlayerData::SetDailyPlayerCount(int value) {
    SetInt(kDailyPlayerCount, std::min(value, kMaxDailyPlayerCount));
}

// ---- stored lists ----------------------------------------------------------------------------

eng::Result<std::vector<DailyRankData>> PlayerData::dailyRewardDatas() {
    return ParseDailyRanks(GetString(kDailyRewardDatas));
}

void PlayerData::SetDailyRewardDatas(std::vector<DailyRankData> ranks) {
    const int64_t nowMs = eng::WallClock::NowUtcMs();
    // Whole seconds of age, as the ranking compares them: two winners within one second keep
    // their order, so the stable sort keeps a list that is already newest first as it is.
    const auto ageSec = [nowMs](const DailyRankData& rank) { return (nowMs - rank.time) / 1000; };
    std::stable_sort(ranks.begin(), ranks.end(), [&ageSec](const DailyRankData& a, const DailyRankData& b) {
        return ageSec(a) < ageSec(b);
    });
    if (ranks.size() > kMaxDailyRanks) {
        ranks.resize(kMaxDailyRanks);
    }
    for (size_t i = 0; i < ranks.size(); ++i) {
        ranks[i].RankNo = static_cast<int>(i) + 1;
    }
    SetString(kDailyRewardDatas, DailyRanksToJson(ranks));
}

eng::Result<std::vector<int>> PlayerData::specialToeis() {
    const std::string text = GetString(ePlayerKey::specialToies);
    std::vector<int> ids;
    if (text.empty()) {
        for (const auto& [id, toy] : Configs::toies()) {
            if (toy.group == kSpecialToyGroup) {
                ids.push_back(id);
            }
        }
        SetString(ePlayerKey::specialToies, fmt::format("{}", fmt::join(ids, ",")));
        return ids;
    }
    std::string_view rest = text;
    while (true) {
        const size_t comma = rest.find(',');
        const std::string_view piece = rest.substr(0, comma);
        int id = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), id);
        if (piece.empty() || ec != std::errc{} || end != piece.data() + piece.size()) {
            return eng::Fail(fmt::format(
                "specialToies: '{}' in '{}' is not a toy id (expected ids joined by ',')", piece, text));
        }
        ids.push_back(id);
        if (comma == std::string_view::npos) {
            return ids;
        }
        rest.remove_prefix(comma + 1);
    }
}

eng::Result<void> PlayerData::unlockSpecialToy(int id) {
    eng::Result<std::vector<int>> ids = specialToeis();
    if (!ids) {
        return ids.error();
    }
    if (std::find(ids->begin(), ids->end(), id) == ids->end()) {
        ids->push_back(id);
        SetString(ePlayerKey::specialToies, fmt::format("{}", fmt::join(*ids, ",")));
    }
    return {};
}

eng::Result<MiracleLevels> PlayerData::MiracleData() {
    const std::string text = GetString(ePlayerKey::miracle);
    if (text.empty()) {
        MiracleLevels levels = DefaultMiracleData(Configs::miracle());
        SetMiracleData(levels);
        return levels;
    }
    return ParseMiracleData(text);
}

void PlayerData::SetMiracleData(const MiracleLevels& levels) {
    SetString(ePlayerKey::miracle, MiracleDataToJson(levels));
}

eng::Result<int> PlayerData::GetMiracleLevel(int type) {
    eng::Result<MiracleLevels> levels = MiracleData();
    if (!levels) {
        return levels.error();
    }
    if (const auto stored = levels->find(type); stored != levels->end() && stored->second != 0) {
        return stored->second;
    }
    for (const auto& [id, row] : Configs::miracle()) {
        if (id / 1000 == type && row.level == 1) {
            return Stage() >= row.stage ? 1 : 0;
        }
    }
    return 0;
}

// ---- derived values --------------------------------------------------------------------------

int PlayerData::GetRealStage() {
    return StageRow(int64_t{Stage()} - 1);
}

int PlayerData::GetLastRealStage() {
    return StageRow(int64_t{Stage()} - 2);
}

std::string PlayerData::GetRandomName() {
    const auto& names = Configs::name();
    if (names.empty()) {
        return "";
    }
    const int n = names.rbegin()->first;
    const auto row = [&names](int key) -> const Configs::nameItem* {
        const auto it = names.find(key);
        return it != names.end() ? &it->second : nullptr;
    };
    // Three draws in this order: first row, which of its parts, second row.
    const Configs::nameItem* first = row(eng::Random::Range(1, n + 1));
    const bool middle = eng::Random::Value() > 0.5f;
    const Configs::nameItem* second = row(eng::Random::Range(1, n + 1));
    std::string name = first != nullptr ? (middle ? first->middle : first->before) : "";
    if (second != nullptr) {
        name += second->after;
    }
    return name;
}

eng::Result<std::vector<DailyRankData>> PlayerData::GenRandomDailyRanks() {
    eng::Result<std::vector<DailyRankData>> stored = dailyRewardDatas();
    if (!stored) {
        return stored.error();
    }
    const int64_t nowMs = eng::WallClock::NowUtcMs();
    int64_t baseMs = nowMs - kFirstRankSpanSec * 1000;
    int64_t spanSec = kFirstRankSpanSec;
    int64_t count = kMaxDailyRanks;
    if (!stored->empty()) {
        baseMs = stored->front().time;  // The newest.
        spanSec = (nowMs - baseMs) / 1000;
        // A clock set back before the newest winner adds nobody.
        count = std::max<int64_t>(spanSec / kSecPerRank, 0);
    }
    SetDailyPlayerCount(ClampToInt(int64_t{dailyPlayerCount()} + count));
    const int drawSpanSec = ClampToInt(spanSec);
    std::vector<DailyRankData> ranks;
    ranks.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        DailyRankData rank;
        rank.RankNo = ClampToInt(i + 1);
        rank.UserName = GetRandomName();
        rank.time = baseMs + int64_t{eng::Random::Range(0, drawSpanSec)} * 1000;
        ranks.push_back(std::move(rank));
    }
    return ranks;
}

eng::Result<void> PlayerData::TryGenRandomDailyRanks() {
    eng::Result<std::vector<DailyRankData>> generated = GenRandomDailyRanks();
    if (!generated) {
        return generated.error();
    }
    if (generated->empty()) {
        return {};
    }
    // Parsed once already by the generator, so this read cannot fail now.
    std::vector<DailyRankData> ranks = dailyRewardDatas().value();
    ranks.insert(ranks.end(), std::make_move_iterator(generated->begin()),
                 std::make_move_iterator(generated->end()));
    SetDailyRewardDatas(std::move(ranks));
    return {};
}

void PlayerData::ResetProcessState() {
    ServerCopy().reset();
    battleType = BattleType::normal;
    goldScale = GoldScale{};
    isAdClicked = false;
    ItemsManager::Unload();
}

}  // namespace game
