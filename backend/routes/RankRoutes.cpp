// The ranking functions: the trophy list of the current period, trophies added once per mesid,
// the previous period's rank reward claimed once, and the rich list by tixianTotal. They carry
// no release flag: a player's id finds them, and they rank among players of their own release.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/ServerLog.h"
#include "backend/routes/DisplayName.h"
#include "backend/routes/RouteSupport.h"
#include "backend/routes/Routes.h"
#include "backend/rules/Calendar.h"

namespace srv {
namespace {

using detail::ChangePlayer;
using detail::PlayerChange;
using nlohmann::json;

// List length in the Update and Reward replies; Get lets the client choose up to 100.
constexpr int kUpdateListSize = 10;

// Moves the value out, so lists of rows and parsed states are not copied on the way to the caller.
template <typename T>
T Take(eng::Result<T> result) {
    if (!result) {
        throw std::runtime_error(result.error().message);
    }
    return std::move(result).value();
}

// For calls that return no value, such as SaveMesidReply, whose failure would otherwise go
// unnoticed.
void Take(eng::Result<void> result) {
    if (!result) {
        throw std::runtime_error(result.error().message);
    }
}

std::string RequireMesid(const Query& query) {
    std::string mesid = Require(query.Text("mesid", 64));
    // The empty test is needed because find_first_not_of also returns npos for an empty string,
    // which would pass as plain.
    bool plain = !mesid.empty() && mesid.find_first_not_of(
                                       "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                       "0123456789_-.:") == std::string::npos;
    if (!plain) {
        throw Refusal(CloudErrorCode::BadParameter, "mesid: expected 1 to 64 of [A-Za-z0-9_.:-]");
    }
    return mesid;
}

// What a ranking reply says of its own player; taken out of the state, which is costly to copy.
struct Own {
    bool release = false;
    int64_t rankPeriod = 0;
    int64_t trophies = 0;
    int64_t endlessToday = 0;
};

Own OwnOf(const PlayerState& state, bool release) {
    return {release, state.rankPeriod, state.trophies, state.endlessToday};
}

// The player as the ranking reads them, without changing anything.
Own ReadPlayer(RouteContext& context, const std::string& playerId) {
    std::optional<PlayerRow> row = Take(context.store.FindPlayer(playerId));
    if (!row) {
        throw Refusal(CloudErrorCode::UnknownPlayer, "no player has this id");
    }
    int64_t nowMs = context.clock.NowMs();
    PlayerState state = Take(ParsePlayerState(row->recordJson, context.rules, nowMs));
    ApplyTime(state, context.rules, nowMs);
    return OwnOf(state, row->release);
}

// A name stored before names were cleaned is cleaned on its way out.
std::string ShownName(const eng::Result<PlayerState>& state) {
    eng::Result<std::string> clean =
        state && !state->name.empty() ? CleanDisplayName(state->name, 20) : eng::Fail("no name");
    return clean ? *clean : "玩家";
}

// The reply's text, written out here in the order (and with the numbers) json::dump gives its keys.
std::string RanksData(RouteContext& context, const std::string& playerId, const Own& own, int limit,
                      int64_t oldrank) {
    int64_t nowMs = context.clock.NowMs();
    int64_t period = RankPeriod(context.rules.ranking, nowMs);
    std::shared_ptr<const RankCache::Snapshot> order =
        Take(context.rankCache.Get(context.store, period, own.release));
    auto place = order->places.find(playerId);
    int64_t myrank = place != order->places.end() ? place->second : 0;
    int64_t freeLeft = std::max<int64_t>(0, context.rules.freeEndlessPerDay - own.endlessToday);
    std::string reply;
    reply.reserve(order->list.size() + 128);
    reply += R"({"datas":)";
    order->AppendList(reply, static_cast<size_t>(std::max(limit, 0)));
    fmt::format_to(std::back_inserter(reply),
                   R"(,"myrank":{},"oldrank":{},"secondFlush":{},"trophy":{},"trophyCount":{}}})", myrank,
                   oldrank, SecondsToNextRankPeriod(context.rules.ranking, nowMs),
                   own.rankPeriod == period ? own.trophies : 0, freeLeft);
    return reply;
}

HttpReply Get(const Call& call, RouteContext& context) {
    std::string playerId = detail::RequirePlayerId(call.query, "userid");
    int limit = static_cast<int>(Require(call.query.IntOr("limit", 100, 1, 100)));
    std::optional<std::string> name;
    if (call.query.Has("name")) {
        name = Require(CleanDisplayName(*call.query.Find("name"), 20));
    }
    bool renamed = false;
    Own own;
    ChangePlayer(call, context, playerId, std::nullopt,
                 [&](PlayerChange& change) -> std::optional<std::string> {
                     if (name && change.state.name != *name) {
                         change.state.name = *name;
                         renamed = true;
                     }
                     own = OwnOf(change.state, change.tx.Player().release);
                     return std::string();
                 });
    if (renamed) {
        // The list shows names; a listed player's new one shows at once in this process.
        context.rankCache.Forget(RankPeriod(context.rules.ranking, context.clock.NowMs()));
    }
    return JsonReply(RanksData(context, playerId, own, limit, 0));
}

// Thrown out of the transaction of a repeated mesid, so it rolls back whatever the day change did.
struct RepeatedMesid {
    // Empty when the mesid was marked but no reply had been saved for it yet.
    std::optional<std::string> savedReply;
};

// The list as it stands, with nothing added: the update's refusal, in the form the game reads.
HttpReply UnchangedList(const Call& call, RouteContext& context, const std::string& playerId,
                        std::string_view why) {
    LogInfo("rules", "{} player={}: {}", call.function, ShortId(playerId), why);
    HttpReply reply =
        JsonReply(RanksData(context, playerId, ReadPlayer(context, playerId), kUpdateListSize, 0));
    reply.refusalCode = CloudErrorCodeName(CloudErrorCode::Refused);
    return reply;
}

HttpReply Update(const Call& call, RouteContext& context) {
    std::string playerId = detail::RequirePlayerId(call.query, "userid");
    // The game's own totals have no upper bound, so a big run is clamped, not refused.
    eng::Result<int64_t> asked = call.query.Int("addtrophy", 0, INT64_MAX);
    if (!asked) {
        return UnchangedList(call, context, playerId, asked.error().message);
    }
    std::string mesid;
    try {
        mesid = RequireMesid(call.query);
    } catch (const Refusal& refusal) {
        return UnchangedList(call, context, playerId, refusal.what());
    }
    int64_t add = std::min(*asked, context.rules.trophies.maxPerRun);
    if (add < *asked) {
        LogInfo("rules", "{} player={}: a run of {} trophies clamped to {}", call.function, ShortId(playerId),
                *asked, add);
    }
    int64_t runsPerDay = context.rules.freeEndlessPerDay + context.rules.trophies.videoRunsPerDay;
    int64_t period = RankPeriod(context.rules.ranking, context.clock.NowMs());
    bool overRuns = false;
    try {
        ChangePlayer(call, context, playerId, std::nullopt,
                     [&](PlayerChange& change) -> std::optional<std::string> {
                         overRuns = false;
                         if (!Take(change.tx.MarkMesid(mesid))) {
                             throw RepeatedMesid{Take(change.tx.FindMesidReply(mesid))};
                         }
                         if (change.state.endlessToday >= runsPerDay) {
                             overRuns = true;
                             throw Refusal(CloudErrorCode::Refused, "no more runs today");  // Rolls back.
                         }
                         if (change.state.rankPeriod != period) {
                             change.state.rankPeriod = period;
                             change.state.trophies = 0;
                         }
                         if (add > 0) {
                             change.state.trophies = Take(change.tx.AddTrophies(period, add));
                         }
                         change.state.endlessToday += 1;
                         return std::string();
                     });
    } catch (const RepeatedMesid& repeated) {
        if (repeated.savedReply) {
            return JsonReply(*repeated.savedReply);
        }
        // The first request died between adding and saving its reply: answer the list as it stands,
        // which is what the first would have said, and keep that.
    } catch (const Refusal& refusal) {
        if (!overRuns) {
            throw;
        }
        return UnchangedList(call, context, playerId,
                             fmt::format("{} runs credited today, the most a day", runsPerDay));
    }
    // Committed (or a repeat): this process's next list has these trophies in it.
    context.rankCache.Forget(period);
    std::string reply = RanksData(context, playerId, ReadPlayer(context, playerId), kUpdateListSize, 0);
    ChangePlayer(call, context, playerId, std::nullopt,
                 [&](PlayerChange& change) -> std::optional<std::string> {
                     if (!Take(change.tx.FindMesidReply(mesid))) {
                         Take(change.tx.SaveMesidReply(mesid, reply));
                     }
                     return std::string();
                 });
    return JsonReply(reply);
}

// The previous period's rank is final (trophies only go to the current period), so it is read
// before the claim; the claim itself is once per period in the store.
HttpReply Reward(const Call& call, RouteContext& context) {
    std::string playerId = detail::RequirePlayerId(call.query, "userid");
    int64_t previous = RankPeriod(context.rules.ranking, context.clock.NowMs()) - 1;
    std::optional<int64_t> rank = Take(context.store.RankOf(playerId, previous));
    int64_t oldrank = 0;
    Own own;
    ChangePlayer(call, context, playerId, std::nullopt,
                 [&](PlayerChange& change) -> std::optional<std::string> {
                     if (rank && Take(change.tx.ClaimRankReward(previous))) {
                         oldrank = *rank;
                     }
                     own = OwnOf(change.state, change.tx.Player().release);
                     return std::string();
                 });
    return JsonReply(RanksData(context, playerId, own, kUpdateListSize, oldrank));
}

// Other players' ids are their credentials, so the list carries none; the client does not use them.
HttpReply RichList(const Call& call, RouteContext& context) {
    bool release = call.function == "Brightlake_Rank_VOR";
    json list = json::array();
    int rankNo = 0;
    for (const BalanceRow& row : Take(context.store.TopByBalance(
             "tixianTotal", release, static_cast<int>(context.rules.richListSize)))) {
        eng::Result<PlayerState> state = ParsePlayerState(row.player.recordJson, context.rules, 0);
        list.push_back({{"_id", ""},
                        {"rankNo", ++rankNo},
                        {"name", ShownName(state)},
                        {"money", static_cast<double>(row.balance) / 100.0},
                        {"stage", state ? state->data.stage : 0}});
    }
    return JsonReply(list.dump());
}

}  // namespace

// Matches exact names; whatever is left goes to RichList, so a new ranking function needs its test
// above that line.
HttpReply HandleRankRequest(const Call& call, RouteContext& context) {
    if (call.function == "Brightlake_Get") {
        return Get(call, context);
    }
    if (call.function == "Brightlake_Update") {
        return Update(call, context);
    }
    if (call.function == "Brightlake_Reward") {
        return Reward(call, context);
    }
    return RichList(call, context);
}

}  // namespace srv
