// The autoplay bot on the real battle: it plays through taps alone, the toy its tap meant is the
// toy the screen takes, it never aims at a toy the camera cannot see, and the greedy bot wins.
#include "tools/sim/Bot.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BattleReplay.h"
#include "tools/sim/SimBattle.h"

namespace game::sim {
namespace {

// The nearest thing of any layer (scenery too) on the camera ray through a screen point.
eng::GameObject* FirstThingSeenAt(eng::Vec2 s) {
    eng::Camera& cam = *eng::Camera::Main();
    const eng::Vec3 p = cam.ScreenToWorldPoint({s.x, s.y, 0});
    const auto hits =
        eng::Physics::RaycastAll(p, cam.GetTransform()->Forward(), 255, eng::Physics::kAllLayers);
    const eng::RaycastHit* best = nullptr;
    for (const auto& h : hits) {
        if (h.gameObject && (best == nullptr || (h.point - p).SqrLength() < (best->point - p).SqrLength())) {
            best = &h;
        }
    }
    return best != nullptr ? best->gameObject.Get() : nullptr;
}

bool IsOrHolds(const eng::GameObject* toy, const eng::GameObject* part) {
    for (const eng::Transform* t = part != nullptr ? part->GetTransform() : nullptr; t != nullptr;
         t = t->Parent()) {
        if (t->GetGameObject() == toy) {
            return true;
        }
    }
    return false;
}

TEST(Bot, TheGreedyBotWinsStageTwoWithAFixedSeed) {
    auto level = SimBattle::Open(2, 4242);
    ASSERT_TRUE(level) << level.error().message;
    Bot bot({.strength = BotStrength::Greedy});
    const LevelRun run = bot.Play(**level);
    EXPECT_TRUE(run.ended);
    EXPECT_TRUE(run.win) << "merges " << run.merges << " taps " << run.taps;
}

TEST(Bot, TheTutorialIsPlayedThroughItsGuideToAWin) {
    auto level = SimBattle::Open(1, 4242);
    ASSERT_TRUE(level) << level.error().message;
    Bot bot({.strength = BotStrength::Greedy});
    int guided = 0;
    LevelRun run;
    for (int i = 0; i < 400 && (*level)->InBattle(); ++i) {
        guided += bot.Step(**level).kind == BotAction::Kind::TapGuide ? 1 : 0;
    }
    EXPECT_FALSE((*level)->InBattle());
    EXPECT_TRUE(BattleReplay::Last().win);
    EXPECT_EQ(guided, 3) << "the three toys under the mask are taken where the finger points";
}

struct StrengthCase {
    const char* name;
    BotOptions options;
    int stage;
};

TEST(Bot, EveryToyTapOfEveryStrengthTakesTheToyItMeant) {
    const std::vector<StrengthCase> cases = {
        {"random", {.strength = BotStrength::Random, .seed = 3}, 4},
        {"greedy", {.strength = BotStrength::Greedy}, 4},
        {"lookahead", {.strength = BotStrength::Lookahead}, 4},
        {"greedy with items", {.strength = BotStrength::Greedy, .useItems = true}, 12},
    };
    for (const StrengthCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto level = SimBattle::Open(c.stage, 99);
        ASSERT_TRUE(level) << level.error().message;
        Bot bot(c.options);
        int taps = 0, missed = 0;
        bot.onToyTap = [&](const SeenToy& meant, eng::GameObject* taken) {
            ++taps;
            missed += taken == meant.toy ? 0 : 1;
        };
        const LevelRun run = bot.Play(**level);
        EXPECT_TRUE(run.ended);
        EXPECT_GE(taps, 3);
        EXPECT_EQ(missed, 0) << "of " << taps << " taps";
    }
}

// What the strengths are for: on the same levels, the bots that plan merge more than the one that
// taps at random.
TEST(Bot, StrongerBotsMergeMoreThanTheRandomOne) {
    int merges[3] = {};
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        for (BotStrength s : {BotStrength::Random, BotStrength::Greedy, BotStrength::Lookahead}) {
            auto level = SimBattle::Open(5, seed);
            ASSERT_TRUE(level) << level.error().message;
            Bot bot({.strength = s, .seed = seed});
            merges[static_cast<int>(s)] += bot.Play(**level).merges;
        }
    }
    EXPECT_GT(merges[1], merges[0]);
    EXPECT_GT(merges[2], merges[0]);
}

TEST(Bot, OverTwoHundredRandomLevelsNoPickAimsAtAToyTheCameraCannotSee) {
    int levels = 0, picks = 0, hidden = 0;
    std::string first;
    for (int stage = 2; stage <= 11; ++stage) {
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            auto level = SimBattle::Open(stage, seed);
            ASSERT_TRUE(level) << level.error().message;
            Bot bot({.strength = BotStrength::Random, .seed = seed, .thinkFrames = 4});
            const auto fault = [&](const std::string& what) {
                if (hidden++ == 0) {
                    first = "stage " + std::to_string(stage) + " seed " + std::to_string(seed) + ": " + what;
                }
            };
            bot.onAim = [&](const SeenToy& meant) {
                ++picks;
                const Toy* toy = meant.toy->GetComponent<Toy>();
                const eng::GameObject* seen = FirstThingSeenAt(meant.tapPoint);
                if (!IsOrHolds(meant.toy, seen)) {
                    fault("the camera sees " + (seen != nullptr ? seen->Name() : std::string("nothing")) +
                          " in front of " + meant.kind);
                } else if (toy == nullptr || toy->state != ToyState::Pile) {
                    fault("toy " + meant.kind + " is not on the pile");
                }
            };
            bot.onToyTap = [&](const SeenToy& meant, eng::GameObject* taken) {
                if (taken != meant.toy) {
                    fault("the screen took " + (taken != nullptr ? taken->Name() : std::string("nothing")) +
                          " for " + meant.kind);
                }
            };
            (void)bot.Play(**level, 60 * 60);
            ++levels;
        }
    }
    EXPECT_EQ(levels, 200);
    EXPECT_GT(picks, 200 * 3);
    EXPECT_EQ(hidden, 0) << "first at " << first;
}

}  // namespace
}  // namespace game::sim
