// Rules file parsing, and the defaults written from the same struct so the file and the code agree.
#include "backend/rules/Rules.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/JsonFields.h"
#include "backend/ServerLog.h"

namespace srv {
namespace {

using ojson = nlohmann::ordered_json;

// clang-format off
constexpr std::pair<GrantEffect, std::string_view> kEffects[] = {
    {GrantEffect::None, "none"}, {GrantEffect::SignIn, "signIn"},
    {GrantEffect::WheelSpin, "wheelSpin"}, {GrantEffect::MiaoShaRegister, "miaoShaRegister"},
};
// clang-format on

std::string_view EffectName(GrantEffect effect) {
    // The table is the same one ReadGrants searches by name, so an effect written into the default
    // file is read back as the same value.
    for (const auto& [value, name] : kEffects) {
        if (value == effect) {
            return name;
        }
    }
    // Reached only by a GrantEffect without a row in kEffects. It would be written as "none" and
    // read back as GrantEffect::None, so a new effect needs its row there.
    return "none";
}

// JSON object keys are text, while the rules' tables are keyed by number; this converts one key
// and throws on a bad one. The path goes into the message, so key "0" under "daily.slots" is
// reported as "daily.slots.0".
int64_t TableKey(const std::string& key, std::string_view path) {
    int64_t number = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), number);
    // from_chars stops quietly at the first character that is not a digit, so the end pointer must
    // be compared too: "12a" yields 12 but ends early and is refused. An empty key, " 12" and
    // "+12" fail in ec, and 0 and 1001 fail the range.
    if (ec != std::errc{} || end != key.data() + key.size() || number < 1 || number > 1000) {
        throw JsonFieldError(fmt::format("{}.{}: expected a key from 1 to 1000", path, key));
    }
    return number;
}

// Checks order only; the range 0 to 23 is asked of IntList by the caller in ReadDay. An empty list
// passes and comes back empty.
std::vector<int> Hours(const std::vector<int64_t>& values, std::string_view path) {
    std::vector<int> hours;
    for (int64_t value : values) {
        // Equal hours are refused as well as falling ones: for 0, 12, 12 the third value is not
        // above hours.back() and throws. No reset hour can therefore appear twice in a day's list.
        if (!hours.empty() && value <= hours.back()) {
            throw JsonFieldError(fmt::format("{}: expected hours in ascending order, got {} after {}", path,
                                             value, hours.back()));
        }
        // Narrowing to int loses nothing as long as the caller keeps its upper bound of 23.
        hours.push_back(static_cast<int>(value));
    }
    return hours;
}

// IntList takes its default as 64-bit values while the wheel hours are kept as int, and a vector
// of one does not convert to the other, so the elements are copied through the iterator pair.
std::vector<int64_t> Widen(const std::vector<int>& values) {
    return {values.begin(), values.end()};
}

// Without a "grants" key the table set by the Rules constructor stays as it is. With one, the
// file's rows are the whole table.
void ReadGrants(JsonFields& top, Rules& rules) {
    if (!top.Has("grants")) {
        return;
    }
    JsonFields table = top.Object("grants");
    // Clearing first is what makes the replacement whole: a file whose grants hold only "19"
    // leaves one purpose with a grant, and an empty object leaves none. Without it the default
    // rows would show through.
    rules.grants.clear();
    for (const std::string& key : table.Keys()) {
        JsonFields row = table.Object(key);
        GrantRule grant;
        grant.account = row.String("account", grant.account);
        // The account stays text in GrantRule, so this check is what limits it to the two names.
        // The refused value comes from the file and passes through SanitizeForLog, cut to 32,
        // before it enters the message.
        if (grant.account != "redPacketMoney" && grant.account != "starMoney") {
            throw JsonFieldError(
                fmt::format("grants.{}.account: expected redPacketMoney or starMoney, got \"{}\"", key,
                            SanitizeForLog(grant.account, 32)));
        }
        // 0 is a valid amount here: the default signIn and wheelSpin rows carry 0 because their
        // money comes from day.signInDayFen and day.wheelSectorFen.
        grant.amountFen = row.Int("amountFen", 0, 0, 1'000'000);
        grant.dailyCap = row.Int("dailyCap", 0, 0, 10'000);
        std::string effect = row.String("effect", "none");
        // A separate flag is needed because grant.effect alone cannot tell a row that says "none"
        // from one whose effect name was not found.
        bool known = false;
        for (const auto& [value, name] : kEffects) {
            if (name == effect) {
                grant.effect = value;
                known = true;
            }
        }
        if (!known) {
            throw JsonFieldError(fmt::format(
                "grants.{}.effect: expected none, signIn, wheelSpin or miaoShaRegister, got \"{}\"", key,
                SanitizeForLog(effect, 32)));
        }
        // The level is a key of flash.prizes: the default grants 26, 27 and 28 name prizes 1, 2
        // and 3. Renumbering the prizes means changing these rows too.
        grant.flashLevel = row.Int("flashLevel", 0, 0, 1000);
        grant.countsPastCap = row.Bool("countsPastCap", false);
        row.Finish();
        // The row is stored under its number only after its fields were read. A throw from here or
        // above leaves ParseRules without a result, so a partly filled table does not get out.
        rules.grants[TableKey(key, "grants")] = grant;
    }
    table.Finish();
}

// Works as ReadGrants does: no key keeps the default steps, a key replaces them all. An empty
// object is accepted here and refused later by ParseRules, which needs at least one step.
void ReadLadder(JsonFields& top, Rules& rules) {
    if (!top.Has("ladder")) {
        return;
    }
    JsonFields table = top.Object("ladder");
    rules.ladder.clear();
    for (const std::string& key : table.Keys()) {
        JsonFields row = table.Object(key);
        LadderStep step;
        // The lower bound is 1 rather than 0, unlike a grant's amount: a ladder step has to pay
        // something. The conditions below may be 0, which asks for nothing, as step 1 of the
        // default ladder does for videos.
        step.moneyFen = row.Int("moneyFen", 0, 1, 100'000'000);
        step.stage = row.Int("stage", 0, 0, 1'000'000);
        // ParseRules compares this with videos.dailyCap when pacing is on, so raising it may also
        // require a higher cap.
        step.adToday = row.Int("adToday", 0, 0, 10'000);
        step.adTotal = row.Int("adTotal", 0, 0, 10'000'000);
        step.signInDays = row.Int("signInDays", 0, 0, 100'000);
        row.Finish();
        rules.ladder[TableKey(key, "ladder")] = step;
    }
    table.Finish();
}

// The section mixes two ways of falling back: the prizes table is replaced whole when present,
// while winPercent and clockToleranceSec each keep their own current value when left out.
void ReadFlash(JsonFields& top, Rules& rules) {
    JsonFields flash = top.Object("flash");
    if (flash.Has("prizes")) {
        JsonFields table = flash.Object("prizes");
        // Cleared only when the file brings its own table, so a file that sets just winPercent
        // keeps the three default prizes.
        rules.flash.prizes.clear();
        for (const std::string& key : table.Keys()) {
            JsonFields row = table.Object(key);
            FlashPrize prize;
            prize.amountFen = row.Int("amountFen", 0, 1, 100'000'000);
            prize.lxSignInDays = row.Int("lxSignInDays", 0, 0, 100'000);
            row.Finish();
            rules.flash.prizes[TableKey(key, "flash.prizes")] = prize;
        }
        table.Finish();
    }
    // The current member is passed as the default, so the initial values live in the Rules struct
    // alone and are not repeated in the reader.
    rules.flash.winPercent = flash.Int("winPercent", rules.flash.winPercent, 0, 100);
    rules.flash.clockToleranceSec = flash.Int("clockToleranceSec", rules.flash.clockToleranceSec, 0, 600);
    flash.Finish();
}

// The per-video numbers fall back one by one, the slots table as a whole. Experience is read with
// Number and may have a fraction; money stays in whole fen.
void ReadDaily(JsonFields& top, Rules& rules) {
    JsonFields daily = top.Object("daily");
    rules.daily.videosPerDay = daily.Int("videosPerDay", rules.daily.videosPerDay, 0, 1000);
    rules.daily.expPerVideo = daily.Number("expPerVideo", rules.daily.expPerVideo, 0, 1e6);
    if (daily.Has("slots")) {
        JsonFields table = daily.Object("slots");
        // Slots left out of the file's table are gone, not defaulted: listing only slots 1 and 2
        // removes 3 to 6.
        rules.daily.slots.clear();
        for (const std::string& key : table.Keys()) {
            JsonFields row = table.Object(key);
            DailySlot slot;
            slot.exp = row.Number("exp", 0, 0, 1e9);
            slot.amountFen = row.Int("amountFen", 0, 1, 100'000'000);
            row.Finish();
            rules.daily.slots[TableKey(key, "daily.slots")] = slot;
        }
        table.Finish();
    }
    daily.Finish();
}

void ReadDay(JsonFields& top, Rules& rules) {
    JsonFields day = top.Object("day");
    // A reference, so each assignment below lands in the caller's rules and each default is the
    // value already there.
    DayRule& d = rules.day;
    d.freeWheelSpins = day.Int("freeWheelSpins", d.freeWheelSpins, 0, 1000);
    // Three steps: Widen turns the current hours into IntList's default, IntList reads them within
    // 0 to 23, and Hours checks the order and narrows them again.
    d.wheelResetHours =
        Hours(day.IntList("wheelResetHours", Widen(d.wheelResetHours), 0, 23), "day.wheelResetHours");
    d.wheelSectorFen = day.IntList("wheelSectorFen", d.wheelSectorFen, 0, 100'000'000);
    // The sectors are numbered 1 to 8, as PlayerState::wheelSeed records them, so there must be
    // exactly one amount for each. An amount of 0 is allowed.
    if (d.wheelSectorFen.size() != 8) {
        throw JsonFieldError(fmt::format("day.wheelSectorFen: expected 8 amounts, one per sector, got {}",
                                         d.wheelSectorFen.size()));
    }
    d.wheelSectorWeight = day.IntList("wheelSectorWeight", d.wheelSectorWeight, 0, 1'000'000);
    // The sum serves only to tell whether any weight is above 0. With each weight at most
    // 1,000,000, eight of them reach 8,000,000, far inside 64 bits.
    int64_t weights = 0;
    for (int64_t w : d.wheelSectorWeight) {
        weights += w;
    }
    // A draw by weight needs a total above 0. Seven zeros and a single 1 pass; eight zeros do not,
    // and neither do seven or nine weights.
    if (d.wheelSectorWeight.size() != 8 || weights == 0) {
        throw JsonFieldError("day.wheelSectorWeight: expected 8 weights, one per sector, not all 0");
    }
    d.signInDayFen = day.IntList("signInDayFen", d.signInDayFen, 0, 100'000'000);
    // The list holds one amount for each day of a seven-day sign-in run, so a shorter or longer
    // one is refused rather than padded or cut.
    if (d.signInDayFen.size() != 7) {
        throw JsonFieldError(fmt::format(
            "day.signInDayFen: expected 7 amounts, one per day of the run, got {}", d.signInDayFen.size()));
    }
    // Also the ceiling for videos.shortestSec when pacing is on; lowering it alone can make
    // ParseRules refuse the file.
    d.adIntervalSec = day.Int("adIntervalSec", d.adIntervalSec, 0, 3600);
    d.chaPingRate = day.Int("chaPingRate", d.chaPingRate, 0, 100);
    d.firstRedFree = day.Bool("firstRedFree", d.firstRedFree);
    d.firstGiveUpFree = day.Bool("firstGiveUpFree", d.firstGiveUpFree);
    day.Finish();
}

// Reads five sections, videos, play, trophies, registrations and shown, each finished before the
// next is opened. The limits that tie videos to day and ladder are left to ParseRules.
void ReadPlay(JsonFields& top, Rules& rules) {
    JsonFields videos = top.Object("videos");
    VideoRule& v = rules.videos;
    v.pacing = videos.Bool("pacing", v.pacing);
    v.shortestSec = videos.Int("shortestSec", v.shortestSec, 0, 3600);
    v.dailyCap = videos.Int("dailyCap", v.dailyCap, 0, 100'000);
    v.rewardVerification = videos.String("rewardVerification", v.rewardVerification);
    // The mode is kept as text, so this is where a misspelt one is stopped instead of reaching the
    // code that compares it.
    if (v.rewardVerification != "none" && v.rewardVerification != "callback") {
        throw JsonFieldError(fmt::format("videos.rewardVerification: expected none or callback, got '{}'",
                                         SanitizeForLog(v.rewardVerification, 32)));
    }
    v.callbackWaitSec = videos.Number("callbackWaitSec", v.callbackWaitSec, 0, 60);
    videos.Finish();
    JsonFields play = top.Object("play");
    PlayRule& p = rules.play;
    p.stageRule = play.Bool("stageRule", p.stageRule);
    // At least 1, because rises are counted per whole shortestLevelSec and a length of 0 gives no
    // such count. With 30, for example, 95 seconds after the last accepted rise allow 3 stages.
    p.shortestLevelSec = play.Int("shortestLevelSec", p.shortestLevelSec, 1, 86'400);
    p.dailyRises = play.Int("dailyRises", p.dailyRises, 0, 100'000);
    p.freeStage = play.Int("freeStage", p.freeStage, 1, 100'000);
    p.allowLower = play.Bool("allowLower", p.allowLower);
    p.packetRule = play.Bool("packetRule", p.packetRule);
    play.Finish();
    JsonFields trophies = top.Object("trophies");
    rules.trophies.maxPerRun = trophies.Int("maxPerRun", rules.trophies.maxPerRun, 0, 1'000'000'000);
    // Added to freeEndlessPerDay from the ranking section, this gives the day's credited runs: 3
    // free and 5 by video make 8.
    rules.trophies.videoRunsPerDay =
        trophies.Int("videoRunsPerDay", rules.trophies.videoRunsPerDay, 0, 10'000);
    trophies.Finish();
    JsonFields registrations = top.Object("registrations");
    RegistrationRule& r = rules.registrations;
    // The limits start at 1 because a login is refused once the count has been reached; a limit of
    // 0 would let no new player in.
    r.perAddress = registrations.Int("perAddress", r.perAddress, 1, 1'000'000'000);
    r.perDevice = registrations.Int("perDevice", r.perDevice, 1, 1'000'000'000);
    // The longest window is 366 days, 31,622,400 seconds, which still fits a 32-bit int, the type
    // this product is computed in.
    r.windowSec = registrations.Int("windowSec", r.windowSec, 1, 366 * 86'400);
    registrations.Finish();
    JsonFields shown = top.Object("shown");
    ShownAmounts& a = rules.shown;
    a.cashOptionFen = shown.IntList("cashOptionFen", a.cashOptionFen, 0, 100'000'000);
    // The three options fill rows 1 to 3 of the shown table, with row4Fen and starBoxTotalFen
    // after them, so another count would not fit the numbering.
    if (a.cashOptionFen.size() != 3) {
        throw JsonFieldError("shown.cashOptionFen: expected the 3 amounts of the grab's options");
    }
    a.row4Fen = shown.Int("row4Fen", a.row4Fen, 0, 100'000'000);
    a.starBoxTotalFen = shown.Int("starBoxTotalFen", a.starBoxTotalFen, 0, 100'000'000);
    shown.Finish();
}

// The ordered json type keeps members as they are added, so the written file follows the order
// below; the plain type would sort them by name. A member read by ParseRules should be added here
// as well, or the default file will not show it.
ojson ToJson(const Rules& rules) {
    ojson grants = ojson::object();
    for (const auto& [from, g] : rules.grants) {
        // The number becomes a text key, the reverse of TableKey. The brace list is made of name
        // and value pairs, which the library turns into an object.
        grants[std::to_string(from)] = {{"account", g.account},       {"amountFen", g.amountFen},
                                        {"dailyCap", g.dailyCap},     {"effect", EffectName(g.effect)},
                                        {"flashLevel", g.flashLevel}, {"countsPastCap", g.countsPastCap}};
    }
    ojson ladder = ojson::object();
    for (const auto& [level, s] : rules.ladder) {
        ladder[std::to_string(level)] = {{"moneyFen", s.moneyFen},
                                         {"stage", s.stage},
                                         {"adToday", s.adToday},
                                         {"adTotal", s.adTotal},
                                         {"signInDays", s.signInDays}};
    }
    // Tables keyed by number are built by loops before the main list, since their rows are known
    // only at run time.
    ojson prizes = ojson::object();
    for (const auto& [level, p] : rules.flash.prizes) {
        prizes[std::to_string(level)] = {{"amountFen", p.amountFen}, {"lxSignInDays", p.lxSignInDays}};
    }
    ojson slots = ojson::object();
    for (const auto& [id, s] : rules.daily.slots) {
        slots[std::to_string(id)] = {{"exp", s.exp}, {"amountFen", s.amountFen}};
    }
    // Added after the loop so that it follows the rows. TableKey would refuse this key, so the
    // written file can be read back only as long as JsonFields::Keys does not hand it to the table
    // readers.
    grants["_comment"] =
        "Cash per video purpose (the client's from), capped per day. effect: none, signIn (amount from "
        "day.signInDayFen by the day of the run), wheelSpin (a sector drawn by day.wheelSectorWeight, "
        "amount from day.wheelSectorFen), miaoShaRegister (of flashLevel). countsPastCap: past dailyCap "
        "the video still counts and the record comes back without money (the ladder's top-ups), "
        "otherwise the request is refused. 19 is the level-clear packet, 31 the give-up packet: "
        "together at most one per accepted stage rise (play.packetRule). A table replaces the default "
        "table whole.";
    ladder["_comment"] = "Withdrawal ladder by regularLevel: the conditions and the amount of each step.";
    const DayRule& d = rules.day;
    // The library makes an object from a brace list only when every element is a pair that starts
    // with a string; one entry of another shape would turn its whole section into an array. Keep
    // each entry as name and value.
    return {
        {"_comment",
         "Brightlake server rules. Read once at start-up: restart the server after an edit. "
         "Money is in fen (0.01 yuan); days change at 00:00 UTC+8."},
        {"ranking",
         {{"_comment",
           "Ranking periods: periodDays days each, the first starting at 00:00 UTC+8 of firstDay. "
           "freeEndlessPerDay: free endless starts per day (trophyCount)."},
          {"periodDays", rules.ranking.periodDays},
          {"firstDay", "2024-01-01"},
          {"freeEndlessPerDay", rules.freeEndlessPerDay},
          {"richListSize", rules.richListSize}}},
        {"grants", grants},
        {"ladder", ladder},
        {"version",
         {{"needUpdate", rules.version.needUpdate},
          {"forceUpdate", rules.version.forceUpdate},
          {"apkUrl", rules.version.apkUrl},
          {"log", rules.version.log}}},
        {"day",
         {{"_comment", "freeWheelSpins are given at each of wheelResetHours (UTC+8)."},
          {"freeWheelSpins", d.freeWheelSpins},
          {"wheelResetHours", d.wheelResetHours},
          {"wheelSectorFen", d.wheelSectorFen},
          {"adIntervalSec", d.adIntervalSec},
          {"chaPingRate", d.chaPingRate},
          {"wheelSectorWeight", d.wheelSectorWeight},
          {"signInDayFen", d.signInDayFen},
          {"firstRedFree", d.firstRedFree},
          {"firstGiveUpFree", d.firstGiveUpFree}}},
        {"videos",
         {{"_comment",
           "The requests paid by a video, and only these, count as videos, are paced and capped: "
           "AddMoney (type 4) from 15, 16, 17, 18, 20, 21, 22, 26, 27, 28, 29, and 19 only once "
           "firstRedFree is clear (the first level-clear packet is free); never 31 (after an "
           "interstitial). AddVedioTime (9) of any from. ZhengDianTiXian (8) only with hasVideo=True. "
           "DailyTiXianAds (14). ZhiJieTiXian (13) except of a 0.30 yuan slot. Never TiXian (5, from "
           "13), MiaoShaResult (7) or the others. pacing: a video counts at most once per shortestSec "
           "per player (keep it at least a second below day.adIntervalSec: the game measures its "
           "interval from the request, and its retries come 300 ms apart), and at most dailyCap a "
           "day (at least the largest ladder adToday). A video refused by pacing is refused whole. "
           "rewardVerification: none (the game's word is taken) or callback: each of these requests "
           "spends one reward the ad network's server sent to /AdReward for the player and its from "
           "(0 for ZhengDianTiXian), waiting up to callbackWaitSec for a late one, and is refused "
           "without."},
          {"pacing", rules.videos.pacing},
          {"shortestSec", rules.videos.shortestSec},
          {"dailyCap", rules.videos.dailyCap},
          {"rewardVerification", rules.videos.rewardVerification},
          {"callbackWaitSec", rules.videos.callbackWaitSec}}},
        {"play",
         {{"_comment",
           "stageRule: a stage report rises at most one stage per whole shortestLevelSec since the "
           "last accepted rise, and at most dailyRises a day; a new player may take freeStage at "
           "once. The reply is the record with the stage accepted. A lower stage is refused unless "
           "allowLower. packetRule: at most one level-clear (19) or give-up (31) packet per accepted "
           "rise; one may come ahead of its stage report."},
          {"stageRule", rules.play.stageRule},
          {"shortestLevelSec", rules.play.shortestLevelSec},
          {"dailyRises", rules.play.dailyRises},
          {"freeStage", rules.play.freeStage},
          {"allowLower", rules.play.allowLower},
          {"packetRule", rules.play.packetRule}}},
        {"trophies",
         {{"_comment",
           "Brightlake_Update: one run's trophies are clamped to maxPerRun (and logged); no more runs "
           "a day are credited than ranking.freeEndlessPerDay + videoRunsPerDay."},
          {"maxPerRun", rules.trophies.maxPerRun},
          {"videoRunsPerDay", rules.trophies.videoRunsPerDay}}},
        {"registrations",
         {{"_comment",
           "A WeChat login that creates a player is refused once its client address has created "
           "perAddress players, or its device_id perDevice, in the last windowSec (counted per "
           "server process)."},
          {"perAddress", rules.registrations.perAddress},
          {"perDevice", rules.registrations.perDevice},
          {"windowSec", rules.registrations.windowSec}}},
        {"shown",
         {{"_comment",
           "Rows 1 to 5 of the redPacketGlobal table every record carries (rows 6 to 8 are the flash "
           "prizes): the grab's three cash options, a reserved row, the star box's total."},
          {"cashOptionFen", rules.shown.cashOptionFen},
          {"row4Fen", rules.shown.row4Fen},
          {"starBoxTotalFen", rules.shown.starBoxTotalFen}}},
        {"star", {{"open", rules.star.open}, {"periodDays", rules.star.periodDays}}},
        {"flash",
         {{"_comment",
           "A registration (grants 26 to 28) is drawn once, with winPercent, by the first result "
           "request after its clock hour has passed (clockToleranceSec early at most), also after "
           "the day changed; a won prize is paid once."},
          {"prizes", prizes},
          {"winPercent", rules.flash.winPercent},
          {"clockToleranceSec", rules.flash.clockToleranceSec}}},
        {"daily",
         {{"_comment",
           "Each video adds expPerVideo to every slot, at most videosPerDay a day. A slot keeps its "
           "experience across days until it is withdrawn (then it starts again from 0), so slot s "
           "is reached in ceil(exp / (videosPerDay * expPerVideo)) days."},
          {"videosPerDay", rules.daily.videosPerDay},
          {"expPerVideo", rules.daily.expPerVideo},
          {"slots", slots}}},
        {"certification",
         {{"oneNumberPerPlayer", rules.oneIdentityPerPlayer},
          {"requiredToWithdraw", rules.certifiedToWithdraw}}},
    };
}

}  // namespace

// Fills only the tables; the other members keep the initial values of their declarations. Both
// ParseRules and DefaultRulesJson start from this object. The rows are positional, so reordering
// the members of GrantRule, LadderStep, FlashPrize or DailySlot would move numbers into other
// fields. Purpose 15 reads as 30 fen, 20 times a day, 600 fen in all, and past that it counts
// without money.
Rules::Rules() {
    // clang-format off
    grants = {
        {15, {"redPacketMoney", 30, 20, GrantEffect::None, 0, true}},
        {16, {"redPacketMoney", 30, 20, GrantEffect::None, 0, true}},
        {17, {"redPacketMoney", 50, 5, GrantEffect::None, 0, true}},
        {18, {"redPacketMoney", 50, 5, GrantEffect::None, 0, true}},
        {19, {"redPacketMoney", 30, 100}}, {20, {"redPacketMoney", 0, 1, GrantEffect::SignIn}},
        {21, {"redPacketMoney", 0, 20, GrantEffect::WheelSpin}},
        {22, {"starMoney", 10, 20}},
        {26, {"redPacketMoney", 0, 1, GrantEffect::MiaoShaRegister, 1}},
        {27, {"redPacketMoney", 0, 1, GrantEffect::MiaoShaRegister, 2}},
        {28, {"redPacketMoney", 0, 1, GrantEffect::MiaoShaRegister, 3}},
        {29, {"redPacketMoney", 20, 100}}, {31, {"redPacketMoney", 20, 50}},
    };
    // Step 2, for example, pays 100 fen at stage 10 with 3 videos today, 10 in total and 2 sign-in
    // days. The largest adToday is step 4's 20, so with pacing on videos.dailyCap has to be at
    // least 20.
    ladder = {
        {1, {30, 2, 0, 0, 1}},      {2, {100, 10, 3, 10, 2}},
        {3, {500, 30, 10, 50, 5}},  {4, {2000, 80, 20, 200, 15}},
    };
    // The keys 1 to 3 are the flashLevel values of grants 26 to 28: purpose 28 registers for level
    // 3, which is 100 fen and asks for 7 in lxSignInDays.
    flash.prizes = {{1, {30, 1}}, {2, {50, 3}}, {3, {100, 7}}};
    daily.slots = {{1, {500, 30}},    {2, {2000, 50}},   {3, {5000, 100}},
                   {4, {10000, 200}}, {5, {20000, 500}}, {6, {50000, 1000}}};
    // clang-format on
}

// Field readers report by throwing JsonFieldError; this function turns that, broken JSON and the
// checks at the end into one failed Result whose message starts with source.
eng::Result<Rules> ParseRules(std::string_view jsonText, std::string_view source) {
    // The false turns off the library's parse exceptions; broken text, an empty one included,
    // comes back as a discarded value instead, which the next check catches.
    nlohmann::json json = nlohmann::json::parse(jsonText, nullptr, false);
    if (json.is_discarded()) {
        return eng::Fail(fmt::format("{}: not valid JSON", source));
    }
    // Starts as the full set of defaults and is changed section by section. It is local, so a
    // failure partway returns only the error and never half-read rules.
    Rules rules;
    try {
        JsonFields top(json, "");
        JsonFields ranking = top.Object("ranking");
        rules.ranking.periodDays = ranking.Int("periodDays", rules.ranking.periodDays, 1, 366);
        std::string firstDay = ranking.String("firstDay", "2024-01-01");
        // ParseDay reports through its Result rather than by throwing, so its error is returned
        // here directly and the field's name is added by hand.
        eng::Result<int64_t> day = ParseDay(firstDay);
        if (!day) {
            return eng::Fail(fmt::format("{}: ranking.firstDay: {}", source, day.error().message));
        }
        rules.ranking.firstDay = *day;
        rules.freeEndlessPerDay = ranking.Int("freeEndlessPerDay", rules.freeEndlessPerDay, 0, 1000);
        rules.richListSize = ranking.Int("richListSize", rules.richListSize, 1, 1000);
        ranking.Finish();
        ReadGrants(top, rules);
        ReadLadder(top, rules);
        JsonFields version = top.Object("version");
        rules.version.needUpdate = version.Bool("needUpdate", rules.version.needUpdate);
        rules.version.forceUpdate = version.Bool("forceUpdate", rules.version.forceUpdate);
        rules.version.apkUrl = version.String("apkUrl", rules.version.apkUrl);
        rules.version.log = version.String("log", rules.version.log);
        version.Finish();
        ReadDay(top, rules);
        JsonFields star = top.Object("star");
        rules.star.open = star.Bool("open", rules.star.open);
        rules.star.periodDays = star.Int("periodDays", rules.star.periodDays, 1, 3650);
        star.Finish();
        ReadFlash(top, rules);
        ReadDaily(top, rules);
        JsonFields certification = top.Object("certification");
        rules.oneIdentityPerPlayer = certification.Bool("oneNumberPerPlayer", rules.oneIdentityPerPlayer);
        rules.certifiedToWithdraw = certification.Bool("requiredToWithdraw", rules.certifiedToWithdraw);
        certification.Finish();
        ReadPlay(top, rules);
        // Must stay after the last section is read, in the same way as each reader finishes a row
        // after its fields; a new section goes above it.
        top.Finish();
    } catch (const JsonFieldError& e) {
        // The exception's text already names the field, so with the source in front a bad key
        // reads like "rules file 'x': grants.0: expected a key from 1 to 1000".
        return eng::Fail(fmt::format("{}: {}", source, e.what()));
    }
    // The defaults have four steps, so only a file with an empty ladder table gets here. A new
    // player starts at the ladder's first step, which therefore has to exist.
    if (rules.ladder.empty()) {
        return eng::Fail(fmt::format("{}: ladder: expected at least one step", source));
    }
    // These checks compare values of different sections, so they wait until all of them are read.
    // With pacing off neither limit is in force and both checks are skipped.
    if (rules.videos.pacing) {
        // The game's interval runs from its request and its retries come 300 ms apart: a full
        // second of room keeps a player who waited the interval from being refused.
        if (rules.videos.shortestSec > std::max<int64_t>(0, rules.day.adIntervalSec - 1)) {
            // With adIntervalSec 30, a shortestSec of 29 passes and 30 is refused. The max above
            // keeps the bound from going below 0, so an interval of 0 still allows a shortestSec
            // of 0.
            return eng::Fail(
                fmt::format("{}: videos.shortestSec: expected at most day.adIntervalSec - 1 = {}", source,
                            rules.day.adIntervalSec - 1));
        }
        // A step that asks for more videos in one day than dailyCap lets count could not be met by
        // any player: a cap of 19 would close default step 4, which asks for 20. An equal cap is
        // enough.
        for (const auto& [level, step] : rules.ladder) {
            if (step.adToday > rules.videos.dailyCap) {
                return eng::Fail(fmt::format("{}: videos.dailyCap: {} is below ladder step {}'s adToday {}",
                                             source, rules.videos.dailyCap, level, step.adToday));
            }
        }
    }
    return rules;
}

eng::Result<Rules> LoadRulesFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno is read right after the failed open, before another library call can change it.
        return eng::Fail(fmt::format("rules file '{}': cannot open: {}", path, std::strerror(errno)));
    }
    std::ostringstream text;
    // Copies the whole file in one go. An empty file leaves the text empty, which ParseRules then
    // reports as not valid JSON.
    text << in.rdbuf();
    // The quoted path becomes the source label, so every parse error names the file it came from.
    return ParseRules(text.str(), fmt::format("rules file '{}'", path));
}

// Built from a fresh Rules object, so the text shows the built-in defaults whatever file the
// server has loaded. It is indented by two spaces and ends with a newline.
std::string DefaultRulesJson() {
    return ToJson(Rules()).dump(2) + "\n";
}

}  // namespace srv
