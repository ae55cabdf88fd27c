// OfflineManager: the account is always the time since the stored collection, capped.
#include "game/features/OfflineManager.h"

#include <algorithm>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjRef.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/LoginManager.h"

namespace game {
namespace {

eng::ObjRef<OfflineManager> gInstance;

// Both sides of each time difference here go through LocalSeconds, so they share one local-time
// scale.
int64_t NowSeconds() {
    return Utils::LocalSeconds(eng::WallClock::NowLocal());
}

}  // namespace

// For example, 3661 gives "01:01:01", and 90000, which is 25 hours, gives "01:00:00".
std::string SpanHms(int64_t sec) {
    return fmt::format("{:02}:{:02}:{:02}", sec / 3600 % 24, sec / 60 % 60, sec % 60);
}

std::string SpanMs(int64_t sec) {
    return fmt::format("{:02}:{:02}", sec / 60 % 60, sec % 60);
}

OfflineManager* OfflineManager::instance() {
    return gInstance.Get();
}

void OfflineManager::Awake() {
    eng::GameObject::DontDestroyOnLoad(GetGameObject());
    gInstance = eng::ObjRef<OfflineManager>(this);
    RefreshEarningRate();
    // On the first run the account opens now, with nothing earned. Without a stored time
    // RefreshLastDt would fall back to the current time at each start, and no time away would ever
    // count.
    if (PlayerData::GetString(ePlayerKey::lastOfflineEarning).empty()) {
        PlayerData::SetString(ePlayerKey::lastOfflineEarning,
                              Utils::ConverDT2Secs(eng::WallClock::NowLocal()));
    }
    // lastDt has to be set before the earnings, which are measured from it; the rate was read
    // above for the same reason.
    RefreshLastDt();
    RefreshOfflineEarnings();
}

void OfflineManager::OnEnable() {
    StartRoutine(Tick());
}

void OfflineManager::OnDestroy() {
    // Only the registered manager clears the reference, so destroying an older one leaves its
    // successor in place.
    if (gInstance.Get() == this) {
        gInstance.Reset();
    }
}

eng::Routine OfflineManager::Tick() {
    while (true) {
        // The wait comes first because Awake has already computed the account.
        co_await eng::Wait::RealSeconds(1.0);
        RefreshOfflineEarnings();
    }
}

void OfflineManager::RefreshEarningRate() {
    const Configs::Table<Configs::stageItem>& stages = Configs::stage();
    if (stages.empty()) {
        earningPerMin = 0;
        return;
    }
    // A player beyond the table earns at its last row: if the table ends at 100, stage 130 uses
    // key 100. A key missing inside the table gives a rate of 0.
    const int key = std::min(stages.rbegin()->first, PlayerData::GetRealStage());
    const auto it = stages.find(key);
    earningPerMin = it == stages.end() ? 0 : it->second.offline;
}

void OfflineManager::RefreshLastDt() {
    const std::string stored = PlayerData::GetString(ePlayerKey::lastOfflineEarning);
    std::optional<eng::LocalDateTime> last = LoginManager::ParseStoredDate(stored);
    if (!last && !stored.empty()) {
        eng::Log::Warning("【解析错误】lastOfflineEarning: " + stored);
    }
    lastDt = last.value_or(eng::WallClock::NowLocal());
    nextNormalTime = Utils::LocalDateTime(Utils::LocalSeconds(lastDt) + kNormalGapSec);
}

void OfflineManager::RefreshOfflineEarnings() {
    const int64_t now = NowSeconds();
    // A clock set back before the last collection counts as no time at all, not as a debt.
    spanSec = std::max<int64_t>(0, now - Utils::LocalSeconds(lastDt));
    nextNormalSpanSec = Utils::LocalSeconds(nextNormalTime) - now;
    const auto cap = Configs::global().find(kGlobalCapRow);
    // Widened to 64 bits before the multiplication. Without the cap row the cap is 0, so the span
    // and the earnings are 0 too.
    const int64_t capSec = cap == Configs::global().end() ? 0 : int64_t{cap->second.variable} * 60;
    if (spanSec >= capSec) {
        spanSec = capSec;
    }
    const double minutes = static_cast<double>(spanSec) / 60.0;
    hasReward = minutes >= 60.0;
    // Fractions are dropped: at 5 a minute, 90 seconds make 7.5 and pay 7. The sum grows from the
    // first minute; hasReward alone waits for the hour.
    totalEarnings = static_cast<int>(minutes * earningPerMin);
}

int OfflineManager::Get4HoursProfit() {
    // The rate is read again so that stages cleared since the last refresh count; the running
    // account uses the new rate from its next refresh. A rate of 5 gives 1200.
    RefreshEarningRate();
    return earningPerMin * kAdsMinutes;
}

void OfflineManager::TryPopupOfflineEarnings() {
    if (hasReward && !hasShowed) {
        // Set before the window opens and not reset here, so later calls do nothing.
        hasShowed = true;
        UIManager::instance()->Show(eUIType::OfflineUI);
    }
}

}  // namespace game
