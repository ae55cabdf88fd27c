// LoginManager: a first run clears the daily data once; afterwards the stored last-run time,
// refreshed every second, decides whether a whole day has gone by.
#include "game/shell/startup/LoginManager.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "game/features/ShopUI.h"
#include "game/features/TaskItem.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"

namespace game {
namespace {

// Clears the daily data once at least 86400 seconds lie between two recorded times. Awake loads
// the stored time or starts afresh, then runs the first Check; the Watch routine repeats it each
// second. Check compares before it records, since Record overwrites the time it measures from.
constexpr int64_t kDaySec = 24 * 3600;
constexpr int kDailyTaskConds[] = {TaskItem::kLevelsStarted, TaskItem::kVideosWatched, TaskItem::kItemsUsed};

eng::ObjRef<LoginManager> gInstance;

}  // namespace

LoginManager* LoginManager::instance() {
    return gInstance.Get();
}

std::optional<eng::LocalDateTime> LoginManager::ParseStoredDate(std::string_view text) {
    eng::LocalDateTime t{};
    char comma = 0, dash1 = 0, dash2 = 0, colon1 = 0, colon2 = 0;
    int used = 0;
    const std::string s(text);
    // The 11 counts the six numbers and five separators; %n is not counted but stores how many
    // characters were read. "2024-05-06,07:08:09" gives 19, its full length, while one more
    // character at the end makes the size 20 and the text is refused.
    if (std::sscanf(s.c_str(), "%4d%c%2d%c%2d%c%2d%c%2d%c%2d%n", &t.year, &dash1, &t.month, &dash2, &t.day,
                    &comma, &t.hour, &colon1, &t.minute, &colon2, &t.second, &used) != 11 ||
        used != static_cast<int>(s.size()) || dash1 != '-' || dash2 != '-' || comma != ',' || colon1 != ':' ||
        colon2 != ':') {
        return std::nullopt;
    }
    using namespace std::chrono;
    const year_month_day ymd{year{t.year}, month{static_cast<unsigned>(t.month)},
                             day{static_cast<unsigned>(t.day)}};
    // The calendar check refuses days that do not exist, such as 2023-02-29, which the scan alone
    // lets through.
    if (!ymd.ok() || t.hour > 23 || t.minute > 59 || t.second > 59 || t.hour < 0 || t.minute < 0 ||
        t.second < 0) {
        return std::nullopt;
    }
    t.weekday = static_cast<int>(weekday{sys_days{ymd}}.c_encoding());
    return t;
}

void LoginManager::ClearDailyData() {
    ShopUI::ClearDataForNewDay();
    for (int cond : kDailyTaskConds) {
        PlayerData::SetInt(TaskItem::GetStorageKey(cond), 0);
        PlayerData::SetInt(TaskItem::TaskFetchedKey(cond), 0);
    }
    eng::Log::Info("每日数据已重置");
}

void LoginManager::Awake() {
    eng::GameObject::DontDestroyOnLoad(GetGameObject());
    gInstance = this;
    const std::string stored = PlayerData::GetString(ePlayerKey::lastLoginDate);
    std::optional<eng::LocalDateTime> last = ParseStoredDate(stored);
    if (stored.empty() || !last) {
        // A first run, or a stored date nobody can read: start the days from now.
        if (!stored.empty()) {
            eng::Log::Warning("【解析错误】lastLoginDate: " + stored);
        }
        ClearDailyData();
        // Sets lastLoginDate_ to now, so the Check below measures almost nothing and does not
        // clear a second time.
        Record(eng::WallClock::NowLocal());
    } else {
        lastLoginDate_ = *last;
    }
    Check();
}

void LoginManager::OnEnable() {
    StartRoutine(Watch());
}

void LoginManager::OnDestroy() {
    if (gInstance == this) {
        gInstance.Reset();
    }
}

void LoginManager::Check() {
    const eng::LocalDateTime now = eng::WallClock::NowLocal();
    // With 10:00:00 recorded, 09:59:59 the next day is 86399 seconds later and keeps the data;
    // 10:00:00 clears it. A clock set back gives a negative difference, which clears nothing.
    if (Utils::LocalSeconds(now) - Utils::LocalSeconds(lastLoginDate_) >= kDaySec) {
        ClearDailyData();
    }
    Record(now);
}

eng::Routine LoginManager::Watch() {
    while (true) {
        // Real time: the refresh goes on while a window holds the game's time still.
        co_await eng::Wait::RealSeconds(1.0);
        Check();
    }
}

void LoginManager::Record(const eng::LocalDateTime& now) {
    lastLoginDate_ = now;
    // The text must stay readable by ParseStoredDate, or the next Awake treats the start as a
    // first run and clears the daily data.
    PlayerData::SetString(ePlayerKey::lastLoginDate, Utils::ConverDT2Secs(now));
}

}  // namespace game
