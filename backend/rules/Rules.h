// Rules: the numbers of the server's rules, from a JSON file an operator edits (path in the
// settings; written with every default on first run). Loaded once at start-up and read-only
// after, so any thread may read it. A bad file stops start-up with the path of the bad member.
// Money is in fen (0.01 yuan), the ledger's unit; the record shows it in yuan.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "backend/rules/Calendar.h"
#include "engine/core/Result.h"

namespace srv {

// What a cash grant (AddMoney) does besides paying, chosen by its video purpose ("from").
enum class GrantEffect { None, SignIn, WheelSpin, MiaoShaRegister };

struct GrantRule {
    std::string account = "redPacketMoney";  // "redPacketMoney" or "starMoney".
    int64_t amountFen = 0;                   // 0: the grant pays nothing (a registration).
    int64_t dailyCap = 0;                    // Grants of this purpose per player and day.
    GrantEffect effect = GrantEffect::None;
    int64_t flashLevel = 0;  // MiaoShaRegister: the flash prize registered.
    // Past dailyCap the video still counts (adTimesToday, adTimesTotal) and the record comes back
    // without money, instead of the whole request being refused: the ladder's video conditions
    // are met by these very top-ups.
    bool countsPastCap = false;
};

// One step of the withdrawal ladder; a player withdraws the step of their regularLevel.
struct LadderStep {
    int64_t moneyFen = 0;
    int64_t stage = 0;  // The record's stage must be above it (stages passed = stage - 1).
    int64_t adToday = 0;
    int64_t adTotal = 0;
    int64_t signInDays = 0;
};

struct VersionRule {
    bool needUpdate = false;
    bool forceUpdate = false;
    std::string apkUrl;
    std::string log;
};

struct DayRule {
    int64_t freeWheelSpins = 3;                                                // Given at each reset hour.
    std::vector<int> wheelResetHours{0, 12, 18};                               // UTC+8, ascending.
    std::vector<int64_t> wheelSectorFen{30, 100, 50, 200, 80, 500, 30, 1000};  // Sector 1..8.
    std::vector<int64_t> wheelSectorWeight{30, 10, 25, 3, 25, 1, 30, 1};       // Draw weight of each.
    std::vector<int64_t> signInDayFen{30, 30, 50, 50, 80, 100, 200};           // Day 1..7 of a run.
    int64_t adIntervalSec = 5;
    int64_t chaPingRate = 30;  // Percent.
    bool firstRedFree = true;
    bool firstGiveUpFree = true;
};

struct StarRule {
    bool open = true;
    int64_t periodDays = 7;  // The star box runs this long from the player's first day.
};

struct FlashPrize {
    int64_t amountFen = 0;
    int64_t lxSignInDays = 0;  // The sign-in run the prize needs.
};

struct FlashRule {
    std::map<int64_t, FlashPrize> prizes;  // By level 1..3; registered by a grant, drawn once each.
    int64_t winPercent = 50;               // Chance of a registration to win; 100 makes it certain.
    int64_t clockToleranceSec = 5;         // A device clock this far ahead may ask early.
};

// Which requests a video paid for, how often one counts, and how many a day.
struct VideoRule {
    bool pacing = true;
    int64_t shortestSec = 4;  // A video counts at most once per this; below day.adIntervalSec.
    int64_t dailyCap = 100;   // Videos counted per player and day.
    // "none": the game's word for a watched video is taken; "callback": each video request spends
    // one reward the ad network's server vouched for (/AdReward), waiting callbackWaitSec for it.
    std::string rewardVerification = "none";
    double callbackWaitSec = 3;
};

// What a won level must look like: the stage rises at the pace of play.
struct PlayRule {
    bool stageRule = true;
    int64_t shortestLevelSec = 20;  // One stage rise per whole this since the last accepted rise.
    int64_t dailyRises = 300;
    int64_t freeStage = 2;  // A new player may take this stage at once.
    bool allowLower = false;
    bool packetRule = true;  // At most one level-clear or give-up packet per accepted rise.
};

// New players (WeChat logins with an unseen openid) allowed in a sliding window.
struct RegistrationRule {
    int64_t perAddress = 120;  // Per client address (carrier NAT puts many players behind one).
    int64_t perDevice = 20;    // Per device_id.
    int64_t windowSec = 3600;
};

struct TrophyRule {
    int64_t maxPerRun = 20000;     // A run's trophies above this are clamped (and logged).
    int64_t videoRunsPerDay = 10;  // Runs credited a day besides ranking.freeEndlessPerDay.
};

// Amounts the game shows from redPacketGlobal rows 1 to 5 (rows 6 to 8 are the flash prizes).
struct ShownAmounts {
    std::vector<int64_t> cashOptionFen{30, 50, 100};  // Rows 1..3: the grab's three options.
    int64_t row4Fen = 0;                              // Row 4: reserved.
    int64_t starBoxTotalFen = 2000;                   // Row 5: the star box's withdrawable total.
};

struct DailySlot {
    double exp = 0;  // Experience the slot needs.
    int64_t amountFen = 0;
};

// Experience is kept across days, per slot, until that slot is withdrawn; so every slot is
// reached in ceil(exp / (videosPerDay * expPerVideo)) days.
struct DailyRewardRule {
    int64_t videosPerDay = 10;
    double expPerVideo = 500;
    std::map<int64_t, DailySlot> slots;  // By slot id.
};

struct Rules {
    RankPeriodRule ranking;                // "ranking": {"periodDays": 7, "firstDay": "2024-01-01", ...}
    int64_t freeEndlessPerDay = 2;         // "ranking.freeEndlessPerDay": trophyCount at the day's start.
    int64_t richListSize = 50;             // "ranking.richListSize"
    std::map<int64_t, GrantRule> grants;   // By video purpose.
    std::map<int64_t, LadderStep> ladder;  // By level, from 1.
    VersionRule version;
    DayRule day;
    StarRule star;
    FlashRule flash;
    DailyRewardRule daily;
    bool oneIdentityPerPlayer = true;  // Refuse a number already certified for another player.
    bool certifiedToWithdraw = true;   // A withdrawal needs certificated.
    VideoRule videos;
    PlayRule play;
    TrophyRule trophies;
    ShownAmounts shown;
    RegistrationRule registrations;

    Rules();  // Every default, as DefaultRulesJson writes them.
};

// Parses a rules file's text; source names it in messages ("rules.json: ranking.periodDays: ...").
// Absent members keep their defaults; unknown members fail (a typo must not silently keep one).
[[nodiscard]] eng::Result<Rules> ParseRules(std::string_view jsonText, std::string_view source);
// Reads and parses the file at path.
[[nodiscard]] eng::Result<Rules> LoadRulesFile(const std::string& path);
// The text of a rules file holding every default, with "_comment" members explaining them.
std::string DefaultRulesJson();

}  // namespace srv
