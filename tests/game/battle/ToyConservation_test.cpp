// The toy-conservation property: over many random levels played headless with real physics
// (random picks through SetObjectStat, skills of random skill toys and item buttons firing
// meanwhile, continues after losses, restarts), after every frame each
// dealt toy is in exactly one state that agrees with the battle's lists, and the toys alive, merged
// and pulled away add up to the whole deal.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "tests/game/battle/support/BattleFixture.h"

namespace game::battle_test {
namespace {

constexpr int kLevels = 16;

class RandomLevels : public BattleFixture {
protected:
    // Each level reseeds the source from a draw of the level before. Under the fixture's usual
    // seed the sixteen levels happen to end so fast (slots filled by the random picks) that few
    // skills fire; this seed keeps the run the mixed one the test is about.
    RandomLevels() { seed_ = 1; }

    // Every skill a toy can carry, as the merge of three of it fires it, from a random pile toy.
    void FireRandomSkill() {
        static const std::vector<int> skillToys = [] {
            std::vector<int> ids;
            for (const auto& [id, row] : Configs::toies()) {
                if (row.effect > 0) {
                    ids.push_back(id);
                }
            }
            return ids;
        }();
        auto pile = Pile();
        if (pile.empty() || skillToys.empty()) {
            return;
        }
        const int id =
            skillToys[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(skillToys.size())))];
        eng::GameObject* at = pile[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(pile.size())))];
        const eng::Vec3 screen = eng::Camera::Main()->WorldToScreenPoint(at->GetTransform()->Position());
        B().UseSkill(std::to_string(id), screen);
    }
    void UseRandomItem() {
        if (!B().items.UseItemsID.empty()) {
            B().UseItem(eng::Random::Range(0, static_cast<int>(B().items.UseItemsID.size())));
        }
    }
};

TEST_F(RandomLevels, NeverLoseOrDuplicateAToy) {
    Open(3, 7);
    int levels = 0, wins = 0, losses = 0, frames = 0, skills = 0, items = 0;
    std::string failure;
    for (int level = 0; level < kLevels && failure.empty(); ++level) {
        ++levels;
        for (int f = 0; f < 1500 && failure.empty(); ++f) {
            if (GlobalData::InBattle && eng::Random::Range(0, 6) == 0) {
                auto pile = Pile();
                if (!pile.empty()) {
                    Pick(pile[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(pile.size())))]);
                }
            }
            if (GlobalData::InBattle && eng::Random::Range(0, 30) == 0) {
                FireRandomSkill();
                ++skills;
            }
            if (GlobalData::InBattle && eng::Random::Range(0, 90) == 0) {
                UseRandomItem();
                ++items;
            }
            app_.StepFrames(1);
            ++frames;
            failure = AuditToys();
            if (!failure.empty()) {
                failure = "level " + std::to_string(level) + " frame " + std::to_string(f) + ": " + failure;
                break;
            }
            if (!GlobalData::InBattle && B().Win()) {
                ++wins;
                break;
            }
            if (!GlobalData::InBattle && Shown(eUIType::SettleFailUI) && B().reStartGameCount == 0) {
                ++losses;
                seams_.clear();
                // As the revival offer's video does: the offer goes, the slot toys go back and the
                // level goes on.
                UIManager::instance()->GetShowInstance(eUIType::SettleFailUI)->DestroySelf();
                B().ReContinue(300);
            } else if (!GlobalData::InBattle && Shown(eUIType::SettleFailEndUI)) {
                ++losses;
                break;
            }
        }
        if (!failure.empty()) {
            break;
        }
        // Next level: the screen is hidden and shown, which builds a new battle.
        seams_.clear();
        PlayerData::serverData()->stage = 2 + eng::Random::Range(0, 4);
        BattleHelper::Restart();
        ASSERT_TRUE(app_.StepUntil([] { return GlobalData::InBattle; }, 900));
        RememberToys();
    }
    EXPECT_EQ(failure, "");
    EXPECT_EQ(levels, kLevels);
    EXPECT_GT(wins, 0) << "some random levels are won";
    EXPECT_GT(losses, 0) << "and some are lost and continued";
    EXPECT_GT(skills, 2 * kLevels) << "skills fire in most levels";
    RecordProperty("frames", frames);
    RecordProperty("skills", skills);
    RecordProperty("items", items);
    RecordProperty("wins", wins);
    RecordProperty("losses", losses);
}

}  // namespace
}  // namespace game::battle_test
