// The requests of "Login_VOR" and "Login_VOR_Test", by type. Every change of a player runs in
// one transaction after the day change (RouteSupport); money moves only through the ledger, and
// every amount comes from the rules file, never from the client.
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/ServerLog.h"
#include "backend/Waiting.h"
#include "backend/routes/AdReward.h"
#include "backend/routes/RouteSupport.h"
#include "backend/routes/Routes.h"
#include "backend/rules/Calendar.h"
#include "backend/rules/VideoTable.h"

namespace srv {
namespace {

using detail::ChangePlayer;
using detail::PendingPayout;
using detail::PlayerChange;

// Upper bound for the dstage parameter; a value within it also fits the int that StageUpdate casts
// it to.
constexpr int64_t kMaxStage = 100'000;
// It bounds flash levels and daily slot ids too, so narrowing a slot id to int in DailyTiXian
// loses nothing.
constexpr int64_t kMaxPurpose = 1000;  // Video purposes are small numbers; leave room for new ones.

// Turns a failed store call into an exception, which leaves the transaction body before
// ChangePlayer saves the record. A rule that says no throws Refusal instead, so the two kinds of
// failure stay apart.
int64_t Take(eng::Result<int64_t> result) {
    if (!result) {
        throw std::runtime_error(result.error().message);
    }
    return *result;
}

// A false value passes through as an answer, such as a withdrawal key that already exists; just a
// failed call throws.
bool Take(eng::Result<bool> result) {
    if (!result) {
        throw std::runtime_error(result.error().message);
    }
    return *result;
}

// Throwing abandons the whole transaction body, so a handler may refuse after it has already
// touched the state or the ledger.
[[noreturn]] void Refuse(std::string message) {
    throw Refusal(CloudErrorCode::Refused, std::move(message));
}

// Handlers call this after their last check, so a refused or unpaid request does not count as a
// video.
void CountVideo(PlayerChange& change) {
    change.state.data.adTimesToday += 1;
    change.state.data.adTimesTotal += 1;
}

// Counts one video of a request the video table names (purpose: its `from`, 0 when it has none),
// refusing it when it comes sooner than a video can be watched after the last one, or past the
// day's cap. Under reward verification it spends the ad network's word for it first.
void CountPacedVideo(RouteContext& context, PlayerChange& change, int64_t purpose) {
    const VideoRule& rule = context.rules.videos;
    int64_t nowMs = context.clock.NowMs();
    PlayerState& state = change.state;
    if (rule.pacing) {
        if (state.data.adTimesToday >= rule.dailyCap) {
            Refuse(fmt::format("{} videos counted today, the most a day", rule.dailyCap));
        }
        int64_t since = nowMs - state.lastVideoMs;
        if (state.lastVideoMs != 0 && since < rule.shortestSec * 1000) {
            Refuse(fmt::format("a video {} ms after the last one (shortest {} s)", since, rule.shortestSec));
        }
    }
    if (rule.rewardVerification == "callback") {
        std::string key = AdUserKey(change.tx.Player().id);
        if (!Take(change.tx.SpendAdReward(key, purpose))) {
            throw AwaitingAdReward{key, purpose};  // Rolls back; HandlePlayerRequest waits and runs again.
        }
    }
    state.lastVideoMs = nowMs;
    CountVideo(change);
}

void RequireCertified(RouteContext& context, const PlayerChange& change) {
    if (context.rules.certifiedToWithdraw && !change.state.data.certificated) {
        Refuse("withdrawal refused: the player has no real-name certification");
    }
}

// Records a withdrawal once under key, moves it into tixianTotal (and out of `from` when given),
// and adds its payout row in the same transaction; the payout is sent after the commit. False
// when the key was already withdrawn.
bool Withdraw(PlayerChange& change, const std::string& key, int64_t amountFen, std::string_view from) {
    if (!Take(change.tx.RecordWithdrawal(key, amountFen))) {
        return false;
    }
    if (!from.empty()) {
        Take(change.tx.AddToBalance(from, -amountFen));
    }
    Take(change.tx.AddToBalance("tixianTotal", amountFen));
    Take(change.tx.AddPayout(key, amountFen, from));
    change.payouts.push_back(PendingPayout{key, amountFen});
    return true;
}

constexpr int64_t kLevelClearPacket = 19;
constexpr int64_t kGiveUpPacket = 31;
constexpr int64_t kHourMs = 3600 * 1000;

int64_t WheelSector(RouteContext& context, PlayerChange& change) {
    if (!change.outside.wheelSeed) {
        const std::vector<int64_t>& weights = context.rules.day.wheelSectorWeight;
        int64_t total = 0;
        for (int64_t w : weights) {
            total += w;
        }
        int64_t draw = context.random.Range(0, total);
        int64_t sector = 1;
        for (int64_t w : weights) {
            if (draw < w) {
                break;
            }
            draw -= w;
            ++sector;
        }
        change.outside.wheelSeed = sector;
    }
    return *change.outside.wheelSeed;
}

std::optional<std::string> AddMoney(const Call& call, RouteContext& context, PlayerChange& change) {
    int64_t from = Require(call.query.Int("from", 1, kMaxPurpose));
    auto rule = context.rules.grants.find(from);
    if (rule == context.rules.grants.end()) {
        throw Refusal(CloudErrorCode::BadParameter,
                      fmt::format("from: no cash grant for video purpose {}", from));
    }
    const GrantRule& grant = rule->second;
    protocol::RedPacketServerData& d = change.state.data;
    bool video = IsVideoRequest(RequestType::AddMoney, from, {.firstRedFree = d.firstRedFree});
    bool packet = from == kLevelClearPacket || from == kGiveUpPacket;
    bool packetRule = packet && context.rules.play.packetRule;
    if (packetRule && change.state.packetCredit < 0) {
        Refuse(fmt::format("packet {}: no stage rise since the last packet", from));
    }
    int64_t& count = change.state.grantsToday[from];
    if (count >= grant.dailyCap) {
        if (grant.countsPastCap && video) {
            CountPacedVideo(context, change, from);  // The ladder's video conditions still move.
            return std::nullopt;
        }
        Refuse(fmt::format("video purpose {} has paid its {} grants today", from, grant.dailyCap));
    }
    if (video) {
        CountPacedVideo(context, change, from);
    }
    int64_t amount = grant.amountFen;
    switch (grant.effect) {
        case GrantEffect::SignIn: {
            if (!SignIn(change.state, context.clock.NowMs())) {
                Refuse("already signed in today");
            }
            const std::vector<int64_t>& days = context.rules.day.signInDayFen;
            amount = days.at(static_cast<size_t>((d.lxSignInDays - 1) % static_cast<int>(days.size())));
            break;
        }
        case GrantEffect::WheelSpin: {
            if (d.freeWheelTime <= 0) {
                Refuse("no free wheel spin left until the next reset");
            }
            d.freeWheelTime -= 1;
            int64_t seed = WheelSector(context, change);
            change.state.wheelSeed = seed;
            amount = context.rules.day.wheelSectorFen.at(static_cast<size_t>(seed - 1));
            d.extra = nlohmann::json{{"wheelSeed", seed}}.dump();
            break;
        }
        case GrantEffect::MiaoShaRegister: {
            auto prize = context.rules.flash.prizes.find(grant.flashLevel);
            if (prize == context.rules.flash.prizes.end()) {
                Refuse(fmt::format("no flash prize of level {}", grant.flashLevel));
            }
            if (d.lxSignInDays < prize->second.lxSignInDays) {
                Refuse(fmt::format("flash prize {} needs a sign-in run of {} days", grant.flashLevel,
                                   prize->second.lxSignInDays));
            }
            int64_t hourMs = context.clock.NowMs() / kHourMs * kHourMs;
            for (const FlashEntry& entry : change.state.flash) {
                if (entry.hourMs == hourMs) {
                    Refuse("a flash prize is already registered this hour");
                }
            }
            change.state.flash.push_back({grant.flashLevel, hourMs, 0, false});
            d.miaoShaFree = false;
            break;
        }
        case GrantEffect::None:
            break;
    }
    count += 1;
    if (packetRule) {
        change.state.packetCredit -= 1;
    }
    if (from == kLevelClearPacket) {
        d.firstRedFree = false;
    } else if (from == kGiveUpPacket) {
        d.firstGiveUpFree = false;
    }
    if (amount > 0) {
        Take(change.tx.AddToBalance(grant.account, amount));
    }
    return std::nullopt;
}

std::optional<std::string> TiXian(const Call& call, RouteContext& context, PlayerChange& change) {
    Require(call.query.Int("from", 1, kMaxPurpose));  // Says which window asked; the ladder decides.
    RequireCertified(context, change);
    int64_t balance = Take(change.tx.Balance("redPacketMoney"));
    if (std::string why = WithdrawalRefusal(change.state, context.rules, balance); !why.empty()) {
        Refuse("withdrawal refused: " + why);
    }
    int level = change.state.data.regularLevel;
    const LadderStep& step = *CurrentStep(change.state, context.rules);
    if (!Withdraw(change, fmt::format("ladder:{}", level), step.moneyFen, "redPacketMoney")) {
        Refuse(fmt::format("ladder step {} was already withdrawn", level));
    }
    AdvanceLadder(change.state, context.rules);
    return std::nullopt;
}

// The registration of `level` whose hour has passed (by the device's clock, within the
// tolerance): the latest not drawn yet, else the latest drawn, so a retry finds its own draw.
FlashEntry* PassedRegistration(RouteContext& context, PlayerChange& change, int64_t level) {
    int64_t nowMs = context.clock.NowMs() + context.rules.flash.clockToleranceSec * 1000;
    FlashEntry* undrawn = nullptr;
    FlashEntry* drawn = nullptr;
    for (FlashEntry& entry : change.state.flash) {
        if (entry.level != level || entry.hourMs + kHourMs > nowMs) {
            continue;
        }
        (entry.draw == 0 ? undrawn : drawn) = &entry;
    }
    return undrawn != nullptr ? undrawn : drawn;
}

std::optional<std::string> MiaoShaResult(const Call& call, RouteContext& context, PlayerChange& change) {
    int64_t level = Require(call.query.Int("level", 1, kMaxPurpose));
    FlashEntry* entry = PassedRegistration(context, change, level);
    if (entry == nullptr) {
        Refuse(fmt::format("no registration for flash prize {} whose hour has passed", level));
    }
    if (entry->draw == 0) {
        if (!change.outside.flashWin) {
            change.outside.flashWin = context.random.Range(0, 100) < context.rules.flash.winPercent;
        }
        entry->draw = *change.outside.flashWin ? 1 : 2;
    }
    return nlohmann::json{{"success", entry->draw == 1}}.dump();
}

std::optional<std::string> ZhengDianTiXian(const Call& call, RouteContext& context, PlayerChange& change) {
    int64_t level = Require(call.query.Int("level", 1, kMaxPurpose));
    bool hasVideo = Require(call.query.Bool("hasVideo"));
    auto prize = context.rules.flash.prizes.find(level);
    FlashEntry* won = nullptr;
    for (FlashEntry& entry : change.state.flash) {
        if (entry.level == level && entry.draw == 1 && !entry.paid) {
            won = &entry;
        }
    }
    if (won == nullptr || prize == context.rules.flash.prizes.end()) {
        Refuse(fmt::format("no won and unpaid flash prize {}", level));
    }
    if (!hasVideo && !(change.state.data.miaoShaFree && level == 1)) {
        Refuse(fmt::format("flash prize {} is withdrawn after a video", level));
    }
    RequireCertified(context, change);
    if (hasVideo) {
        CountPacedVideo(context, change, 0);
    }
    if (!Withdraw(change, fmt::format("flash:{}:{}", won->hourMs, level), prize->second.amountFen, "")) {
        Refuse(fmt::format("flash prize {} of this hour was already paid", level));
    }
    won->paid = true;
    return nlohmann::json{{"success", true}, {"level", level}, {"money", FenToYuan(prize->second.amountFen)}}
        .dump();
}

// The outcome is read from certificated in the returned record: a failed check or a number held by
// another player leaves it false without an error.
std::optional<std::string> DoCertification(const Call& call, RouteContext& context, PlayerChange& change) {
    std::string name = detail::RequireName(call.query, "name", 20);
    std::string number = Require(call.query.Text("id", 18));
    for (char& c : number) {
        c = c == 'X' ? 'x' : c;  // One person, one hash, however the check character was typed.
    }
    // An already certified player returns before the identity service is asked.
    if (change.state.data.certificated) {
        return std::nullopt;
    }
    // Empty means not asked yet, while false is a real answer; testing for presence keeps a
    // rejected number from being sent again on a rerun.
    if (!change.outside.identityVerified) {
        // Asked once per request: the service may charge per check, and the body may run again.
        ExpectWait();
        eng::Result<bool> verified = context.identity.Verify(name, number);
        if (!verified) {
            throw std::runtime_error(fmt::format("identity service: {}", verified.error().message));
        }
        change.outside.identityVerified = *verified;
    }
    if (!*change.outside.identityVerified) {
        return std::nullopt;  // The record with certificated false is the client's "failed".
    }
    // The claim is made with the hash, so the number itself is not handed to the store. It must
    // follow the normalising loop, or "X" and "x" would give two claims for one person.
    eng::Result<IdentityClaim> claim = change.tx.ClaimIdentity(context.identityHasher.Hash(number));
    if (!claim) {
        throw std::runtime_error(claim.error().message);
    }
    // A number held by another player blocks certification just while the rules demand one
    // identity per player; otherwise the player is certified all the same.
    if (*claim == IdentityClaim::HeldByOther && context.rules.oneIdentityPerPlayer) {
        LogInfo("identity", "player={}: the number is certified for another player",
                ShortId(change.tx.Player().id));
        return std::nullopt;
    }
    change.state.data.certificated = true;
    return std::nullopt;
}

std::optional<std::string> DailyTiXian(const Call& call, RouteContext& context, PlayerChange& change) {
    int64_t from = Require(call.query.Int("from", 1, kMaxPurpose));
    int64_t slotId = Require(call.query.Int("id", 1, kMaxPurpose));
    auto slot = context.rules.daily.slots.find(slotId);
    if (slot == context.rules.daily.slots.end()) {
        throw Refusal(CloudErrorCode::BadParameter, fmt::format("id: no daily reward slot {}", slotId));
    }
    float& exp = change.state.data.dailyRewardDatas[static_cast<int>(slotId)].exp;
    if (exp < slot->second.exp) {
        Refuse(fmt::format("daily reward slot {} has {} of {} experience", slotId, exp, slot->second.exp));
    }
    RequireCertified(context, change);
    if (IsVideoRequest(RequestType::ZhiJieTiXian, from, {.slotFen = slot->second.amountFen})) {
        CountPacedVideo(context, change, from);
    }
    int64_t day = DayNumber(context.clock.NowMs());
    if (!Withdraw(change, fmt::format("daily:{}:{}", day, slotId), slot->second.amountFen, "")) {
        Refuse(fmt::format("daily reward slot {} was already withdrawn today", slotId));
    }
    exp = 0;  // The slot starts again.
    return std::nullopt;
}

std::optional<std::string> DailyRewardAds(const Call& call, RouteContext& context, PlayerChange& change) {
    int64_t from = Require(call.query.Int("from", 1, kMaxPurpose));
    protocol::RedPacketServerData& d = change.state.data;
    if (d.dailyTiXianAds <= 0) {
        Refuse("no daily reward video left today");
    }
    CountPacedVideo(context, change, from);
    d.dailyTiXianAds -= 1;
    float exp = static_cast<float>(context.rules.daily.expPerVideo);
    d.dailyExp += exp;
    for (auto& [id, slot] : d.dailyRewardDatas) {
        slot.exp += exp;
    }
    return std::nullopt;
}

// Takes the stage the pace of play allows; stageRefusal says why when it is not the one reported.
std::optional<std::string> StageUpdate(const Call& call, RouteContext& context, PlayerChange& change,
                                       std::string& stageRefusal) {
    // Absent when the stage is 0 (the client sends none then); the record keeps its stage.
    if (!call.query.Has("dstage")) {
        return std::nullopt;
    }
    int64_t reported = Require(call.query.Int("dstage", 0, kMaxStage));
    int64_t nowMs = context.clock.NowMs();
    StageVerdict verdict = JudgeStage(change.state, context.rules, reported, nowMs);
    AcceptStage(change.state, verdict.stage, nowMs);
    stageRefusal = verdict.why;
    return std::nullopt;
}

std::optional<std::string> Dispatch(const Call& call, RouteContext& context, PlayerChange& change,
                                    std::string& stageRefusal) {
    switch (static_cast<RequestType>(call.type)) {
        case RequestType::Signin:
            SignIn(change.state, context.clock.NowMs());
            return std::nullopt;
        case RequestType::AddMoney:
            return AddMoney(call, context, change);
        case RequestType::TiXian:
            return TiXian(call, context, change);
        case RequestType::StageUpdate:
            return StageUpdate(call, context, change, stageRefusal);
        case RequestType::MiaoShaResult:
            return MiaoShaResult(call, context, change);
        case RequestType::ZhengDianTiXian:
            return ZhengDianTiXian(call, context, change);
        case RequestType::AddVedioTime:
            CountPacedVideo(context, change, Require(call.query.Int("from", 1, kMaxPurpose)));
            return std::nullopt;
        case RequestType::DoCertification:
            return DoCertification(call, context, change);
        case RequestType::ZhiJieTiXian:
            return DailyTiXian(call, context, change);
        case RequestType::DailyTiXianAds:
            return DailyRewardAds(call, context, change);
        default:  // Login, Update: the record as it stands after the day change.
            return std::nullopt;
    }
}

std::string VersionReply(const Rules& rules) {
    return nlohmann::json{{"needUpdate", rules.version.needUpdate},
                          {"forceUpdate", rules.version.forceUpdate},
                          {"apkUrl", rules.version.apkUrl},
                          {"log", rules.version.log}}
        .dump();
}

}  // namespace

// The requests that move money or count a video: they write unless refused, so a read-only first
// run of their body would only be done again.
bool AlwaysWrites(RequestType type) {
    // This steers how the body is run, not whether it may write: a type left out is still saved by
    // ChangePlayer when its state has changed.
    switch (type) {
        case RequestType::AddMoney:
        case RequestType::TiXian:
        case RequestType::ZhengDianTiXian:
        case RequestType::AddVedioTime:
        case RequestType::ZhiJieTiXian:
        case RequestType::DailyTiXianAds:
            return true;
        default:
            return false;
    }
}

HttpReply HandlePlayerRequest(const Call& call, RouteContext& context) {
    bool release = call.function == "Login_VOR";
    auto type = static_cast<RequestType>(call.type);
    if (type == RequestType::CheckVersion) {
        return JsonReply(VersionReply(context.rules));  // Asked before the player logs in.
    }
    std::string playerId;
    if (type == RequestType::Regester) {
        std::string code = Require(call.query.Text("code", 128));
        // Whether the login creates a player is known only after the exchange, and a code is good
        // once: an address or device at its limit is refused before, for the rest of the window
        // (its returning players log in by _id as always).
        const std::string* deviceParam = call.query.Find("device_id");
        std::string_view device =
            deviceParam == nullptr ? std::string_view() : std::string_view(*deviceParam).substr(0, 128);
        int64_t limitMs = context.clock.NowMs();
        if (std::string_view broken = context.registrations.Breaks(context.rules.registrations,
                                                                   call.clientAddress, device, limitMs);
            !broken.empty()) {
            LogWarn("route", "registration refused: this {} created its limit of new players (registrations)",
                    broken);
            throw Refusal(CloudErrorCode::Refused,
                          fmt::format("too many new players from this {}; try again later", broken));
        }
        ExpectWait();  // A code can be exchanged only once: never from a run that starts over.
        eng::Result<std::string> account = context.wechat.Exchange(code);
        if (!account) {
            throw Refusal(CloudErrorCode::Refused, account.error().message);
        }
        int64_t nowMs = context.clock.NowMs();
        eng::Result<FoundOrCreated> player = context.store.FindOrCreatePlayer(
            {.release = release,
             .wechatKey = *account,
             .recordJson = SerializePlayerState(NewPlayerState(context.rules, nowMs)),
             .nowMs = nowMs});
        if (!player) {
            throw std::runtime_error(player.error().message);
        }
        playerId = player->player.id;
        if (player->created) {
            context.registrations.Record(context.rules.registrations, call.clientAddress, device, limitMs);
        }
    } else {
        if (!call.query.Has("_id") || call.query.Find("_id")->empty()) {
            throw Refusal(CloudErrorCode::BadParameter, "_id: missing; a new player registers with type 11");
        }
        playerId = detail::RequirePlayerId(call.query, "_id");
    }
    std::string stageRefusal;
    auto once = [&] {
        return ChangePlayer(
            call, context, playerId, release,
            [&](PlayerChange& change) {
                stageRefusal.clear();
                return Dispatch(call, context, change, stageRefusal);
            },
            AlwaysWrites(type) ? TxExpect::Writes : TxExpect::MostlyReads);
    };
    // A video whose verified reward has not come yet waits for it outside the transaction, then
    // runs once more; without it by then, the video is refused.
    auto change = [&] {
        try {
            return once();
        } catch (const AwaitingAdReward& awaited) {
            if (!WaitForAdReward(context.store, awaited, context.rules.videos.callbackWaitSec)) {
                Refuse(fmt::format("no verified reward of video purpose {} came", awaited.purpose));
            }
        }
        try {
            return once();
        } catch (const AwaitingAdReward& awaited) {
            Refuse(
                fmt::format("the verified reward of video purpose {} was spent meanwhile", awaited.purpose));
        }
    };
    if (type == RequestType::MiaoShaResult || type == RequestType::ZhengDianTiXian) {
        // Their callers read { success } and nothing else: a refusal in that form.
        try {
            return JsonReply(change());
        } catch (const Refusal& refusal) {
            if (refusal.Code() == CloudErrorCode::UnknownPlayer) {
                throw;
            }
            LogInfo("rules", "type={} player={}: {}", call.type, ShortId(playerId), refusal.what());
            HttpReply reply = JsonReply(nlohmann::json{{"success", false}}.dump());
            reply.refusalCode = CloudErrorCodeName(refusal.Code());
            return reply;
        }
    }
    HttpReply reply = JsonReply(change());
    if (!stageRefusal.empty()) {
        // The record with the stage the server took is the stage report's refusal.
        LogInfo("rules", "type=6 player={}: {}", ShortId(playerId), stageRefusal);
        reply.refusalCode = CloudErrorCodeName(CloudErrorCode::Refused);
    }
    return reply;
}

}  // namespace srv
