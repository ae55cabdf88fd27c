// SDKCoreBase: the one door from the game to its store platform: rewarded videos, interstitials,
// banners, splash ads, vibration, screen recording and sharing, the desktop shortcut and event
// reports. Adapters derive from it and override what their platform has; what they leave alone
// logs "<platform>平台不支持<what>" and completes as a success. Features reach the adapter in use
// through SDKManager::instance() and request videos with the typed WatchVideo. Game thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "game/platform/PlatformTypes.h"

namespace game {

using BoolCallback = std::function<void(bool)>;                           // Empty: skipped.
using VideoErrorCallback = std::function<void(int, const std::string&)>;  // Never invoked by adapters.

class SDKCoreBase {
public:
    virtual ~SDKCoreBase() = default;

    // Ad-slot ids of the platform's ad account (settings); empty where the platform has none.
    virtual std::string InterstitialAdId() const { return {}; }
    virtual std::string BannerId() const { return {}; }
    virtual std::string VideoId() const { return {}; }
    virtual std::string RewardVideoId() const { return {}; }
    virtual std::string LoadSplashVideoId() const { return {}; }
    virtual std::string PlatformName() const = 0;  // Sent with every server request as &platform=.
    virtual bool CanCreateShortCut() const { return false; }
    virtual void StartRecord();
    virtual void StopRecord(bool win);
    virtual void CreateShortCut(BoolCallback action);  // action(created).
    virtual void ShowBanner();
    virtual void CreateInterstitialAd(BoolCallback CloseInterstitialAd);  // Callback: shown or not.
    virtual void CreateLoadSplashAd();
    // One medium pulse when the player's haptics setting is on; mSecs is not used.
    virtual void Vibrate(int mSecs);
    // close(watched to the end). Called only by the typed WatchVideo below.
    virtual void WatchVideo(const std::string& type, BoolCallback close, VideoErrorCallback error,
                            bool rewardVideo);
    virtual bool SupportShare() const { return false; }
    virtual void ShareRecord(std::function<void()> successCallback,
                             std::function<void(const std::string&)> failedCallback,
                             std::function<void()> cancelledCallback);
    // Base: one log line "Event:<name>  key:value,..." (without properties "Event:  <name>").
    virtual void Report(EventName eventName, OptionalReportParams param = std::nullopt);
    // From AndroidCall: a rewarded video / an interstitial ended. Base: nothing.
    virtual void WatchVideoCallback(bool finish, int level, bool isClickAd, const std::string& type);
    virtual void WatchInterstitialAdCallback(bool finish, int level);

    // Logs PlatformName() + "平台不支持" + mes.
    void WriteNotSupport(std::string_view mes) const;

    // What every feature calls. With autoReport: ad_click now, ad_success when the video closes.
    // A watched video adds 1 to the watched-videos task counter before close(finished) runs.
    void WatchVideo(VideoType type, BoolCallback close, VideoErrorCallback error, bool rewardVideo,
                    bool autoReport);
};

}  // namespace game
