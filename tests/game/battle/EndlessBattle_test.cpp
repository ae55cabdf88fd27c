// Tests for an endless run played headless on the real battle scene: the kinds of each wave and
// the miracle upgrades between them, the table limit (at it the run goes on, above it the run is
// lost and settled), a clear and a time-out in the same frame, the trophy score, gold and star
// skills paying nothing, the table gauge and its tips, the pause window and its way home.
#include "game/battle/EndlessBattle.h"

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/battlefront/BattleEndlessUI.h"
#include "game/battlefront/PauseEndlessUI.h"
#include "tests/game/battle/support/BattleFixture.h"

namespace game::battle_test {
namespace {

class AnEndlessRun : public BattleFixture {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(Open(15, 5, eUIType::BattleEndlessUI)); }

    EndlessBattle& E() { return dynamic_cast<EndlessBattle&>(B()); }
    BattleEndlessUI& Screen() { return dynamic_cast<BattleEndlessUI&>(*ui_.Get()); }

    // Takes every toy off the table (as if all were merged) and lets the clear bring the next wave;
    // returns when it has been dealt.
    void ClearTable() {
        for (const auto& ref : *E().pile.allObjs) {
            if (eng::GameObject* g = ref.Get()) {
                eng::Object::Destroy(g);
            }
        }
        E().pile.allObjs->clear();
        const int before = E().wave;
        E().Result(true);
        ASSERT_TRUE(app_.StepUntil([&] { return E().wave == before + 1 && !E().creating; }, 600));
    }
};

TEST_F(AnEndlessRun, WantsMoreKindsEveryCycleOfWaves) {
    ASSERT_EQ(E().endlessCfg.toyNumber, 6);
    ASSERT_EQ(E().endlessCfg.cycle, 3);
    ASSERT_EQ(E().endlessCfg.addToies, 2);
    const int expected[] = {6, 6, 8, 8, 8, 10, 10, 10, 12};
    for (int wave = 1; wave <= 9; ++wave) {
        EXPECT_EQ(E().AddToyNums(wave), expected[wave - 1]) << "wave " << wave;
    }
}

// One drive through six waves: the kinds each deals and whether the time upgrade (half its value
// in this mode) reaches the clock after it.
TEST_F(AnEndlessRun, DealsEachWavesKindsAndSkipsTheMiracleUpgradesOnEveryThirdWave) {
    PlayerData::SetMiracleData({{101, 10}});  // 时光沙漏 at level 10: 50 s, 25 s here.
    // The first wave was dealt before the upgrade was set; start counting from a fresh one.
    struct Row {
        int wave, kinds;
        bool upgraded;
    };
    const Row rows[] = {{2, 6, true}, {3, 8, false},  {4, 8, true},
                        {5, 8, true}, {6, 10, false}, {7, 10, true}};
    EXPECT_EQ(E().wave, 1);
    EXPECT_EQ(E().pile.birthObjNums, 6);
    EXPECT_EQ(E().ToysOnTable(), 18);
    for (const Row& row : rows) {
        ASSERT_NO_FATAL_FAILURE(ClearTable());
        ASSERT_EQ(E().wave, row.wave);
        EXPECT_EQ(E().pile.birthObjNums, row.kinds) << "wave " << row.wave;
        EXPECT_EQ(E().ToysOnTable(), 3 * row.kinds) << "three of each kind on a cleared table";
        EXPECT_EQ(E().clock.time, 120.0f) << "each wave resets the clock";
        const float dealt = E().clock.time;
        app_.StepSeconds(5);  // The upgrade follows 2 s after the drop; its flight takes 2 s.
        EXPECT_EQ(E().clock.time > dealt, row.upgraded) << "wave " << row.wave << " clock " << E().clock.time;
    }
}

struct LimitCase {
    const char* name;
    int maxToy;  // The first wave leaves 18 toys on the table.
    bool lost;
};

class TheTableLimit : public AnEndlessRun, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(TheTableLimit, EndsTheRunOnlyAboveMaxToyTimesThree) {
    E().endlessCfg.maxToy = GetParam().maxToy;
    E().Result(false);
    app_.StepFrames(2);
    EXPECT_EQ(!GlobalData::InBattle, GetParam().lost);
    EXPECT_EQ(E().creating, !GetParam().lost) << "otherwise the next wave is coming";
    app_.StepSeconds(1.5f);  // The gauge's loss animation, then the settlement.
    EXPECT_EQ(Shown(eUIType::SettleEndlessUI), GetParam().lost);
}

INSTANTIATE_TEST_SUITE_P(, TheTableLimit,
                         ::testing::Values(LimitCase{"ExactlyAtTheLimit", 6, false},
                                           LimitCase{"OneSetAbove", 5, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnEndlessRun, ThatNeverClearsIsLostWhenTheWaveOverTheLimitArrives) {
    // 18, 36, 60 toys fit under 72; the fourth wave brings 84.
    for (int wave = 2; wave <= 4; ++wave) {
        E().clock.time = 0.01f;
        ASSERT_TRUE(app_.StepUntil([&] { return E().wave == wave && !E().creating; }, 900)) << wave;
    }
    EXPECT_EQ(E().ToysOnTable(), 84);
    EXPECT_FALSE(GlobalData::InBattle);
    app_.StepSeconds(1.5f);
    EXPECT_TRUE(Shown(eUIType::SettleEndlessUI));
    EXPECT_FALSE(Shown(eUIType::SettleFailUI)) << "the slots are not full: no revival offer";
}

TEST_F(AnEndlessRun, BringsOneWaveForAClearAndATimeOutInTheSameFrame) {
    E().Result(true);
    E().Result(false);
    ASSERT_TRUE(app_.StepUntil([&] { return E().wave == 2 && !E().creating; }, 600));
    app_.StepSeconds(3);
    EXPECT_EQ(E().wave, 2);
    EXPECT_EQ(E().ToysOnTable(), 36);
}

struct ComboCase {
    int best;
    int expected;  // -1: the row-100 maxTrophy + 120.
};

TEST_F(AnEndlessRun, ScoresTheBestComboByItsRowAndSixPerMergeBeyondTheTable) {
    const int row100 = Configs::combo().at(100).maxTrophy;
    const ComboCase cases[] = {
        {0, 0}, {1, Configs::combo().at(1).maxTrophy}, {100, row100}, {120, row100 + 120}};
    for (const ComboCase& c : cases) {
        E().comboMaxNum = c.best;
        EXPECT_EQ(E().GetTrophys()[2], c.expected) << "best combo " << c.best;
    }
}

TEST_F(AnEndlessRun, ScoresSpecialToysCombosRewardsAndStarsInThatOrder) {
    E().earned.specialToyNum = 3;
    E().comboRewardNum = 2;
    E().comboMaxNum = 0;
    E().combo.maxComposeCount = 4;
    E().earned.extrComposeCount = 7;
    EXPECT_THAT(E().GetTrophys(), ::testing::ElementsAre(3 * 2, 2 * 20, 0, 4 + 7 + 20));
}

TEST_F(AnEndlessRun, PaysNothingForGoldAndStarSkills) {
    const int stars = E().earned.extrComposeCount;
    for (const char* toy : {"2005", "2013", "2014"}) {
        E().UseSkill(std::string(toy), eng::Vec3{300, 600, 0});
    }
    app_.StepSeconds(4);
    EXPECT_EQ(E().earned.extrGold, 0);
    EXPECT_EQ(E().earned.extrComposeCount, stars);
    EXPECT_EQ(E().Gold(), 0);
}

TEST_F(AnEndlessRun, SendsATrophyToTheStarCounterForEachMerge) {
    std::vector<std::string> plain;
    for (const std::string& kind : Kinds()) {
        if (Configs::toies().at(std::stoi(kind)).effect == 0) {
            plain.push_back(kind);
        }
    }
    ASSERT_FALSE(plain.empty());
    PickKind(plain[0], 3);
    Settle();
    app_.StepSeconds(2);
    EXPECT_EQ(E().earned.extrComposeCount, 1);
    EXPECT_EQ(E().comboMaxNum, 1);
    EXPECT_EQ(E().Gold(), 0);
}

TEST_F(AnEndlessRun, ReportsItsStartAndNoLevelEvents) {
    ASSERT_FALSE(reports_.empty());
    EXPECT_EQ(reports_.front().name, EventName::battleEndlessStart);
    BattleHelper::ReportBattleEnd(true);
    for (const auto& r : reports_) {
        EXPECT_NE(r.name, EventName::level_start);
        EXPECT_NE(r.name, EventName::level_complete);
    }
}

TEST_F(AnEndlessRun, ShowsTheTableGaugeAndTheSafeTip) {
    EXPECT_EQ(Screen().progressText->text, "6/24");
    EXPECT_FLOAT_EQ(Screen().progress->fillAmount, 18.0f / 72.0f);
    EXPECT_EQ(Screen().tipImg->sprite, Screen().tipSprites[0]);
    EXPECT_GT(Screen().progress->color.g, Screen().progress->color.r) << "green while the table is light";
}

struct TipCase {
    int toys, maxToy;
    bool safe;
    int tip;
};

TEST_F(AnEndlessRun, PicksTheOverTipAboveTheLimitElseBySafety) {
    const TipCase cases[] = {{72, 24, true, 0}, {72, 24, false, 1}, {73, 24, true, 2}, {73, 24, false, 2}};
    for (const TipCase& c : cases) {
        EXPECT_EQ(BattleEndlessUI::TipIndex(c.toys, c.maxToy, c.safe), c.tip) << c.toys << " " << c.safe;
    }
    // Too many toys on the table, as the screen draws it.
    E().endlessCfg.maxToy = 5;
    Screen().UpdateUI(false);
    EXPECT_EQ(Screen().tipImg->sprite, Screen().tipSprites[2]);
    EXPECT_EQ(Screen().progressText->text, "6/5");
}

TEST_F(AnEndlessRun, WarnsWhenTheNextWaveWouldNotFit) {
    EXPECT_TRUE(E().Safe());  // 6 + 18 / 3 <= 24.
    E().endlessCfg.maxToy = 11;
    EXPECT_FALSE(E().Safe());
    E().endlessCfg.maxToy = 12;
    EXPECT_TRUE(E().Safe());
}

TEST_F(AnEndlessRun, PausesWithTheWaveAndFiguresAndSettlesFromHome) {
    E().earned.specialToyNum = 2;
    E().comboMaxNum = 5;
    ASSERT_TRUE(Screen().PauseButton);
    app_.Tap(Screen().PauseButton->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    app_.StepFrames(2);
    auto* pause =
        dynamic_cast<PauseEndlessUI*>(UIManager::instance()->GetShowInstance(eUIType::PauseEndlessUI));
    ASSERT_NE(pause, nullptr) << "the run's own pause window";
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::PauseUI), nullptr);
    EXPECT_TRUE(GlobalData::isPaused);
    EXPECT_EQ(pause->title->text, "无尽 - 第 1 波");
    EXPECT_EQ(pause->infoMes->text, "特殊玩具: 2\n15+连击 : 0\n最大连击: 5");
    EXPECT_EQ(pause->addTrophys[0]->text, "+4");
    const float time = E().clock.time;
    app_.StepSeconds(1);
    EXPECT_EQ(E().clock.time, time) << "the clock stands while paused";
    pause->OnHome();
    app_.StepFrames(2);
    EXPECT_FALSE(GlobalData::InBattle);
    EXPECT_FALSE(GlobalData::isPaused);
    EXPECT_TRUE(Shown(eUIType::SettleEndlessUI));
    for (const auto& r : reports_) {
        EXPECT_NE(r.name, EventName::level_complete) << "an endless run reports no level";
    }
}

}  // namespace
}  // namespace game::battle_test
