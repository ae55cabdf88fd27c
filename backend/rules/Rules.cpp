// Rules file parsing, and the defaults written from the same struct so the file and the code agree.
#include "backend/rules/Rules.h"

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
    // The same table serves both directions: ToJson turns a value into its name here, and
    // ReadGrants searches it by name, so one row per effect keeps the written and the accepted
    // words equal.
    for (const auto& [value, name] : kEffects) {
        if (value == effect) {
            return name;
        }
    }
    // Reached for an enum value that has no row in kEffects, so a new effect without a row would
    // be written to the defaults as "none" and lose its meaning when read back.
    return "none";
}

// Turns a JSON member name into a table key. The whole text must be a number: "12" gives 12, while
// "12a" stops before the end, "" has no digits and a number too large for int64_t sets ec, so all
// three throw. Leading zeros are accepted, so "07" and "7" name the same row and the one read
// later replaces the other.
int64_t TableKey(const std::string& key, std::string_view path) {
    int64_t number = 0;
    auto [end, ec] = std::from_chars(key.data(), key.data() + key.size(), number);
    if (ec != std::errc{} || end != key.data() + key.size() || number < 1 || number > 1000) {
        throw JsonFieldError(fmt::format("{}.{}: expected a key from 1 to 1000", path, key));
    }
    return number;
}

// Narrows the hours to int and insists on strictly rising order, so a repeat fails as well: {0,
// 12, 12} throws "got 12 after 12". An empty list passes. The cast relies on the caller having
// asked for values from 0 to 23.
std::vector<int> Hours(const std::vector<int64_t>& values, std::string_view path) {
    std::vector<int> hours;
    for (int64_t value : values) {
        if (!hours.empty() && value <= hours.back()) {
            throw JsonFieldError(fmt::format("{}: expected hours in ascending order, got {} after {}", path,
                                             value, hours.back()));
        }
        hours.push_back(static_cast<int>(value));
    }
    return hours;
}

// Lets the int hours be passed as the fallback of IntList, which works in int64_t; Hours narrows
// the result again. The braces pick the iterator-range constructor, since iterators are not
// numbers.
std::vector<int64_t> Widen(const std::vector<int>& values) {
    return {values.begin(), values.end()};
}

// Fills rules.grants from the file. Without a "grants" member the constructor's table stays; with
// one, the table is emptied first, so an operator's file that lists just purpose 15 leaves 15 as
// the sole grant, and {} leaves none. A throw halfway leaves the table partly filled, which is
// harmless because ParseRules then drops its local Rules.
void ReadGrants(JsonFields& top, Rules& rules) {
    if (!top.Has("grants")) {
        return;
    }
    JsonFields table = top.Object("grants");
    rules.grants.clear();
    for (const std::string& key : table.Keys()) {
        JsonFields row = table.Object(key);
        GrantRule grant;
        grant.account = row.String("account", grant.account);
        // The account is checked here because a misspelt name would otherwise be accepted at
        // start-up as a plain string. The text from the file is passed through SanitizeForLog
        // before it goes into the message.
        if (grant.account != "redPacketMoney" && grant.account != "starMoney") {
            throw JsonFieldError(
                fmt::format("grants.{}.account: expected redPacketMoney or starMoney, got \"{}\"", key,
                            SanitizeForLog(grant.account, 32)));
        }
        grant.amountFen = row.Int("amountFen", 0, 0, 1'000'000);
        grant.dailyCap = row.Int("dailyCap", 0, 0, 10'000);
        std::string effect = row.String("effect", "none");
        bool known = false;
        for (const auto& [value, name] : kEffects) {
            if (name == effect) {
                grant.effect = value;
                known = true;
            }
        }
        // An unlisted word is refused instead of falling back to None, which would leave a grant
        // without its sign-in, spin or registration.
        if (!known) {
            throw JsonFieldError(fmt::format(
                "grants.{}.effect: expected none, signIn, wheelSpin or miaoShaRegister, got \"{}\"", key,
                SanitizeForLog(effect, 32)));
        }
        grant.flashLevel = row.Int("flashLevel", 0, 0, 1000);
        // Finish comes after the last read of the row, since it is what turns members nobody asked
        // for into errors. A new member must be read above it.
        row.Finish();
        // The key is checked after the row's members, so when both are wrong the message names the
        // member.
        rules.grants[TableKey(key, "grants")] = grant;
    }
    table.Finish();
}

// Replaces the ladder whole when the member is present, as ReadGrants does. An empty table gets
// through here and is refused at the end of ParseRules.
void ReadLadder(JsonFields& top, Rules& rules) {
    if (!top.Has("ladder")) {
        return;
    }
    JsonFields table = top.Object("ladder");
    rules.ladder.clear();
    for (const std::string& key : table.Keys()) {
        JsonFields row = table.Object(key);
        LadderStep step;
        // The range is in fen: at least 0.01 yuan and at most 1,000,000 yuan for one step.
        step.moneyFen = row.Int("moneyFen", 0, 1, 100'000'000);
        step.stage = row.Int("stage", 0, 0, 1'000'000);
        step.adToday = row.Int("adToday", 0, 0, 10'000);
        step.adTotal = row.Int("adTotal", 0, 0, 10'000'000);
        step.signInDays = row.Int("signInDays", 0, 0, 100'000);
        row.Finish();
        rules.ladder[TableKey(key, "ladder")] = step;
    }
    table.Finish();
}

// The section itself may be missing; it is the presence of "prizes" that decides between keeping
// the default levels and replacing them all. Unlike the ladder, an empty prize table is accepted.
void ReadFlash(JsonFields& top, Rules& rules) {
    JsonFields flash = top.Object("flash");
    if (flash.Has("prizes")) {
        JsonFields table = flash.Object("prizes");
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
    flash.Finish();
}

// The two plain numbers fall back one by one, but the slots are replaced as a table, so changing
// one slot means listing all that should remain.
void ReadDaily(JsonFields& top, Rules& rules) {
    JsonFields daily = top.Object("daily");
    rules.daily.videosPerDay = daily.Int("videosPerDay", rules.daily.videosPerDay, 0, 1000);
    // Experience is read as a floating-point number, unlike the amounts in fen. With the defaults,
    // slot 1's 100 experience equals ten videos at 10 each.
    rules.daily.expPerVideo = daily.Number("expPerVideo", rules.daily.expPerVideo, 0, 1e6);
    if (daily.Has("slots")) {
        JsonFields table = daily.Object("slots");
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

// Each read passes the member's current value as its fallback, so the numbers in DayRule stay the
// one place where these defaults are set.
void ReadDay(JsonFields& top, Rules& rules) {
    JsonFields day = top.Object("day");
    DayRule& d = rules.day;
    d.freeWheelSpins = day.Int("freeWheelSpins", d.freeWheelSpins, 0, 1000);
    d.wheelResetHours =
        Hours(day.IntList("wheelResetHours", Widen(d.wheelResetHours), 0, 23), "day.wheelResetHours");
    d.wheelSectorFen = day.IntList("wheelSectorFen", d.wheelSectorFen, 0, 100'000'000);
    // Sectors are numbered 1 to 8 in the player's state, so a list of another length would leave a
    // sector without an amount or an amount without a sector.
    if (d.wheelSectorFen.size() != 8) {
        throw JsonFieldError(fmt::format("day.wheelSectorFen: expected 8 amounts, one per sector, got {}",
                                         d.wheelSectorFen.size()));
    }
    d.adIntervalSec = day.Int("adIntervalSec", d.adIntervalSec, 0, 3600);
    d.chaPingRate = day.Int("chaPingRate", d.chaPingRate, 0, 100);
    d.firstRedFree = day.Bool("firstRedFree", d.firstRedFree);
    d.firstGiveUpFree = day.Bool("firstGiveUpFree", d.firstGiveUpFree);
    day.Finish();
}

// Builds the tree of a rules file; the member names here must match those the Read functions and
// ParseRules ask for. ranking.firstDay is written as a fixed text, not taken from the argument, so
// this writer is meant for a Rules still holding its default first day.
ojson ToJson(const Rules& rules) {
    ojson grants = ojson::object();
    // The map yields its keys in numeric order and ordered_json keeps insertion order, so 2 comes
    // before 10 in the text, where sorted strings would reverse them.
    for (const auto& [from, g] : rules.grants) {
        grants[std::to_string(from)] = {{"account", g.account},
                                        {"amountFen", g.amountFen},
                                        {"dailyCap", g.dailyCap},
                                        {"effect", EffectName(g.effect)},
                                        {"flashLevel", g.flashLevel}};
    }
    ojson ladder = ojson::object();
    for (const auto& [level, s] : rules.ladder) {
        ladder[std::to_string(level)] = {{"moneyFen", s.moneyFen},
                                         {"stage", s.stage},
                                         {"adToday", s.adToday},
                                         {"adTotal", s.adTotal},
                                         {"signInDays", s.signInDays}};
    }
    ojson prizes = ojson::object();
    for (const auto& [level, p] : rules.flash.prizes) {
        prizes[std::to_string(level)] = {{"amountFen", p.amountFen}, {"lxSignInDays", p.lxSignInDays}};
    }
    ojson slots = ojson::object();
    for (const auto& [id, s] : rules.daily.slots) {
        slots[std::to_string(id)] = {{"exp", s.exp}, {"amountFen", s.amountFen}};
    }
    // Added after the rows, so the explanation stands at the end of its table.
    grants["_comment"] =
        "Cash per video purpose (the client's from), capped per day. effect: none, signIn, wheelSpin "
        "(amount from day.wheelSectorFen), miaoShaRegister (of flashLevel). A table replaces the default "
        "table whole.";
    ladder["_comment"] = "Withdrawal ladder by regularLevel: the conditions and the amount of each step.";
    const DayRule& d = rules.day;
    // A braced list whose elements are all pairs starting with a string becomes a JSON object; one
    // element of another shape would turn that level into an array.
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
          {"firstRedFree", d.firstRedFree},
          {"firstGiveUpFree", d.firstGiveUpFree}}},
        {"star", {{"open", rules.star.open}, {"periodDays", rules.star.periodDays}}},
        {"flash", {{"prizes", prizes}}},
        {"daily",
         {{"videosPerDay", rules.daily.videosPerDay},
          {"expPerVideo", rules.daily.expPerVideo},
          {"slots", slots}}},
        {"certification", {{"oneNumberPerPlayer", rules.oneIdentityPerPlayer}}},
    };
}

}  // namespace

// The rows are filled by position in the order of the struct's members, so reordering GrantRule,
// LadderStep, FlashPrize or DailySlot changes what they mean. Purpose 15 pays 30 fen up to 20
// times, at most 6 yuan a day; 26 to 28 pay nothing and register flash levels 1 to 3.
Rules::Rules() {
    // clang-format off
    grants = {
        {15, {"redPacketMoney", 30, 20}},  {16, {"redPacketMoney", 30, 20}},
        {17, {"redPacketMoney", 50, 5}},   {18, {"redPacketMoney", 50, 5}},
        {19, {"redPacketMoney", 30, 100}}, {20, {"redPacketMoney", 30, 1, GrantEffect::SignIn}},
        {21, {"redPacketMoney", 0, 20, GrantEffect::WheelSpin}},
        {22, {"starMoney", 10, 20}},
        {26, {"redPacketMoney", 0, 1, GrantEffect::MiaoShaRegister, 1}},
        {27, {"redPacketMoney", 0, 1, GrantEffect::MiaoShaRegister, 2}},
        {28, {"redPacketMoney", 0, 1, GrantEffect::MiaoShaRegister, 3}},
        {29, {"redPacketMoney", 20, 100}}, {31, {"redPacketMoney", 20, 50}},
    };
    // Money, stage, adToday, adTotal, signInDays: step 3 is 5 yuan, with 30, 10, 50 and 5 as its
    // conditions.
    ladder = {
        {1, {30, 2, 0, 0, 1}},      {2, {100, 10, 3, 10, 2}},
        {3, {500, 30, 10, 50, 5}},  {4, {2000, 80, 20, 200, 15}},
    };
    // The levels here match the flashLevel values of grants 26 to 28; level 2 is 1 yuan and needs
    // a sign-in run of 3.
    flash.prizes = {{1, {30, 1}}, {2, {100, 3}}, {3, {500, 7}}};
    daily.slots = {{1, {100, 30}}, {2, {300, 100}}, {3, {600, 300}}};
    // clang-format on
}

// Starts from the defaults, lets each section overwrite what the file names, and returns the
// result only when the whole file was accepted, so a caller gets complete rules or an error, not a
// mixture.
eng::Result<Rules> ParseRules(std::string_view jsonText, std::string_view source) {
    // The false argument makes the library return a discarded value on a syntax error instead of
    // throwing, so the check below handles it.
    nlohmann::json json = nlohmann::json::parse(jsonText, nullptr, false);
    if (json.is_discarded()) {
        return eng::Fail(fmt::format("{}: not valid JSON", source));
    }
    Rules rules;
    // The readers report a bad member by throwing JsonFieldError; the catch turns it into a failed
    // Result with the source in front, so that error does not leave this function.
    try {
        JsonFields top(json, "");
        JsonFields ranking = top.Object("ranking");
        rules.ranking.periodDays = ranking.Int("periodDays", rules.ranking.periodDays, 1, 366);
        // The fallback is the same text ToJson writes for firstDay; change both together or an
        // absent member and the default file will disagree.
        std::string firstDay = ranking.String("firstDay", "2024-01-01");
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
        certification.Finish();
        // Must follow the last section: a section read below this line would count as an unknown
        // member.
        top.Finish();
    } catch (const JsonFieldError& e) {
        return eng::Fail(fmt::format("{}: {}", source, e.what()));
    }
    // A ladder given as {} replaces the default steps with nothing, which would leave even level 1
    // without a step.
    if (rules.ladder.empty()) {
        return eng::Fail(fmt::format("{}: ladder: expected at least one step", source));
    }
    return rules;
}

// An empty file opens without error but yields an empty text, which ParseRules then reports as not
// valid JSON.
eng::Result<Rules> LoadRulesFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // errno is read right after the failed open, before another call can change it.
        return eng::Fail(fmt::format("rules file '{}': cannot open: {}", path, std::strerror(errno)));
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParseRules(text.str(), fmt::format("rules file '{}'", path));
}

// Serializes a freshly constructed Rules, so a default changed in Rules.h or the constructor
// reaches the written file by itself, apart from the first day's fixed text. The indent of 2 keeps
// it editable by hand.
std::string DefaultRulesJson() {
    return ToJson(Rules()).dump(2) + "\n";
}

}  // namespace srv
