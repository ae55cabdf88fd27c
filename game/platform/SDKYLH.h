// SDKYLH: the vor adapter, the one the game uses. A rewarded video is granted at once as watched
// to the end (no video plays), unless it comes within the server's adInterval of the last granted
// one; interstitials are shown by the Android side, which reports back through AndroidCall.
// Events go to the analytics SDK. Game thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "game/platform/SDKCoreBase.h"

namespace game {

class SDKYLH final : public SDKCoreBase {
public:
    using SDKCoreBase::WatchVideo;  // The typed request stays callable on an SDKYLH.

    std::string PlatformName() const override { return "vor"; }
    // Settings adVorInterstitialId, adVorBannerId, adVorVideoId.
    std::string InterstitialAdId() const override;
    std::string BannerId() const override;
    std::string VideoId() const override;
    bool SupportShare() const override { return false; }
    void Vibrate(int mSecs) override;
    // Keeps the callback for the Android side's answer and reports iad_open.
    void CreateInterstitialAd(BoolCallback CloseInterstitialAd) override;
    // Refused with "广告拉取过于频繁" and close(false) within adInterval seconds (5 before the
    // first server record) of the last granted request; else granted at once: ecpm level 1..15,
    // not clicked, close(true). `type`, `error` and `rewardVideo` are not used.
    void WatchVideo(const std::string& type, BoolCallback close, VideoErrorCallback error,
                    bool rewardVideo) override;
    // Stores the level and the click and runs the pending close once; with nothing pending (a late
    // or repeated message) it does nothing at all, so no reward is granted twice.
    void WatchVideoCallback(bool finish, int level, bool isClickAd, const std::string& type) override;
    // Stores the level, reports iad_success or iad_failed and runs the pending callback, once.
    void WatchInterstitialAdCallback(bool finish, int level) override;
    // To the analytics SDK's track, under the default app id.
    void Report(EventName eventName, OptionalReportParams param = std::nullopt) override;

    // Asks the Android side to open the game's QQ group.
    static void AddQQGroup();

    // Local time of the last granted request, ms; none before the first, which is never refused.
    std::optional<int64_t> preVideoTimeMs() const { return preVideoTimeMs_; }

private:
    BoolCallback close_;
    BoolCallback CloseInterstitialAd_;
    std::optional<int64_t> preVideoTimeMs_;
};

}  // namespace game
