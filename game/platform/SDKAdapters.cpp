// SDKAdapters: ad-slot ids read from the settings on each call, so a changed settings file or
// environment override takes effect without a restart.
#include "game/platform/SDKAdapters.h"

#include "engine/app/Settings.h"

namespace game {

using eng::Settings;

// Maps each adapter's ad-slot questions to settings keys, with nothing cached between calls.
// Several adapters read the same key, so changing one setting can change the slot of more than one
// platform. An id an adapter doesn't override comes from its base class.
std::string SDKCSJ::InterstitialAdId() const {
    return Settings::GetString("adCsjInterstitialId");
}
std::string SDKCSJ::VideoId() const {
    return Settings::GetString("adCsjVideoId");
}
std::string SDKCSJ::RewardVideoId() const {
    return Settings::GetString("adCsjRewardVideoId");
}
std::string SDKCSJ::LoadSplashVideoId() const {
    return Settings::GetString("adCsjSplashId");
}

// Only the two video ids differ from SDKCSJ; the interstitial and splash ids are inherited and
// still read the adCsj keys.
std::string HykbSDK::VideoId() const {
    return Settings::GetString("adVivoVideoId");
}
std::string HykbSDK::RewardVideoId() const {
    return Settings::GetString("adVivoRewardVideoId");
}

// Interstitial and splash use the adCsj keys, while both video ids below use the adVivo ones.
std::string VivoSDK::InterstitialAdId() const {
    return Settings::GetString("adCsjInterstitialId");
}
std::string VivoSDK::VideoId() const {
    return Settings::GetString("adVivoVideoId");
}
std::string VivoSDK::RewardVideoId() const {
    return Settings::GetString("adVivoRewardVideoId");
}
std::string VivoSDK::LoadSplashVideoId() const {
    return Settings::GetString("adCsjSplashId");
}

std::string SDKTT::InterstitialAdId() const {
    return Settings::GetString("adVorInterstitialId");
}
std::string SDKTT::BannerId() const {
    return Settings::GetString("adVorBannerId");
}
std::string SDKTT::VideoId() const {
    return Settings::GetString("adVorVideoId");
}

}  // namespace game
