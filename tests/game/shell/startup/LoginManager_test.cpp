// The day-change clearing as a restart meets it: the stored last-run time decides, by the 24-hour
// rule, whether the shop's daily allowances and the daily task counters start again.
#include "game/shell/startup/LoginManager.h"

#include <string>

#include <gtest/gtest.h>

#include "engine/app/Clock.h"
#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/resources/Resources.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"

namespace game {
namespace {

// The last column is the daily limit: 5 for shop row 2, 2 for row 3, and 0 for row 1, which means
// no limit and therefore no stored allowance.
constexpr const char* kTables =
    "########\nglobal\nid-variable\n1&5\n"
    "########\nshop\nid-relativeId-tabId-type-interval-buyLimit\n1&3001&1&1&0&0\n2&4001&1&2&300&5\n3&3002&1&"
    "2&60&2\n";

// Starts a LoginManager on prepared data, as a restart of the game would, and reads from
// PlayerData whether the daily values were cleared.
class LoginManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Resources::RegisterText("Configs/base", kTables);
        Configs::Update();
    }
    void TearDown() override {
        eng::ProcessReset::All();
        eng::Resources::UnregisterText("Configs/base");
        Configs::Update();
        eng::PlayerPrefs::Close();
    }

    // Yesterday's used-up allowances and counted tasks, as a day of play leaves them.
    static void PlayADay() {
        // Each value differs from its cleared one (0 against 5, 1 against 2, 1 against 0), so an
        // untouched key cannot pass for a cleared one.
        PlayerData::SetInt("shop_2", 0);
        PlayerData::SetInt("shop_3", 1);
        for (const char* key : {"taskId_2", "taskId_3", "taskId_4", "taskFetched_2", "taskFetched_3"}) {
            PlayerData::SetInt(key, 1);
        }
        PlayerData::SetInt("taskId_1", 1012);  // The main line is not a daily task.
    }
    static bool Cleared() {
        // True only if every daily key was reset. The default of -1 keeps a missing task key from
        // reading as a cleared 0.
        return PlayerData::GetInt("shop_2") == 5 && PlayerData::GetInt("shop_3") == 2 &&
               PlayerData::GetInt("taskId_2", -1) == 0 && PlayerData::GetInt("taskId_3", -1) == 0 &&
               PlayerData::GetInt("taskId_4", -1) == 0 && PlayerData::GetInt("taskFetched_2", -1) == 0 &&
               PlayerData::GetInt("taskFetched_3", -1) == 0;
    }
    static std::string HoursAgo(double hours) {
        // A negative number of hours gives a time in the future, which the case of the clock set
        // back uses.
        const int64_t ms = eng::WallClock::NowUtcMs() - static_cast<int64_t>(hours * 3600 * 1000);
        return Utils::ConverDT2Secs(eng::WallClock::ToLocal(ms, eng::WallClock::UtcOffsetSec()));
    }
    // The check runs while the component is added, so the tests can read the result without
    // stepping a frame.
    LoginManager* Start() { return eng::GameObject::Create("LoginManager")->AddComponent<LoginManager>(); }

    eng::LogCapture log_;
    eng::Headless app_;
};

TEST_F(LoginManagerTest, ARestartClearsTheDailyDataOnlyAfterAWholeDay) {
    struct Case {
        const char* what;
        std::string stored;
        bool clears;
    };
    // The rule compares elapsed time, not calendar dates: 86,399 seconds keep the data and 86,400
    // clear it. A missing or unreadable date counts as a new day.
    const Case cases[] = {
        {"first run", "", true},
        {"23 hours later", HoursAgo(23), false},
        {"one second short of a day", HoursAgo(24 - 1.0 / 3600), false},
        {"exactly a day later", HoursAgo(24), true},
        {"25 hours later", HoursAgo(25), true},
        {"a clock set back", HoursAgo(-5), false},
        {"an unreadable stored date", "yesterday", true},
    };
    for (const Case& c : cases) {
        PlayADay();
        PlayerData::SetString(ePlayerKey::lastLoginDate, c.stored);
        LoginManager* manager = Start();
        EXPECT_EQ(Cleared(), c.clears) << c.what;
        EXPECT_EQ(PlayerData::GetInt("taskId_1"), 1012) << c.what;
        EXPECT_EQ(PlayerData::GetInt("shop_1", -1), -1) << c.what << ": a row without a daily limit";
        // The time is stored anew in each case, also where nothing was cleared.
        EXPECT_EQ(PlayerData::GetString(ePlayerKey::lastLoginDate), HoursAgo(0)) << c.what;
        EXPECT_EQ(LoginManager::instance(), manager);
        eng::GameObject::Destroy(manager->GetGameObject());
        // Lets the destroyed manager go before the next case adds its own.
        app_.StepFrames(1);
    }
}

TEST_F(LoginManagerTest, WhileTheGameRunsTheLastRunTimeFollowsTheClock) {
    // Two hours are too few to clear anything, so what follows is due to the running manager.
    PlayerData::SetString(ePlayerKey::lastLoginDate, HoursAgo(2));
    Start();
    PlayADay();
    eng::WallClock::AdvanceFake(3600 * 30);  // The phone slept with the game open.
    // A little over a second is enough for the running manager to notice the clock.
    app_.StepSeconds(1.1f);
    EXPECT_TRUE(Cleared()) << "30 hours went by since the last refresh";
    EXPECT_EQ(PlayerData::GetString(ePlayerKey::lastLoginDate), HoursAgo(0));

    PlayADay();
    // 53 hours after the start, but 23 since the refresh above, and that is the span that counts.
    eng::WallClock::AdvanceFake(3600 * 23);
    app_.StepSeconds(1.1f);
    EXPECT_FALSE(Cleared());
}

TEST_F(LoginManagerTest, ReadsOnlyWellFormedStoredDates) {
    EXPECT_TRUE(LoginManager::ParseStoredDate("2026-12-31,23:59:59").has_value());
    // In turn: empty, a space for the comma, a day that does not exist, hour 24, and a character
    // too many.
    for (const char* bad :
         {"", "2026-12-31 23:59:59", "2026-02-30,10:00:00", "2026-12-31,24:00:00", "2026-12-31,10:00:00x"}) {
        EXPECT_FALSE(LoginManager::ParseStoredDate(bad).has_value()) << bad;
    }
}

}  // namespace
}  // namespace game
