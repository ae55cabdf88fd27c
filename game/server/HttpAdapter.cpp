// HttpAdapter: URLs, the retrying request routine, the login family's player-data check, the stage
// report that survives a failed request, the ranking calls and the outside event report.
#include "game/server/HttpAdapter.h"

#include <regex>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/app/Clock.h"
#include "engine/app/Device.h"
#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/Tween.h"
#include "engine/net/HttpClient.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/RanksData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/AnalyticsSDK.h"
#include "game/platform/SDKManager.h"
#include "game/server/LogMask.h"
#include "game/shell/EventCenter.h"
#include "game/shell/startup/AppConst.h"

namespace game {
namespace {

// Each operation builds its full URL once and hands it to Request, which sends it, repeats it
// after transport failures and ends in one of the two callbacks. Operations that go through Send
// first give a won but unconfirmed stage a chance to travel, while the ranking calls go straight
// to Request. Login replies are applied to PlayerData before the caller hears of success. The
// stage logic rests on three pieces of shared state: the pending stage in the store, the count of
// reports in flight and the flag set while a stage reply is applied. The outside event report
// bypasses Request.
constexpr float kRetryDelaySec = 0.3f;
constexpr const char* kPendingStageKey = "pendingStage";

// Text values pass through here before they join a query, so a name holding "&" or "=" stays one
// parameter.
std::string Enc(std::string_view text) {
    return eng::UrlEncode(text);
}

std::string Num(int64_t value) {
    return std::to_string(value);
}

// Capitalised words, not 1 and 0: hasVideo = true travels as "&hasVideo=True".
std::string Bool(bool value) {
    return value ? "True" : "False";
}

std::string From(VideoType from) {
    return Num(static_cast<int>(from));
}

// A plain text search, not a parse: a reply that passes can still fail in SetServerData, so both
// callers check that result as well.
bool HoldsRecord(std::string_view reply) {
    return reply.find("_id") != std::string_view::npos;
}

bool IsHttps(std::string_view url) {
    return url.size() > 8 && (url.substr(0, 8) == "https://" || url.substr(0, 8) == "HTTPS://");
}

}  // namespace

// The instance lives until the process ends, which keeps the `this` captured by transfers and
// delayed retries valid.
HttpAdapter& HttpAdapter::instance() {
    static HttpAdapter adapter;
    return adapter;
}

HttpAdapter::HttpAdapter() = default;

// An empty setting stays empty: the URL then starts with the function name, fails IsHttps and ends
// in failed instead of being sent.
std::string HttpAdapter::baseUrl() const {
    std::string url = eng::Settings::GetString("serverBaseUrl");
    if (!url.empty() && url.back() != '/') {
        url += '/';
    }
    return url;
}

// ---- URLs -----------------------------------------------------------------------------------------

std::string HttpAdapter::CommonQuery() const {
    // Holds the "?" and the first parameter, so whatever is appended later must start with "&".
    // The release flag picks the server function here and is also sent as a parameter below.
    std::string q = AppConst::isRelease ? "Login_VOR" : "Login_VOR_Test";
    q += "?_id=" + Enc(PlayerData::Unicode());
    q += "&platform=" + Enc(SDKManager::instance().PlatformName());
    q += std::string("&release=") + (AppConst::isRelease ? "1" : "0");
    q += "&ecpm=" + Num(PlayerData::Ecpm());
    q += "&os=" + Enc(Utils::os());
    q += "&version=" + Enc(AppConst::Version);
    q += "&device_type=" + Enc(eng::Device::Get().DeviceModel());
    q += "&device_id=" + Enc(AnalyticsSDK::instance().GetDeviceId());
    return q;
}

// `extra` is appended as it stands: callers pass it empty or starting with "&", with text values
// already encoded.
std::string HttpAdapter::RequestUrl(RequestType type, std::string_view extra) const {
    return baseUrl() + CommonQuery() + "&type=" + Num(static_cast<int>(type)) + std::string(extra);
}

// The ranking functions use their own parameter names, userid and plat, and take none of
// CommonQuery's device or version fields.
std::string HttpAdapter::RankUrl(std::string_view function, std::string_view extra) const {
    return baseUrl() + std::string(function) + "?userid=" + Enc(PlayerData::Unicode()) +
           "&plat=" + Enc(SDKManager::instance().PlatformName()) + std::string(extra);
}

// Unlike the other builders, this one puts no player id in the query.
std::string HttpAdapter::RichListUrl() const {
    std::string url = baseUrl() + (AppConst::isRelease ? "Brightlake_Rank_VOR" : "Brightlake_Rank_VOR_test");
    url += std::string("?release=") + (AppConst::isRelease ? "1" : "0");
    url += "&os=" + Enc(Utils::os());
    url += "&version=" + Enc(AppConst::Version);
    url += "&device_type=" + Enc(eng::Device::Get().DeviceModel());
    url += "&device_id=" + Enc(AnalyticsSDK::instance().GetDeviceId());
    return url;
}

// ---- The request routine ----------------------------------------------------------------------------

void HttpAdapter::Request(const std::string& url, Success success, Failed failed, int retryTimes) {
    eng::Log::Info(MaskUrl(url));
    // The player's id travels in every query; over plain HTTP anyone on the way could take it.
    if (!IsHttps(url)) {
        std::string message = fmt::format("{}: not an https:// URL; nothing sent", MaskUrl(url));
        eng::Log::Warning(message);
        // The refusal is delivered later, not from inside Request, so callers see the same order
        // as with a real reply: Request returns first, then failed runs. Retries are skipped
        // because the URL would be no better the next time.
        eng::Tweens::DelayedCall(
            0,
            [failed, message] {
                if (failed) {
                    failed(message);
                }
            },
            /*realTime=*/true);
        return;
    }
    eng::HttpRequest request;
    request.method = "POST";
    request.url = url;
    // The completion holds copies of the URL and both callbacks, since the caller's arguments are
    // gone by the time the reply arrives.
    eng::HttpClient::Get().Send(
        std::move(request), [this, url, success, failed, retryTimes](const eng::HttpResponse& r) {
            OnResponse(url, success, failed, retryTimes, r.ok, r.ok ? r.body : r.error);
        });
}

// Each response leads to one outcome: success, a scheduled retry, or the final failure. With
// retryTimes = 1, a first failure schedules Request with 0, and a second one reaches failed, so
// two attempts at most. A reply that arrives but refuses the operation counts as ok here and is
// not retried.
void HttpAdapter::OnResponse(const std::string& url, const Success& success, const Failed& failed,
                             int retryTimes, bool ok, const std::string& bodyOrError) {
    if (ok) {
        eng::Log::Info("request success = " + MaskReply(bodyOrError));
        if (success) {
            success(bodyOrError);
        }
        return;
    }
    if (retryTimes > 0) {
        // A fresh request for the same URL (not rebuilt), after 300 ms of real time, so a paused
        // game (time scale 0) still retries.
        auto retry = [this, url, success, failed, retryTimes, message = bodyOrError] {
            // Earlier failures appear in the log alone; the caller gets the text of the last one.
            eng::Log::Warning(message);
            Request(url, success, failed, retryTimes - 1);
        };
        eng::Tweens::DelayedCall(kRetryDelaySec, retry, /*realTime=*/true);
        return;
    }
    eng::Log::Warning(fmt::format("{} failed: {}", MaskUrl(url), bodyOrError));
    if (failed) {
        failed(bodyOrError);
    }
}

void HttpAdapter::Send(RequestType type, std::string_view extra, Success success, Failed failed,
                       int retryTimes) {
    // Records arrive only as replies, so listening from the request on is early enough; and
    // subscribing afresh each time survives EventCenter::ClearAll (restarts, tests).
    recordApplied_ = EventCenter::RefreshRegularRedPacket.Subscribe([this] { OnRecordApplied(); });
    // SendPendingStage comes back here through StageUpdate, so without this test a pending stage
    // would call Send again from within its own report. The stage goes out first, but the caller's
    // request does not wait for its reply.
    if (type != RequestType::StageUpdate) {
        SendPendingStage();
    }
    Request(RequestUrl(type, extra), std::move(success), std::move(failed), retryTimes);
}

// Wraps success in a check that the reply holds a readable record. A refusal, an unreadable record
// and a transport failure all end in failed, so the caller gets one answer either way. Refusals
// and unreadable records are not retried, because retries happen below this level.
void HttpAdapter::SendLoginFamily(RequestType type, std::string_view extra, Success success, Failed failed,
                                  int retryTimes) {
    // `failed` is copied here because it serves twice: for bad replies in this check and, moved
    // into Send below, for transport failures.
    auto check = [success, failed](const std::string& reply) {
        if (!HoldsRecord(reply)) {
            if (failed) {
                failed(reply);
            }
            return;
        }
        // A record we cannot read must not leave the login waiting for ever: it is a failed round.
        if (eng::Result<void> applied = PlayerData::SetServerData(reply, true); !applied) {
            eng::Log::Warning("【ERROR】数据解析错误! " + applied.error().message);
            if (failed) {
                failed(applied.error().message);
            }
            return;
        }
        // PlayerData already holds the new record at this point, so success may read it.
        if (success) {
            success(reply);
        }
    };
    Send(type, extra, std::move(check), std::move(failed), retryTimes);
}

// ---- Operations ------------------------------------------------------------------------------------

void HttpAdapter::Login(Success success, Failed failed, int limit) {
    // The limit is the retry count: 3 allows four attempts, with 0.3 s before each repeat.
    SendLoginFamily(RequestType::Login, "", std::move(success), std::move(failed), limit);
}

void HttpAdapter::WxLogin(const std::string& code, Success success, Failed failed, int /*limit*/) {
    // Both attempts carry the same code, since a retry reuses the finished URL.
    SendLoginFamily(RequestType::Regester, "&code=" + Enc(code), std::move(success), std::move(failed), 1);
}

void HttpAdapter::SignIn(Success success, Failed failed) {
    SendLoginFamily(RequestType::Signin, "", std::move(success), std::move(failed), 1);
}

void HttpAdapter::VersionCheck(Success success, Failed failed) {
    // May run before a login: SendPendingStage holds back while the player's id is empty.
    Send(RequestType::CheckVersion, "", std::move(success), std::move(failed));
}

void HttpAdapter::AddMoney(VideoType from, Success success, Failed failed) {
    // The reply is passed on untouched, here and in the operations below; applying a record in it
    // to PlayerData is left to the success callback.
    Send(RequestType::AddMoney, "&from=" + From(from), std::move(success), std::move(failed));
}

void HttpAdapter::AddVideoTime(VideoType from, Success success, Failed failed) {
    Send(RequestType::AddVedioTime, "&from=" + From(from), std::move(success), std::move(failed));
}

void HttpAdapter::TiXianMoney(VideoType from, Success success, Failed failed) {
    Send(RequestType::TiXian, "&from=" + From(from), std::move(success), std::move(failed));
}

void HttpAdapter::MiaoSha(int level, Success success, Failed failed) {
    Send(RequestType::MiaoShaResult, "&level=" + Num(level), std::move(success), std::move(failed));
}

void HttpAdapter::ZhengDianTiXian(int level, bool hasVideo, Success success, Failed failed) {
    // Level 2 with a video gives "&level=2&hasVideo=True".
    Send(RequestType::ZhengDianTiXian, "&level=" + Num(level) + "&hasVideo=" + Bool(hasVideo),
         std::move(success), std::move(failed));
}

void HttpAdapter::DailyTiXian(VideoType from, int id, Success success, Failed failed) {
    Send(RequestType::ZhiJieTiXian, "&from=" + From(from) + "&id=" + Num(id), std::move(success),
         std::move(failed));
}

void HttpAdapter::DailyRewardAds(Success success, Failed failed) {
    Send(RequestType::DailyTiXianAds, "&from=" + From(VideoType::DailyTiXian), std::move(success),
         std::move(failed));
}

void HttpAdapter::DoCertificate(const std::string& name, const std::string& id, Success success,
                                Failed failed) {
    // Both values are free text and personal, so they are encoded for the query, and the log
    // relies on MaskUrl to hide them.
    Send(RequestType::DoCertification, "&name=" + Enc(name) + "&id=" + Enc(id), std::move(success),
         std::move(failed));
}

// ---- The stage report -------------------------------------------------------------------------------
// A won level must not be lost to a failed request: the next record (which replaces the whole
// copy) would take it away. So the stage stays pending in the store until a record shows it.

int HttpAdapter::PendingStage() {
    // 0 doubles as "nothing pending", which is why StageUpdate never stores a stage of 0.
    return PlayerData::GetInt(kPendingStageKey, 0);
}

void HttpAdapter::StageUpdate(int stage) {
    // Stored before sending, so the win outlasts a failed request or a restart. Stage 0 leaves an
    // older pending stage alone.
    if (stage != 0) {
        PlayerData::SetInt(kPendingStageKey, stage);
    }
    std::string extra = stage != 0 ? "&dstage=" + Num(stage) : "";
    // Counts a report until its final outcome, retries included. Both callbacks passed to Send
    // lower it once; a missed decrement would block SendPendingStage until the next reset.
    ++stagesInFlight_;
    auto done = [this, stage](const std::string& reply) {
        --stagesInFlight_;
        if (!HoldsRecord(reply)) {
            return;  // Refused: it stays pending and goes again with the next request.
        }
        // Keeps OnRecordApplied quiet while this reply is applied. The count is already lowered,
        // so a record with a lower stage would otherwise be overwritten and the same stage sent
        // again, reply after reply.
        applyingStageReply_ = true;
        eng::Result<void> applied = PlayerData::SetServerData(reply, true);
        applyingStageReply_ = false;
        if (!applied) {
            eng::Log::Warning("【解析错误】StageUpdate: " + applied.error().message);
            return;
        }
        // Read again because a later win may have replaced it. Say 7 was sent and 8 was won
        // meanwhile: a record showing 7 meets neither test, so 8 stays pending and OnRecordApplied
        // restores it. Had 8 itself been answered with 7, it would be dropped and the record's 7
        // kept.
        int pending = PendingStage();
        // The server has answered this stage (its record is the truth from here on), unless a
        // later win is still on its way.
        if (pending <= PlayerData::serverData()->stage || pending == stage) {
            PlayerData::SetInt(kPendingStageKey, 0);
        } else {
            OnRecordApplied();
        }
    };
    Send(RequestType::StageUpdate, extra, done, [this](const std::string&) { --stagesInFlight_; });
}

void HttpAdapter::ResetProcessState() {
    // Dropped transfers never call back, so their decrements would not come; a count left above 0
    // would hold back the pending stage.
    stagesInFlight_ = 0;
    applyingStageReply_ = false;
    recordApplied_.Disconnect();
}

void HttpAdapter::SendPendingStage() {
    int pending = PendingStage();
    // Nothing is sent without a pending stage or a player id to report it for, nor while another
    // report is on its way, which would send the stage twice.
    if (pending <= 0 || stagesInFlight_ > 0 || PlayerData::Unicode().empty()) {
        return;
    }
    StageUpdate(pending);
}

// Reconciles a newly arrived record with the pending stage. With 12 pending, a record showing 12
// or more confirms it and clears the store; one showing 11 is raised to 12 in place and the stage
// is reported again.
void HttpAdapter::OnRecordApplied() {
    int pending = PendingStage();
    // A reference, so the assignment further down changes the record the rest of the game reads.
    std::optional<protocol::RedPacketServerData>& record = PlayerData::serverData();
    if (pending <= 0 || applyingStageReply_ || !record) {
        return;
    }
    if (record->stage >= pending) {
        PlayerData::SetInt(kPendingStageKey, 0);
        return;
    }
    record->stage = pending;  // Keep showing the won level until the server has it.
    SendPendingStage();
}

// ---- Rankings ---------------------------------------------------------------------------------------

void HttpAdapter::RequestRank(Success success, Failed failed, int limit) {
    // Here limit is a query parameter, not a retry count as in Login; the retry count is fixed at
    // 1.
    Request(RankUrl("Brightlake_Get", "&limit=" + Num(limit) + "&name=" + Enc(PlayerData::Name())),
            std::move(success), std::move(failed), 1);
}

void HttpAdapter::UpdateRank(int addtrophy, const std::string& mesid, Success success, Failed failed) {
    Request(RankUrl("Brightlake_Update", "&addtrophy=" + Num(addtrophy) + "&mesid=" + Enc(mesid)),
            std::move(success), std::move(failed), 1);
}

void HttpAdapter::RankReward(std::function<void(int oldrank)> haveReward) {
    // With an empty failed callback, a transport failure is logged and haveReward is simply not
    // called; the same goes for an unreadable reply.
    Request(
        RankUrl("Brightlake_Reward", ""),
        [haveReward](const std::string& reply) {
            eng::Result<RanksData> ranks = RanksData::Parse(reply);
            if (!ranks) {
                eng::Log::Warning("【解析错误】RankReward: " + ranks.error().message);
                return;
            }
            if (ranks->oldrank > 0 && haveReward) {
                haveReward(ranks->oldrank);
            }
        },
        {}, 1);
}

void HttpAdapter::GetRichRankData(Success success, Failed failed) {
    Request(RichListUrl(), std::move(success), std::move(failed), 1);
}

bool HttpAdapter::isValidResponse(std::string_view content) {
    // With exceptions off, malformed text gives a discarded value, tested next, instead of a
    // throw.
    nlohmann::json j = nlohmann::json::parse(content, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded() || !j.is_object()) {
        return false;
    }
    auto code = j.find("code");
    auto message = j.find("message");
    // Types count as well as names: a numeric code such as 5 makes the result false. Extra members
    // do no harm.
    return code != j.end() && code->is_string() && message != j.end() && message->is_string();
}

// ---- The outside event report ------------------------------------------------------------------------

std::string HttpAdapter::TeaReportBody(EventName name, const ReportParams& parameters, int64_t utcMs) {
    using Json = nlohmann::ordered_json;
    // The parameters are built as JSON text and later stored as a string, so they are escaped
    // twice: level 3 becomes {"level":3} here and "{\"level\":3}" inside the event. The order of
    // `parameters` is kept.
    std::string params = "{";
    for (size_t i = 0; i < parameters.size(); ++i) {
        const auto& [key, value] = parameters[i];
        params += (i > 0 ? "," : "") + Json(key).dump() + ":";
        // Strings are quoted and escaped by Json; other value types are written as ToText gives
        // them, without quotes.
        params += std::holds_alternative<std::string>(value) ? Json(std::get<std::string>(value)).dump()
                                                             : ToText(value);
    }
    params += "}";
    // The player's id is their credential on our server; the outside service gets a digest that is
    // just as unique and cannot log anyone in.
    std::string user = Json{{"user_unique_id", Utils::MD5Encrypt(PlayerData::Unicode())}}.dump();
    std::string header = Json{{"app_name", "brightlake"}}.dump();
    std::string event = Json{{"event", Name(name)}, {"params", params}, {"local_time_ms", utcMs}}.dump();
    return "{\"user\":" + user + ", \"header\":" + header + ",\"events\":[" + event + "]}";
}

void HttpAdapter::TeaReport(EventName name, const ReportParams& parameters) {
    std::string host = eng::Settings::GetString("eventReportHost");
    std::string key = eng::Settings::GetString("eventReportAppKey");
    static const std::regex kAppKey("^[0-9a-f]{32}$");
    // Checked before anything is built. The pattern is anchored at both ends, so a key one digit
    // short or with capitals sends nothing.
    if (host.empty() || !std::regex_match(key, kAppKey)) {
        eng::Log::Warning(
            "TeaReport: eventReportHost and eventReportAppKey (32 lowercase hex) must be set; "
            "nothing sent");
        return;
    }
    if (host.back() != '/') {
        host += '/';
    }
    eng::HttpRequest request{.method = "POST",
                             .url = host + "v2/event/json",
                             .headers = {{"Content-Type", "application/json"}, {"X-MCS-AppKey", key}},
                             .body = TeaReportBody(name, parameters, eng::WallClock::NowUtcMs()),
                             .timeoutSec = 0};
    // The empty completion means a failure is not noticed here, and the report gets none of
    // Request's retries.
    eng::HttpClient::Get().Send(std::move(request), {});
}

void HttpAdapter::UMengReport(EventName /*name*/, const ReportParams& /*parameters*/) {}

// Built at start-up as a namespace-scope object, which registers the reset without any other code
// calling it.
const eng::ProcessReset::Entry kHttpAdapterReset{"HttpAdapter", eng::ResetStage::Game,
                                                 [] { HttpAdapter::instance().ResetProcessState(); }};

}  // namespace game
