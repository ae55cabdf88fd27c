// HttpAdapter: the game's only client of its game server: one HTTPS POST per operation, the
// parameters in the query string, a JSON reply (mostly the player's whole record). Transfers run on
// eng::HttpClient; every callback runs on the game thread from the frame loop. The log shows each
// URL and reply with personal data masked (LogMask.h). Game thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Event.h"
#include "game/platform/PlatformTypes.h"
#include "protocol/RequestType.h"

namespace game {

using protocol::RequestType;

class HttpAdapter {
public:
    using Success = std::function<void(const std::string& reply)>;   // May be empty.
    using Failed = std::function<void(const std::string& message)>;  // May be empty.

    // The one adapter of the process, created on first use.
    static HttpAdapter& instance();

    // The serverBaseUrl setting, with a "/" added when it lacks one. Read on every request.
    std::string baseUrl() const;

    // Login family: a reply holding "_id" is applied (PlayerData::SetServerData(reply, true))
    // before success(reply); anything else is failed(reply). Login makes up to 1 + limit attempts.
    void Login(Success success, Failed failed, int limit);
    void WxLogin(const std::string& code, Success success, Failed failed,
                 int limit);  // limit unused: 1 retry.
    void SignIn(Success success, Failed failed);
    // The rest hand the raw reply to success; one retry after a transport failure.
    void VersionCheck(Success success, Failed failed);
    void AddMoney(VideoType from, Success success, Failed failed);
    void AddVideoTime(VideoType from, Success success, Failed failed);
    void TiXianMoney(VideoType from, Success success, Failed failed);
    void MiaoSha(int level, Success success, Failed failed);
    void ZhengDianTiXian(int level, bool hasVideo, Success success, Failed failed);
    void DailyTiXian(VideoType from, int id, Success success, Failed failed);
    void DailyRewardAds(Success success, Failed failed);
    void DoCertificate(const std::string& name, const std::string& id, Success success, Failed failed);

    // Reports the player's stage ("&dstage=" only when stage != 0). A stage that no record has shown
    // yet stays pending in the store ("pendingStage") and is sent again with the next request and
    // whenever a record without it arrives, which also keeps it in serverData; the stage's own reply
    // (a record) settles it either way.
    void StageUpdate(int stage);
    // The stage waiting to be confirmed by a record; 0 when none.
    static int PendingStage();
    // Tests and restarts, after eng::HttpClient::Reset dropped the transfers: forgets the stage
    // reports in flight (the pending stage stays in the store).
    void ResetProcessState();

    // Ranking functions ("Brightlake_Get", "Brightlake_Update", "Brightlake_Reward") and the rich list.
    void RequestRank(Success success, Failed failed, int limit);
    void UpdateRank(int addtrophy, const std::string& mesid, Success success, Failed failed);
    // Calls haveReward(oldrank) when the reply parses as RanksData with oldrank > 0; nothing else.
    void RankReward(std::function<void(int oldrank)> haveReward);
    void GetRichRankData(Success success, Failed failed);

    // POSTs `url` with an empty body; a transport failure or non-2xx status is retried retryTimes
    // times, 300 ms (real time) apart, then reported to failed with the last failure's text.
    void Request(const std::string& url, Success success, Failed failed, int retryTimes);

    // True when `content` is a CloudErrorMessage: a JSON object with string members code and message.
    static bool isValidResponse(std::string_view content);

    // The outside event-reporting service (settings eventReportHost, eventReportAppKey); not called
    // by the running game. Fire and forget: nothing is read back or retried.
    void TeaReport(EventName name, const ReportParams& parameters);
    // The body TeaReport sends at `utcMs`, exactly as sent.
    static std::string TeaReportBody(EventName name, const ReportParams& parameters, int64_t utcMs);
    void UMengReport(EventName name, const ReportParams& parameters);  // Does nothing.

    // URL builders, as every operation above uses them (tests read them too).
    std::string CommonQuery() const;  // "Login_VOR_Test?_id=...&device_id=..."
    std::string RequestUrl(RequestType type, std::string_view extra = "") const;
    std::string RankUrl(std::string_view function, std::string_view extra) const;
    std::string RichListUrl() const;

private:
    HttpAdapter();
    void Send(RequestType type, std::string_view extra, Success success, Failed failed, int retryTimes = 1);
    void SendLoginFamily(RequestType type, std::string_view extra, Success success, Failed failed,
                         int retryTimes);
    void OnResponse(const std::string& url, const Success& success, const Failed& failed, int retryTimes,
                    bool ok, const std::string& bodyOrError);
    void SendPendingStage();
    void OnRecordApplied();

    int stagesInFlight_ = 0;
    bool applyingStageReply_ = false;
    eng::Connection recordApplied_;
};

}  // namespace game
