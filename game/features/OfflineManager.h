// OfflineManager: the running account of the offline earnings. Gold accrues at the player's
// stage rate per minute since the last collection (stored as lastOfflineEarning, local time),
// up to the cap of global row 4 in minutes; it is recomputed every second from that stored time,
// so a restart loses nothing. Lives on the loading controller's persistent object; OfflineUI
// reads it and pays out. Everything is local: no server request. Game thread only.
#pragma once

#include <cstdint>
#include <string>

#include "engine/app/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/Routine.h"

namespace game {

class OfflineManager final : public eng::Component {
public:
    static constexpr int kGlobalCapRow = 4;         // variable: the cap in minutes.
    static constexpr int kAdsMinutes = 240;         // The video bonus: four hours' worth.
    static constexpr int kDefaultAdsTimes = 3;      // offlineAdsTime before the first video.
    static constexpr int64_t kNormalGapSec = 3600;  // One collection an hour.

    // The live manager, or null before the loading scene made it.
    static OfflineManager* instance();

    int earningPerMin = 0;
    eng::LocalDateTime lastDt{};          // The last collection.
    eng::LocalDateTime nextNormalTime{};  // lastDt + 1 hour.
    int64_t spanSec = 0;                  // Since lastDt, capped (never below 0).
    int64_t nextNormalSpanSec = 0;        // nextNormalTime - now.
    int totalEarnings = 0;
    bool hasReward = false;  // span is at least 60 minutes.
    bool hasShowed = false;  // TryPopupOfflineEarnings opened the window already.

    // The offline value of the stage row min(the table's last key, GetRealStage()).
    void RefreshEarningRate();
    // lastDt from the stored lastOfflineEarning (now when none or unreadable).
    void RefreshLastDt();
    // span, nextNormalSpan, hasReward and totalEarnings for now.
    void RefreshOfflineEarnings();
    // Refreshes the rate; earningPerMin x 240.
    int Get4HoursProfit();
    // Opens OfflineUI once per run when hasReward.
    void TryPopupOfflineEarnings();

protected:
    void Awake() override;
    void OnEnable() override;  // The once-a-second refresh.
    void OnDestroy() override;

private:
    eng::Routine Tick();
};

// "hh:mm:ss" of a span's hours (mod 24), minutes and seconds components; "mm:ss" without hours.
std::string SpanHms(int64_t sec);
std::string SpanMs(int64_t sec);

}  // namespace game
