// SDKAdapters: the platform adapters other than the one in use (SDKYLH). They differ only in their
// platform name and ad-slot ids, which are settings of each platform's ad account:
//   adVorInterstitialId adVorBannerId adVorVideoId           SDKYLH and SDKTT
//   adCsjInterstitialId adCsjSplashId                          SDKCSJ, VivoSDK and HykbSDK
//   adCsjVideoId adCsjRewardVideoId                            SDKCSJ
//   adVivoVideoId adVivoRewardVideoId                          VivoSDK and HykbSDK
// Everything else is SDKCoreBase's "not supported" behaviour. Game thread only.
#pragma once

#include <string>

#include "game/platform/SDKCoreBase.h"

namespace game {

class SDKCSJ : public SDKCoreBase {
public:
    std::string PlatformName() const override { return "csj"; }
    std::string InterstitialAdId() const override;
    std::string VideoId() const override;
    std::string RewardVideoId() const override;
    std::string LoadSplashVideoId() const override;
};

class HykbSDK : public SDKCSJ {
public:
    std::string PlatformName() const override { return "hykb"; }
    std::string VideoId() const override;  // VivoSDK's, as are the reward-video id and the base's others.
    std::string RewardVideoId() const override;
};

class VivoSDK : public SDKCoreBase {
public:
    std::string PlatformName() const override { return "vivo"; }
    std::string InterstitialAdId() const override;
    std::string VideoId() const override;
    std::string RewardVideoId() const override;
    std::string LoadSplashVideoId() const override;
};

class SDKTT : public SDKCoreBase {
public:
    std::string PlatformName() const override { return "tt"; }
    std::string InterstitialAdId() const override;
    std::string BannerId() const override;
    std::string VideoId() const override;
};

// The desktop build of the Douyin game: it reports itself with the same platform code as SDKTT.
class SDKWin : public SDKCoreBase {
public:
    std::string PlatformName() const override { return "tt"; }
};

}  // namespace game
