// Offline earnings headless: the manager's account from the stored collection time (capped, at
// the stage's rate) as the window shows it, collecting once an hour, and the video bonus of four
// hours' worth, three times per installation.
#include "game/features/OfflineUI.h"

#include <memory>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/features/OfflineManager.h"
#include "tests/game/features/support/SideWindowFixture.h"

namespace game::features_test {
namespace {

class OfflineEarnings : public SideWindowFixture {
protected:
    // The start-up controller's object with the manager, as the loading scene makes it.
    OfflineManager* StartManager() {
        // The manager lives on its own host object, so destroying that object ends the manager and
        // a test can start another.
        eng::GameObject* host = eng::GameObject::Create("LoadingController");
        return host->AddComponent<OfflineManager>();
    }
};

TEST_F(OfflineEarnings, TheWindowShowsTheCappedTimeAndGoldOfTheStagesRate) {
    struct Case {
        const char* what;
        std::optional<int64_t> agoSec;  // None: nothing stored yet.
        int stage;
        int capMinutes;
        const char* time;
        int gold;
        bool collectable;
    };
    // The gold is minutes times the stage's rate. 5430 s is 90.5 minutes, at 10 a minute 905.
    // Three days are cut to 480 minutes, giving 4800. A cap of 26 hours pays 1560 minutes, 15600
    // gold, while the clock shows 26 mod 24, so 02:00:00. At stage 40, 120 minutes pay 840, a rate
    // of 7.
    const Case cases[] = {
        {"first start: the account starts now", std::nullopt, 1, 480, "00:00:00", 0, false},
        {"90.5 minutes at 10 a minute", 5430, 1, 480, "01:30:30", 905, true},
        {"three days away, capped at 8 hours", 3 * 86400, 2, 480, "08:00:00", 4800, true},
        {"a cap over a day shows the hours mod 24", 2 * 86400, 1, 26 * 60, "02:00:00", 15600, true},
        {"past the table's end, the rate of its last ten stages", 7200, 40, 480, "02:00:00", 840, true},
        {"a clock set back counts as no time", -7200, 1, 480, "00:00:00", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ServeTables(c.capMinutes);
        PlayerData::serverData()->stage = c.stage;
        // Clears what the case before stored, so that a case without a time really is a first
        // start. The time has to be written after this and before the manager starts.
        eng::PlayerPrefs::DeleteAll();
        if (c.agoSec) {
            PlayerData::SetString(ePlayerKey::lastOfflineEarning, Ago(*c.agoSec));
        }
        OfflineManager* manager = StartManager();
        EXPECT_FALSE(PlayerData::GetString(ePlayerKey::lastOfflineEarning).empty())
            << "a first start stores now";
        auto* ui = Open<OfflineUI>(eUIType::OfflineUI);
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(TextOf(ui->totalTime), c.time);
        EXPECT_EQ(TextOf(ui->normalGainGold), "+" + std::to_string(c.gold));
        // The reward flag needs a full hour away; a first start counts as 0 seconds and a clock
        // set back as less.
        EXPECT_EQ(manager->hasReward, c.agoSec.value_or(0) >= 3600);
        EXPECT_EQ(ui->normalFetch->interactable, c.collectable);
        // The countdown and the usable button exclude each other.
        EXPECT_EQ(ui->remaindTime->GetGameObject()->ActiveSelf(), !c.collectable);
        UIManager::instance()->CloseAll();
        // The manager goes too, so the next case starts with a new one that reads its own stored
        // time and cap.
        eng::Object::Destroy(manager->GetGameObject());
        app_.StepSeconds(0.5f);
    }
}

TEST_F(OfflineEarnings, CollectingPaysTheAccountAndTheNextCollectionIsAnHourAway) {
    PlayerData::SetString(ePlayerKey::lastOfflineEarning, Ago(5430));
    PlayerData::SetCoin(0);
    StartManager();
    auto* ui = Open<OfflineUI>(eUIType::OfflineUI);
    ASSERT_NE(ui, nullptr);
    Tap(ui->normalFetch.Get());
    app_.StepFrames(2);
    EXPECT_EQ(PlayerData::Coin(), 905);
    EXPECT_EQ(TextOf(ui->totalTime), "00:00:00");
    EXPECT_EQ(TextOf(ui->normalGainGold), "+0");
    EXPECT_FALSE(ui->normalFetch->interactable);
    app_.StepSeconds(1.1f);
    // About a second has passed since collecting, so the countdown from an hour stands just under
    // 60:00. The prefix accepts 59:50 to 59:59 and leaves room for a few seconds.
    EXPECT_THAT(TextOf(ui->remaindTime), ::testing::StartsWith("59:5")) << "an hour to go";

    Tap(ui->normalFetch.Get());  // Disabled: nothing more.
    app_.StepFrames(2);
    EXPECT_EQ(PlayerData::Coin(), 905);

    Wait(3600);
    app_.StepSeconds(1.1f);
    EXPECT_TRUE(ui->normalFetch->interactable) << "an hour later";
    EXPECT_FALSE(ui->remaindTime->GetGameObject()->ActiveSelf());
    // Sixty minutes at 10 a minute. The seconds stepped besides add less than one coin, as a coin
    // takes six seconds.
    EXPECT_EQ(TextOf(ui->normalGainGold), "+600");
}

TEST_F(OfflineEarnings, ThreeVideoBonusesOfFourHoursThenTheButtonIsDisabled) {
    PlayerData::SetCoin(0);
    StartManager();
    // Kept from before the videos, to show at the end that the bonuses did not move the collection
    // time.
    const std::string collected = PlayerData::GetString(ePlayerKey::lastOfflineEarning);
    auto* ui = Open<OfflineUI>(eUIType::OfflineUI);
    ASSERT_NE(ui, nullptr);
    // Four hours are 240 minutes, at 10 a minute 2400, however short the player's own absence was.
    EXPECT_EQ(TextOf(ui->AdsGainText), "+2400");
    EXPECT_EQ(TextOf(ui->AdsRemaindTimes), "3");
    for (int watched = 1; watched <= 3; ++watched) {
        Wait(120);  // Past the adapter's pause between two videos.
        Tap(ui->AdsButton.Get());
        app_.StepFrames(2);
        EXPECT_EQ(PlayerData::Coin(), 2400 * watched);
        EXPECT_EQ(TextOf(ui->AdsRemaindTimes), std::to_string(3 - watched));
    }
    EXPECT_FALSE(ui->AdsButton->interactable);
    // Waits out the pause once more, so that the refusal comes from the used-up count and not from
    // the pause.
    Wait(120);
    Tap(ui->AdsButton.Get());
    app_.StepFrames(2);
    EXPECT_EQ(PlayerData::Coin(), 7200) << "the fourth video is refused";
    EXPECT_EQ(PlayerData::GetString(ePlayerKey::lastOfflineEarning), collected)
        << "the bonus leaves the running account alone";
    // The stored number is what remains, counting down from 3, not the videos watched.
    EXPECT_EQ(PlayerData::GetInt(ePlayerKey::offlineAdsTime), 0);
}

TEST_F(OfflineEarnings, ThePopUpOpensOncePerRunAndOnlyWithAnHourOrMore) {
    PlayerData::SetString(ePlayerKey::lastOfflineEarning, Ago(1800));
    OfflineManager* manager = StartManager();
    manager->TryPopupOfflineEarnings();
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::OfflineUI), nullptr) << "half an hour";
    // Brings the absence to exactly 3600 seconds. The refused attempt before must not have used up
    // the one pop-up of this run.
    Wait(1800);
    app_.StepSeconds(1.1f);
    manager->TryPopupOfflineEarnings();
    EXPECT_NE(UIManager::instance()->GetShowInstance(eUIType::OfflineUI), nullptr);
    UIManager::instance()->CloseAll();
    app_.StepSeconds(0.5f);
    // Nothing was collected, so there is still an hour or more to pay; only the once-per-run rule
    // can refuse here.
    manager->TryPopupOfflineEarnings();
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::OfflineUI), nullptr) << "once per run";
}

}  // namespace
}  // namespace game::features_test
