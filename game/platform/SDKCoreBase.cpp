// SDKCoreBase: what a platform without the operation does, and the typed video request.
#include "game/platform/SDKCoreBase.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/haptics/Haptics.h"
#include "game/features/TaskItem.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/TesterVideo.h"

namespace game {

void SDKCoreBase::WriteNotSupport(std::string_view mes) const {
    eng::Log::Info(PlatformName() + "平台不支持" + std::string(mes));
}

void SDKCoreBase::StartRecord() {
    WriteNotSupport("广告录制");
}

void SDKCoreBase::StopRecord(bool /*win*/) {}

void SDKCoreBase::CreateShortCut(BoolCallback action) {
    WriteNotSupport("shortCut");
    if (action) {
        action(true);
    }
}

void SDKCoreBase::ShowBanner() {
    WriteNotSupport("banner");
}

void SDKCoreBase::CreateInterstitialAd(BoolCallback CloseInterstitialAd) {
    WriteNotSupport("插屏");
    if (CloseInterstitialAd) {
        CloseInterstitialAd(true);
    }
}

void SDKCoreBase::CreateLoadSplashAd() {
    WriteNotSupport("开屏广告");
}

void SDKCoreBase::Vibrate(int /*mSecs*/) {
    if (PlayerData::Haptic()) {
        eng::Haptics::Current().Pulse();
    }
}

void SDKCoreBase::WatchVideo(const std::string& /*type*/, BoolCallback close, VideoErrorCallback /*error*/,
                             bool /*rewardVideo*/) {
    WriteNotSupport("观看视频");
    // Testers may ask for a stand-in they can wait out or close, to try both outcomes by hand.
    if (TesterVideo::Enabled()) {
        TesterVideo::Show(std::move(close));
        return;
    }
    if (close) {
        close(true);
    }
}

void SDKCoreBase::ShareRecord(std::function<void()> successCallback,
                              std::function<void(const std::string&)> /*failedCallback*/,
                              std::function<void()> /*cancelledCallback*/) {
    WriteNotSupport("视频分享");
    if (successCallback) {
        successCallback();
    }
}

void SDKCoreBase::Report(EventName eventName, OptionalReportParams param) {
    if (!param) {
        eng::Log::Info("Event:  " + Name(eventName));
        return;
    }
    std::string line = "Event:" + Name(eventName) + "  ";
    for (const auto& [key, value] : *param) {
        line += key + ":" + ToText(value) + ",";
    }
    eng::Log::Info(line);
}

void SDKCoreBase::WatchVideoCallback(bool /*finish*/, int /*level*/, bool /*isClickAd*/,
                                     const std::string& /*type*/) {}

void SDKCoreBase::WatchInterstitialAdCallback(bool /*finish*/, int /*level*/) {}

void SDKCoreBase::WatchVideo(VideoType type, BoolCallback close, VideoErrorCallback error, bool rewardVideo,
                             bool autoReport) {
    const std::string typeName = Name(type);
    if (autoReport) {
        Report(EventName::ad_click, ReportParams{{"type", typeName}});
    }
    // The completion may outlive this call (an adapter that waits for the Android side keeps it),
    // so it owns copies of what it needs, never a reference to this frame.
    auto completion = [this, typeName, close = std::move(close), autoReport](bool finished) {
        if (autoReport) {
            Report(EventName::ad_success, ReportParams{{"type", typeName},
                                                       {"is_click", PlayerData::isAdClicked},
                                                       {"view_complete", finished},
                                                       {"ecpmLevel", PlayerData::Ecpm()}});
        }
        if (finished) {
            TaskItem::Raise(TaskItem::kVideosWatched);
        }
        if (close) {
            close(finished);
        }
    };
    WatchVideo(typeName, std::move(completion), std::move(error), rewardVideo);
}

}  // namespace game
