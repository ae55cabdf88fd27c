// PlayerState: the day change, sign-in, ladder and record defaults.
#include "backend/rules/PlayerState.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/rules/Calendar.h"
#include "backend/rules/RecordJson.h"

namespace srv {
namespace {

using nlohmann::json;

// Keeps a player's record in step with the day and the rules, and turns it to and from stored
// text. A record starts in NewPlayerState or is read by ParsePlayerState; ApplyTime then clears
// the counters of a past day, so it has to run before the stage and withdrawal checks read them.
// JudgeStage only decides which stage to take, and AcceptStage writes it. Numbers that follow from
// the rules or the ladder level are rewritten by SetRuleNumbers, which needs a ladder of at least
// one step because it reads the first.
void SetRuleNumbers(PlayerState& state, const Rules& rules) {
    protocol::RedPacketServerData& d = state.data;
    d.adInterval = static_cast<int>(rules.day.adIntervalSec);
    d.ChaPingRate = static_cast<int>(rules.day.chaPingRate);
    std::map<int, protocol::redPacketItem> ladder;
    for (const auto& [level, step] : rules.ladder) {
        ladder[static_cast<int>(level)] = {static_cast<int>(level),        FenToYuan(step.moneyFen),
                                           static_cast<int>(step.stage),   static_cast<int>(step.adToday),
                                           static_cast<int>(step.adTotal), static_cast<int>(step.signInDays)};
    }
    d.redPacket = std::move(ladder);
    const LadderStep* step = CurrentStep(state, rules);
    d.adTimesTodayTask = step ? static_cast<int>(step->adToday) : 0;
    d.adTimesTotalTask = step ? static_cast<int>(step->adTotal) : 0;
    d.isIn1Xian = d.regularLevel == static_cast<int>(rules.ladder.begin()->first);
    // try_emplace adds only the missing slots, so a slot the player already has keeps its
    // experience when the rules are applied again.
    for (const auto& [id, slot] : rules.daily.slots) {
        d.dailyRewardDatas.try_emplace(static_cast<int>(id),
                                       protocol::DailyRewardData{static_cast<int>(id), 0});
    }
    // The game replaces its whole table with this one, so every row goes, from the rules.
    std::map<int, protocol::redPacketGlobalItem> global;
    auto row = [&](int id, int64_t fen) { global[id] = {id, FenToYuan(fen)}; };
    for (int i = 0; i < 3; ++i) {
        row(i + 1, rules.shown.cashOptionFen.at(static_cast<size_t>(i)));
    }
    row(4, rules.shown.row4Fen);
    row(5, rules.shown.starBoxTotalFen);
    for (int level = 1; level <= 3; ++level) {
        auto prize = rules.flash.prizes.find(level);
        // Flash levels 1 to 3 take rows 6 to 8. A level without a prize still gets its row, with
        // 0, because the table is replaced whole.
        row(5 + level, prize == rules.flash.prizes.end() ? 0 : prize->second.amountFen);
    }
    d.redPacketGlobal = std::move(global);
}

json FlashJson(const std::vector<FlashEntry>& entries) {
    json list = json::array();
    for (const FlashEntry& e : entries) {
        list.push_back({{"level", e.level}, {"hourMs", e.hourMs}, {"draw", e.draw}, {"paid", e.paid}});
    }
    return list;
}

std::vector<FlashEntry> FlashFromJson(const json& list) {
    std::vector<FlashEntry> entries;
    for (const json& e : list) {
        entries.push_back({e.at("level").get<int64_t>(), e.at("hourMs").get<int64_t>(),
                           e.at("draw").get<int>(), e.at("paid").get<bool>()});
    }
    return entries;
}

}  // namespace

float FenToYuan(int64_t fen) {
    return static_cast<float>(static_cast<double>(fen) / 100.0);
}

PlayerState NewPlayerState(const Rules& rules, int64_t nowMs) {
    PlayerState state;
    protocol::RedPacketServerData& d = state.data;
    d.isNew = true;
    d.regularLevel = static_cast<int>(rules.ladder.begin()->first);
    d.firstRedFree = rules.day.firstRedFree;
    d.firstGiveUpFree = rules.day.firstGiveUpFree;
    // The period ends at a midnight in UTC+8, and today counts as its first day: with 7 days and a
    // registration on day 19723, it ends as day 19730 starts.
    d.starFinishDate = std::to_string(DayStartMs(DayNumber(nowMs) + rules.star.periodDays));
    d.regTime = std::to_string(nowMs);
    state.lastRiseMs = nowMs;
    SetRuleNumbers(state, rules);
    return state;
}

// An object without "data" gives a new player and leaves fromText false; a record read in full
// sets it true; anything else fails.
eng::Result<PlayerState> ParsePlayerState(std::string_view text, const Rules& rules, int64_t nowMs,
                                          bool* fromText) {
    if (fromText != nullptr) {
        *fromText = false;
    }
    json stored = json::parse(text, nullptr, false);
    if (!stored.is_object()) {
        return eng::Fail("player record: not a JSON object");
    }
    if (!stored.contains("data")) {
        return NewPlayerState(rules, nowMs);
    }
    PlayerState state;
    // Read from the parsed tree: every request reads the record, and printing it again only to
    // parse it twice was a third of a login's time.
    try {
        state.data = stored["data"].get<protocol::RedPacketServerData>();
    } catch (const json::exception& e) {
        // Only the library's message, never the text: the record holds the player's id.
        return eng::Fail(fmt::format("player record: {}", e.what()));
    }
    try {
        const json& server = stored.at("server");
        // The default of -1 for the days and the reset count matches no present-day value, so a
        // record lacking them gets a day change and fresh spins at the next ApplyTime.
        state.lastDay = server.value("lastDay", int64_t{-1});
        state.lastSignDay = server.value("lastSignDay", int64_t{-1});
        state.wheelResets = server.value("wheelResets", int64_t{-1});
        state.wheelSeed = server.value("wheelSeed", int64_t{0});
        state.endlessToday = server.value("endlessToday", int64_t{0});
        state.flash = FlashFromJson(server.value("flash", json::array()));
        state.lastVideoMs = server.value("lastVideoMs", int64_t{0});
        state.lastRiseMs = server.value("lastRiseMs", int64_t{0});
        state.risesToday = server.value("risesToday", int64_t{0});
        state.packetCredit = server.value("packetCredit", int64_t{0});
        state.name = server.value("name", std::string());
        state.rankPeriod = server.value("rankPeriod", int64_t{0});
        state.trophies = server.value("trophies", int64_t{0});
        // Kept in a named variable because items() refers to the object it walks, and a temporary
        // would be gone before the loop ran.
        json grants = server.value("grantsToday", json::object());
        for (const auto& [from, count] : grants.items()) {
            // JSON keys are text, so the number is read back here. stoll throws standard
            // exceptions, not the JSON library's, which is why the catch below is wider than the
            // one above.
            state.grantsToday[std::stoll(from)] = count.get<int64_t>();
        }
    } catch (const std::exception& e) {
        return eng::Fail(fmt::format("player record: server part: {}", e.what()));
    }
    if (fromText != nullptr) {
        *fromText = true;
    }
    return state;
}

// Writes the record part straight into the text and the server part through a JSON tree. A field
// added to the server part needs its place here, in ParsePlayerState and in SameState.
std::string SerializePlayerState(const PlayerState& state, bool* exact) {
    json grants = json::object();
    for (const auto& [from, count] : state.grantsToday) {
        grants[std::to_string(from)] = count;
    }
    json server = {{"lastDay", state.lastDay},           {"lastSignDay", state.lastSignDay},
                   {"wheelResets", state.wheelResets},   {"wheelSeed", state.wheelSeed},
                   {"endlessToday", state.endlessToday}, {"grantsToday", grants},
                   {"flash", FlashJson(state.flash)},    {"lastVideoMs", state.lastVideoMs},
                   {"lastRiseMs", state.lastRiseMs},     {"risesToday", state.risesToday},
                   {"packetCredit", state.packetCredit}, {"name", state.name},
                   {"rankPeriod", state.rankPeriod},     {"trophies", state.trophies}};
    protocol::RedPacketServerData data = state.data;
    data._id.clear();  // The id lives in its column; one copy of a credential is enough.
    std::string stored;
    stored.reserve(2048);
    stored += R"({"data":)";
    bool lossless = AppendRecordJson(stored, data);
    // Only the copy lost its id, so state still shows whether there was one. If there was, the
    // text does not hold the whole record and exact is false.
    if (exact != nullptr) {
        *exact = lossless && state.data._id.empty();
    }
    stored += R"(,"server":)";
    stored += server.dump();
    stored += '}';
    return stored;
}

namespace {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsMap : std::false_type {};
template <typename K, typename V, typename C, typename A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};

// Walks the record's own list of members, so a member added to the record is compared too.
template <typename T>
bool Same(const T& a, const T& b) {
    if constexpr (protocol::detail::Record<const T>) {
        // Collects the addresses of b's members first. Both walks visit the same type in the same
        // order, so the member at each position has the same type in a and b, and the cast back
        // from void is valid.
        std::vector<const void*> theirs;
        protocol::VisitFields(b, [&](const char*, const auto& member) { theirs.push_back(&member); });
        size_t next = 0;
        bool same = true;
        protocol::VisitFields(a, [&](const char*, const auto& member) {
            using Member = std::remove_cvref_t<decltype(member)>;
            same = same && Same(member, *static_cast<const Member*>(theirs[next]));
            ++next;
        });
        return same;
    } else if constexpr (IsOptional<T>::value) {
        return a.has_value() == b.has_value() && (!a.has_value() || Same(*a, *b));
    } else if constexpr (IsMap<T>::value) {
        // Sizes are compared first because std::equal takes its length from a alone. Maps iterate
        // in key order, so equal maps line up pair by pair.
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
                   return x.first == y.first && Same(x.second, y.second);
               });
    } else {
        return a == b;
    }
}

}  // namespace

bool SameState(const PlayerState& a, const PlayerState& b) {
    return a.lastDay == b.lastDay && a.lastSignDay == b.lastSignDay && a.wheelResets == b.wheelResets &&
           a.wheelSeed == b.wheelSeed && a.endlessToday == b.endlessToday && a.grantsToday == b.grantsToday &&
           a.flash == b.flash && a.lastVideoMs == b.lastVideoMs && a.lastRiseMs == b.lastRiseMs &&
           a.risesToday == b.risesToday && a.packetCredit == b.packetCredit && a.name == b.name &&
           a.rankPeriod == b.rankPeriod && a.trophies == b.trophies && Same(a.data, b.data);
}

void ApplyTime(PlayerState& state, const Rules& rules, int64_t nowMs) {
    protocol::RedPacketServerData& d = state.data;
    int64_t today = DayNumber(nowMs);
    // True only for the first call of a day, since lastDay is set below; a later call on the same
    // day turns it back to false.
    d.firstLoginToday = today != state.lastDay;
    if (d.firstLoginToday) {
        d.hasSignInToday = state.lastSignDay == today;
        d.adTimesToday = 0;
        d.dailyExp = 0;
        d.dailyTiXianAds = static_cast<int>(rules.daily.videosPerDay);
        // Slots keep their experience until withdrawn: the larger ones take days to reach.
        state.grantsToday.clear();
        state.risesToday = 0;
        // A registration of the day's last hour is drawn after midnight; older ones are done with.
        std::erase_if(state.flash, [&](const FlashEntry& e) { return e.hourMs < DayStartMs(today - 1); });
        state.endlessToday = 0;
        d.miaoShaFree = false;
        // A run survives only if yesterday was signed; today's sign-in continues or restarts it.
        if (state.lastSignDay < today - 1) {
            d.lxSignInDays = 0;
        }
        d.lastLoginDate = std::to_string(nowMs);
        state.lastDay = today;
    }
    std::vector<int> hours = rules.day.wheelResetHours;
    int64_t resets = ResetCount(nowMs, hours);
    // Kept apart from the day change because a day can hold several resets. Spins are set, not
    // added, so a player away for three resets gets one allotment.
    if (resets != state.wheelResets) {
        d.freeWheelTime = static_cast<int>(rules.day.freeWheelSpins);
        state.wheelResets = resets;
    }
    int64_t starEnd = 0;
    // On text that does not start with a number, from_chars leaves starEnd at 0, so starOpen comes
    // out false and nothing throws.
    std::from_chars(d.starFinishDate.data(), d.starFinishDate.data() + d.starFinishDate.size(), starEnd);
    d.starOpen = rules.star.open && nowMs < starEnd;
    // Runs on each call, not just on a new day, so changed rules reach a stored record at its next
    // use.
    SetRuleNumbers(state, rules);
}

bool SignIn(PlayerState& state, int64_t nowMs) {
    int64_t today = DayNumber(nowMs);
    if (state.lastSignDay == today) {
        return false;
    }
    protocol::RedPacketServerData& d = state.data;
    // The run is judged by lastSignDay, not by the counter alone: signed yesterday with a run of 3
    // gives 4, signed two days ago gives 1.
    d.lxSignInDays = state.lastSignDay == today - 1 ? d.lxSignInDays + 1 : 1;
    d.signInDays += 1;
    d.hasSignInToday = true;
    d.lastSignDate = std::to_string(nowMs);
    state.lastSignDay = today;
    return true;
}

const LadderStep* CurrentStep(const PlayerState& state, const Rules& rules) {
    auto it = rules.ladder.find(state.data.regularLevel);
    return it == rules.ladder.end() ? nullptr : &it->second;
}

// Gives the first unmet condition as text, or an empty string when the step's conditions are met.
// It changes nothing; moving up the ladder is AdvanceLadder's part.
std::string WithdrawalRefusal(const PlayerState& state, const Rules& rules, int64_t balanceFen) {
    const LadderStep* step = CurrentStep(state, rules);
    const protocol::RedPacketServerData& d = state.data;
    if (step == nullptr) {
        return fmt::format("regularLevel {} is past the ladder", d.regularLevel);
    }
    // The stage in the record is one above the stages passed, so a step that needs 5 is met at
    // stage 6.
    if (d.stage - 1 < step->stage) {
        return fmt::format("{} stages passed, the step needs {}", std::max(d.stage - 1, 0), step->stage);
    }
    if (d.signInDays < step->signInDays) {
        return fmt::format("{} sign-in days, the step needs {}", d.signInDays, step->signInDays);
    }
    if (d.adTimesToday < step->adToday) {
        return fmt::format("{} videos today, the step needs {}", d.adTimesToday, step->adToday);
    }
    if (d.adTimesTotal < step->adTotal) {
        return fmt::format("{} videos in total, the step needs {}", d.adTimesTotal, step->adTotal);
    }
    if (balanceFen < step->moneyFen) {
        return fmt::format("a balance of {} fen, the step needs {}", balanceFen, step->moneyFen);
    }
    return {};
}

StageVerdict JudgeStage(const PlayerState& state, const Rules& rules, int64_t reported, int64_t nowMs) {
    int64_t current = state.data.stage;
    if (reported == current) {
        return {current, {}};
    }
    if (reported < current) {
        if (rules.play.allowLower || !rules.play.stageRule) {
            return {reported, {}};
        }
        return {current, fmt::format("stage {} is below the stage {} already passed", reported, current)};
    }
    if (!rules.play.stageRule) {
        return {reported, {}};
    }
    // A new player's first level needs no waiting; each further stage needs a level's time.
    int64_t played = std::max<int64_t>(0, nowMs - state.lastRiseMs) / (rules.play.shortestLevelSec * 1000);
    int64_t reach = std::max(current + played, rules.play.freeStage);
    int64_t dayLeft = std::max<int64_t>(0, rules.play.dailyRises - state.risesToday);
    // No bound is below current, so a capped rise never takes a stage away. From stage 10, with 95
    // seconds since the last rise, 30 seconds a level, a freeStage under 13 and 2 rises left
    // today, a report of 20 has a reach of 13 but a day limit of 12, so 12 is taken.
    int64_t stage = std::min({reported, reach, current + dayLeft});
    if (stage == reported) {
        return {stage, {}};
    }
    return {stage, fmt::format("stage {} reported, {} reached at the pace of play", reported, stage)};
}

void AcceptStage(PlayerState& state, int64_t stage, int64_t nowMs) {
    int64_t rise = stage - state.data.stage;
    state.data.stage = static_cast<int>(stage);
    // An equal or lower stage leaves the pace clock and the day's count alone, so going back
    // neither returns used rises nor restarts the wait.
    if (rise <= 0) {
        return;
    }
    state.lastRiseMs = nowMs;
    state.risesToday += rise;
    // Levels won offline and reported in one jump opened no packets; keep one in hand, not all.
    state.packetCredit = std::min<int64_t>(state.packetCredit + rise, 1);
}

void AdvanceLadder(PlayerState& state, const Rules& rules) {
    // upper_bound finds the next step even where the level numbers skip: with steps 1, 2 and 5,
    // level 2 moves to 5, and level 5 to 6.
    auto next = rules.ladder.upper_bound(state.data.regularLevel);
    // Past the top the player stays on the last step's level plus one, which CurrentStep refuses.
    state.data.regularLevel =
        next == rules.ladder.end() ? state.data.regularLevel + 1 : static_cast<int>(next->first);
    SetRuleNumbers(state, rules);
}

}  // namespace srv
