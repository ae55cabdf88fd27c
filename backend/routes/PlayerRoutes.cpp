// The requests of "Login_VOR" and "Login_VOR_Test", by type. Every change of a player runs in
// one transaction after the day change (RouteSupport); money moves only through the ledger, and
// every amount comes from the rules file, never from the client.
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "backend/ServerLog.h"
#include "backend/Waiting.h"
#include "backend/routes/RouteSupport.h"
#include "backend/routes/Routes.h"
#include "backend/rules/Calendar.h"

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

// Records a withdrawal once under key, moves it into tixianTotal (and out of `from` when given),
// and leaves the payment for after the commit. False when the key was already withdrawn.
bool Withdraw(PlayerChange& change, const std::string& key, int64_t amountFen, std::string_view from) {
    // The key is recorded before any balance moves: a repeated key returns here, with no ledger
    // entry and no second payout queued.
    if (!Take(change.tx.RecordWithdrawal(key, amountFen))) {
        return false;
    }
    // Flash and daily prizes pass an empty account because they were never credited to a balance;
    // for them just tixianTotal grows.
    if (!from.empty()) {
        Take(change.tx.AddToBalance(from, -amountFen));
    }
    Take(change.tx.AddToBalance("tixianTotal", amountFen));
    // ChangePlayer pays this list once the transaction has succeeded, and clears it whenever the
    // body starts again, so a rerun does not queue the payment twice.
    change.payouts.push_back(PendingPayout{key, amountFen});
    return true;
}

// Looks up the grant rule for the video purpose, checks the daily cap, applies the rule's side
// effect, then counts and credits. Returning nullopt makes ChangePlayer answer with the record and
// its fresh balances.
std::optional<std::string> AddMoney(const Call& call, RouteContext& context, PlayerChange& change) {
    int64_t from = Require(call.query.Int("from", 1, kMaxPurpose));
    auto rule = context.rules.grants.find(from);
    if (rule == context.rules.grants.end()) {
        throw Refusal(CloudErrorCode::BadParameter,
                      fmt::format("from: no cash grant for video purpose {}", from));
    }
    const GrantRule& grant = rule->second;
    // A reference, so the increment after the switch lands in the saved state. With a cap of 3,
    // counts 0, 1 and 2 pass and a count of 3 is refused.
    int64_t& count = change.state.grantsToday[from];
    if (count >= grant.dailyCap) {
        Refuse(fmt::format("video purpose {} has paid its {} grants today", from, grant.dailyCap));
    }
    // The rule's fixed amount is the default; a wheel spin replaces it with the amount of the
    // sector it hit.
    int64_t amount = grant.amountFen;
    protocol::RedPacketServerData& d = change.state.data;
    switch (grant.effect) {
        case GrantEffect::SignIn:
            // A repeated sign-in must stop here, or its cash would be credited again. The plain
            // Signin request ignores the same result because it pays nothing.
            if (!SignIn(change.state, context.clock.NowMs())) {
                Refuse("already signed in today");
            }
            break;
        case GrantEffect::WheelSpin: {
            if (d.freeWheelTime <= 0) {
                Refuse("no free wheel spin left until the next reset");
            }
            d.freeWheelTime -= 1;
            // The drawn seed is kept outside the body, so if the store runs the body again the
            // spin lands on the same sector instead of being drawn anew.
            if (!change.outside.wheelSeed) {
                change.outside.wheelSeed = context.random.Range(1, 9);
            }
            int64_t seed = *change.outside.wheelSeed;
            change.state.wheelSeed = seed;
            // Seeds start at 1 and the sector list at 0: seed 1 reads index 0 and seed 9 reads
            // index 8. The rules must therefore list nine sectors, since at() throws beyond the
            // end.
            amount = context.rules.day.wheelSectorFen.at(static_cast<size_t>(seed - 1));
            // Tells the client where to stop the wheel, for example {"wheelSeed":4}. ChangePlayer
            // clears extra at the start of the next request, so the seed is not shown twice.
            d.extra = nlohmann::json{{"wheelSeed", seed}}.dump();
            break;
        }
        case GrantEffect::MiaoShaRegister:
            // Checked before registering, so the list does not collect a level that
            // WinnableFlashPrize could not find.
            if (!context.rules.flash.prizes.contains(grant.flashLevel)) {
                Refuse(fmt::format("no flash prize of level {}", grant.flashLevel));
            }
            change.state.flashRegistered.push_back(grant.flashLevel);
            d.miaoShaFree = false;
            break;
        case GrantEffect::None:
            break;
    }
    count += 1;
    CountVideo(change);
    // A grant worth 0 still uses up one of the day's grants and counts as a video, but writes no
    // ledger entry.
    if (amount > 0) {
        Take(change.tx.AddToBalance(grant.account, amount));
    }
    return std::nullopt;
}

// Pays the current ladder step: the ledger balance and the state decide whether it is allowed,
// Withdraw records it under the step's own key, and then the ladder moves on.
std::optional<std::string> TiXian(const Call& call, RouteContext& context, PlayerChange& change) {
    Require(call.query.Int("from", 1, kMaxPurpose));  // Says which window asked; the ladder decides.
    int64_t balance = Take(change.tx.Balance("redPacketMoney"));
    // An empty reason means the withdrawal is allowed; any other text goes into the refusal.
    if (std::string why = WithdrawalRefusal(change.state, context.rules, balance); !why.empty()) {
        Refuse("withdrawal refused: " + why);
    }
    // Read before AdvanceLadder so that the key names the step being paid: level 3 gives
    // "ladder:3".
    int level = change.state.data.regularLevel;
    const LadderStep& step = *CurrentStep(change.state, context.rules);
    if (!Withdraw(change, fmt::format("ladder:{}", level), step.moneyFen, "redPacketMoney")) {
        Refuse(fmt::format("ladder step {} was already withdrawn", level));
    }
    // Must follow the successful withdrawal; advancing earlier would change the level and step
    // that the payment is built from.
    AdvanceLadder(change.state, context.rules);
    return std::nullopt;
}

// Tests presence alone, so a level registered twice counts the same as once.
bool IsFlashRegistered(const PlayerChange& change, int64_t level) {
    const std::vector<int64_t>& registered = change.state.flashRegistered;
    return std::find(registered.begin(), registered.end(), level) != registered.end();
}

// Shared by the result query and the payment, so both apply the same conditions. Null means an
// unknown level, no registration or too few sign-in days: a prize needing 7 is null at 6 and found
// at 7. The pointer refers into the rules and must not outlive them.
const FlashPrize* WinnableFlashPrize(RouteContext& context, PlayerChange& change, int64_t level) {
    auto prize = context.rules.flash.prizes.find(level);
    if (prize == context.rules.flash.prizes.end() || !IsFlashRegistered(change, level) ||
        change.state.data.lxSignInDays < prize->second.lxSignInDays) {
        return nullptr;
    }
    return &prize->second;
}

// Reports whether the conditions are met and records nothing. Whether today's prize was already
// paid is settled by the withdrawal key in ZhengDianTiXian.
std::optional<std::string> MiaoShaResult(const Call& call, RouteContext& context, PlayerChange& change) {
    int64_t level = Require(call.query.Int("level", 1, kMaxPurpose));
    return nlohmann::json{{"success", WinnableFlashPrize(context, change, level) != nullptr}}.dump();
}

// A prize that is not won is a normal answer with success false and money 0, not a refusal, so the
// transaction still completes and keeps the day change.
std::optional<std::string> ZhengDianTiXian(const Call& call, RouteContext& context, PlayerChange& change) {
    int64_t level = Require(call.query.Int("level", 1, kMaxPurpose));
    bool hasVideo = Require(call.query.Bool("hasVideo"));
    const FlashPrize* prize = WinnableFlashPrize(context, change, level);
    int64_t day = DayNumber(context.clock.NowMs());
    // The order matters: the null check guards the use of prize, and Withdraw comes last because
    // it writes. The day in the key, as in "flash:20000:3", allows each level one payment a day.
    bool paid = prize != nullptr && hasVideo &&
                Withdraw(change, fmt::format("flash:{}:{}", day, level), prize->amountFen, "");
    if (paid) {
        CountVideo(change);
    }
    return nlohmann::json{
        {"success", paid}, {"level", level}, {"money", paid ? FenToYuan(prize->amountFen) : 0.0f}}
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

// Pays a daily slot once its experience reaches the rule's threshold; reaching it exactly is
// enough.
std::optional<std::string> DailyTiXian(const Call& call, RouteContext& context, PlayerChange& change) {
    Require(call.query.Int("from", 1, kMaxPurpose));
    int64_t slotId = Require(call.query.Int("id", 1, kMaxPurpose));
    auto slot = context.rules.daily.slots.find(slotId);
    if (slot == context.rules.daily.slots.end()) {
        throw Refusal(CloudErrorCode::BadParameter, fmt::format("id: no daily reward slot {}", slotId));
    }
    // Indexed after the rules lookup, so an id from the client that the rules do not know never
    // reaches the player's slots.
    float exp = change.state.data.dailyRewardDatas[static_cast<int>(slotId)].exp;
    if (exp < slot->second.exp) {
        Refuse(fmt::format("daily reward slot {} has {} of {} experience", slotId, exp, slot->second.exp));
    }
    int64_t day = DayNumber(context.clock.NowMs());
    // The experience is not used up by the payment, so the key, such as "daily:20000:2", is what
    // stops a second one on the same day.
    if (!Withdraw(change, fmt::format("daily:{}:{}", day, slotId), slot->second.amountFen, "")) {
        Refuse(fmt::format("daily reward slot {} was already withdrawn today", slotId));
    }
    return std::nullopt;
}

// One video raises all slots at once: with 10 experience per video, slots at 20 and 0 become 30
// and 10.
std::optional<std::string> DailyRewardAds(const Call& call, RouteContext& context, PlayerChange& change) {
    Require(call.query.Int("from", 1, kMaxPurpose));
    protocol::RedPacketServerData& d = change.state.data;
    if (d.dailyTiXianAds <= 0) {
        Refuse("no daily reward video left today");
    }
    d.dailyTiXianAds -= 1;
    float exp = static_cast<float>(context.rules.daily.expPerVideo);
    d.dailyExp += exp;
    for (auto& [id, slot] : d.dailyRewardDatas) {
        slot.exp += exp;
    }
    CountVideo(change);
    return std::nullopt;
}

// Runs inside ChangePlayer's transaction and may run twice, so handlers keep outside answers in
// change.outside. A returned string becomes the reply as it is; nullopt asks for the player's
// record.
std::optional<std::string> Dispatch(const Call& call, RouteContext& context, PlayerChange& change) {
    switch (static_cast<RequestType>(call.type)) {
        case RequestType::Signin:
            // The result is ignored: signing in twice simply returns the record.
            SignIn(change.state, context.clock.NowMs());
            return std::nullopt;
        case RequestType::AddMoney:
            return AddMoney(call, context, change);
        case RequestType::TiXian:
            return TiXian(call, context, change);
        case RequestType::StageUpdate:
            // Absent when the stage is 0 (the client sends none then); the record keeps its stage.
            if (call.query.Has("dstage")) {
                change.state.data.stage = static_cast<int>(Require(call.query.Int("dstage", 0, kMaxStage)));
            }
            return std::nullopt;
        case RequestType::MiaoShaResult:
            return MiaoShaResult(call, context, change);
        case RequestType::ZhengDianTiXian:
            return ZhengDianTiXian(call, context, change);
        case RequestType::AddVedioTime:
            // The purpose is checked but not stored; a malformed request is rejected before the
            // video is counted.
            Require(call.query.Int("from", 1, kMaxPurpose));
            CountVideo(change);
            return std::nullopt;
        case RequestType::DoCertification:
            return DoCertification(call, context, change);
        case RequestType::ZhiJieTiXian:
            return DailyTiXian(call, context, change);
        case RequestType::DailyTiXianAds:
            return DailyRewardAds(call, context, change);
        // Regester lands here as well, once the player exists, and so returns the new record.
        default:  // Login, Update: the record as it stands after the day change.
            return std::nullopt;
    }
}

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

std::string VersionReply(const Rules& rules) {
    return nlohmann::json{{"needUpdate", rules.version.needUpdate},
                          {"forceUpdate", rules.version.forceUpdate},
                          {"apkUrl", rules.version.apkUrl},
                          {"log", rules.version.log}}
        .dump();
}

}  // namespace

HttpReply HandlePlayerRequest(const Call& call, RouteContext& context) {
    // The function name selects release or test players; ChangePlayer treats an id from the other
    // group as unknown.
    bool release = call.function == "Login_VOR";
    auto type = static_cast<RequestType>(call.type);
    if (type == RequestType::CheckVersion) {
        return JsonReply(VersionReply(context.rules));  // Asked before the player logs in.
    }
    std::string playerId;
    if (type == RequestType::Regester) {
        std::string code = Require(call.query.Text("code", 128));
        ExpectWait();  // A code can be exchanged only once: never from a run that starts over.
        eng::Result<std::string> account = context.wechat.Exchange(code);
        if (!account) {
            throw Refusal(CloudErrorCode::Refused, account.error().message);
        }
        int64_t nowMs = context.clock.NowMs();
        // The account is looked up together with the release flag. The starting record is built on
        // each registration, even when the player turns out to exist.
        eng::Result<FoundOrCreated> player = context.store.FindOrCreatePlayer(
            {.release = release,
             .wechatKey = *account,
             .recordJson = SerializePlayerState(NewPlayerState(context.rules, nowMs)),
             .nowMs = nowMs});
        if (!player) {
            throw std::runtime_error(player.error().message);
        }
        playerId = player->player.id;
    } else {
        // Has is tested first so that the result of Find can be dereferenced.
        if (!call.query.Has("_id") || call.query.Find("_id")->empty()) {
            throw Refusal(CloudErrorCode::BadParameter, "_id: missing; a new player registers with type 11");
        }
        playerId = detail::RequirePlayerId(call.query, "_id");
    }
    // Registration and later requests share this path. The reply is built before ChangePlayer
    // clears isNew, so a new player sees the flag once.
    return JsonReply(ChangePlayer(
        call, context, playerId, release,
        [&](PlayerChange& change) { return Dispatch(call, context, change); },
        AlwaysWrites(type) ? TxExpect::Writes : TxExpect::MostlyReads));
}

}  // namespace srv
