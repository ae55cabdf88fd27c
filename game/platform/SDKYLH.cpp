// SDKYLH: the frequency gate, the immediate grant and the answers from the Android side.
#include "game/platform/SDKYLH.h"

#include <utility>

#include "engine/app/Clock.h"
#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/AnalyticsSDK.h"
#include "game/platform/AndroidHost.h"
#include "game/platform/SDKManager.h"
#include "game/platform/TesterVideo.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

// Until the server's record arrives there is no adInterval; the record's own default applies.
int AdIntervalSec() {
    const auto& record = PlayerData::serverData();
    return record ? record->adInterval : protocol::RedPacketServerData{}.adInterval;
}

int64_t LocalNowMs() {
    return eng::WallClock::NowUtcMs() + static_cast<int64_t>(eng::WallClock::UtcOffsetSec()) * 1000;
}

}  // namespace

std::string SDKYLH::InterstitialAdId() const {
    return eng::Settings::GetString("adVorInterstitialId");
}
std::string SDKYLH::BannerId() const {
    return eng::Settings::GetString("adVorBannerId");
}
std::string SDKYLH::VideoId() const {
    return eng::Settings::GetString("adVorVideoId");
}

void SDKYLH::Vibrate(int mSecs) {
    if (!PlayerData::Haptic()) {
        return;
    }
    SDKCoreBase::Vibrate(mSecs);
}

void SDKYLH::CreateInterstitialAd(BoolCallback CloseInterstitialAd) {
    CloseInterstitialAd_ = std::move(CloseInterstitialAd);
    Report(EventName::iad_open);
}

void SDKYLH::WatchVideo(const std::string& /*type*/, BoolCallback close, VideoErrorCallback /*error*/,
                        bool /*rewardVideo*/) {
    const int64_t nowMs = LocalNowMs();
    // Compared in ms so that 30.5 s after the last video counts as more than 30, as seconds with a
    // fraction would.
    if (preVideoTimeMs_ && nowMs - *preVideoTimeMs_ <= static_cast<int64_t>(AdIntervalSec()) * 1000) {
        UIManager::ShowMessage("广告拉取过于频繁");
        if (close) {
            close(false);
        }
        return;
    }
    preVideoTimeMs_ = nowMs;
    close_ = std::move(close);
    const int level = eng::Random::Range(1, 16);
    // Testers may ask for a stand-in they can wait out or close, to try both outcomes by hand; it
    // answers as the Android side would, through the platform's callback.
    if (TesterVideo::Enabled()) {
        TesterVideo::Show([level](bool watched) {
            SDKManager::instance().WatchVideoCallback(watched, level, false, Name(eAdType::rewardVideo));
        });
        return;
    }
    WatchVideoCallback(true, level, false, Name(eAdType::rewardVideo));
}

void SDKYLH::WatchVideoCallback(bool finish, int level, bool isClickAd, const std::string& /*type*/) {
    if (!close_) {
        eng::Log::Info("WatchVideoCallback: no video request is waiting; message ignored");
        return;
    }
    PlayerData::SetEcpm(level);
    PlayerData::isAdClicked = isClickAd;
    // Taken out before it runs: the callback grants the reward, and may itself ask for the next
    // video, which must find the slot free and must not be wiped by us afterwards.
    BoolCallback close = std::exchange(close_, nullptr);
    close(finish);
    if (finish) {
        EventCenter::RefreshTaskStatus.Invoke();
    }
}

void SDKYLH::WatchInterstitialAdCallback(bool finish, int level) {
    // An interstitial the Android side showed on its own still counts for the level and the
    // report; only the game's callback (which may pay a red packet) must not run twice.
    PlayerData::SetEcpm(level);
    Report(finish ? EventName::iad_success : EventName::iad_failed,
           ReportParams{{"ecpmLevel", PlayerData::Ecpm()}});
    if (BoolCallback closeInterstitial = std::exchange(CloseInterstitialAd_, nullptr)) {
        closeInterstitial(finish);
    }
}

void SDKYLH::Report(EventName eventName, OptionalReportParams param) {
    AnalyticsSDK::instance().Track(Name(eventName), param ? *param : ReportParams{});
}

void SDKYLH::AddQQGroup() {
    AndroidHost::Current().Call("AddQQGroup");
}

}  // namespace game
