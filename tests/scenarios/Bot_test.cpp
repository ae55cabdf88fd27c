// The autoplay bot on the real battle: it plays through taps alone, the toy its tap meant is the
// toy the screen takes, it never aims at a toy the camera cannot see, and the greedy bot wins.
#include "tools/sim/Bot.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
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

// Late in this level two kinds wait in the slots for their third toy, one slot is free, and a
// third kind would fill the row. At the first look's spacing the one toy of a waiting kind shows
// at a single point, on its edge where a toy lies over it and the screen's press meets that toy
// instead, so the pick is dropped; the other waiting kind shows only to the closer look. Dropping
// a pick must still count as a look without a safe move, or the closer look never comes and the
// clock runs out (at the simulator's player pace).
TEST(Bot, AnOutOfReachPickStillLeadsToTheCloserLook) {
    auto level = SimBattle::Open(109, 109017);
    ASSERT_TRUE(level) << level.error().message;
    Bot bot({.strength = BotStrength::Greedy, .secondsPerTap = 1.0f, .secondsPerSeenToy = 0.05f});
    const LevelRun run = bot.Play(**level);
    EXPECT_TRUE(run.ended);
    EXPECT_TRUE(run.win) << "merges " << run.merges << " taps " << run.taps << " seconds " << run.secondsUsed
                         << " of " << run.timeLimit;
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

// The screen's x extent of a toy's boxes, pixels.
std::pair<float, float> ScreenSpanX(const eng::GameObject* toy) {
    float lo = 1e9f, hi = -1e9f;
    for (const auto* box : toy->GetComponentsInChildren<eng::BoxCollider>()) {
        const eng::Transform* t = box->GetTransform();
        for (int corner = 0; corner < 8; ++corner) {
            const eng::Vec3 half = box->Size() * 0.5f;
            const eng::Vec3 local =
                box->Center() + eng::Vec3{corner & 1 ? half.x : -half.x, corner & 2 ? half.y : -half.y,
                                          corner & 4 ? half.z : -half.z};
            const float x = eng::Camera::Main()->WorldToScreenPoint(t->TransformPoint(local)).x;
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
    }
    return {lo, hi};
}

// The last toy of a kind, the other two waiting in the slots, shows from above as a sliver a few
// pixels wide (as a toy standing on its edge does; here it is squeezed across), which the bot's
// grids, the closer look's too, can fall either side of. A player who knows a toy is left searches
// the table; so does the bot, and it taps that toy.
TEST(Bot, FindsTheLastToyOfAKindStandingOnItsEdge) {
    constexpr float kSliverPx = 5;
    auto level = SimBattle::Open(2, 4242);
    ASSERT_TRUE(level) << level.error().message;
    (*level)->App().StepFrames(180);  // The whole pile dealt.
    BattleBase& b = *(*level)->Battle();
    std::vector<eng::GameObject*> kind, others;
    for (const auto& ref : *b.pile.allObjs) {
        eng::GameObject* g = ref.Get();
        (g->Name() == b.pile.allObjs->front()->Name() ? kind : others).push_back(g);
    }
    ASSERT_EQ(kind.size(), 3u);
    const auto hold = [](eng::GameObject* g, eng::Vec3 at) {
        g->GetTransform()->SetPosition(at);
        g->GetComponent<eng::Rigidbody>()->SetIsKinematic(true);
    };
    // Only that kind is left.
    for (eng::GameObject* g : others) {
        std::erase_if(*b.pile.allObjs, [g](const auto& ref) { return ref.Get() == g; });
        eng::Object::Destroy(g);
    }
    b.SetObjectStat(kind[0], true);
    b.SetObjectStat(kind[1], true);
    eng::GameObject* last = kind[2];
    last->GetTransform()->SetRotation(eng::Quat::Identity());
    hold(last, {0.37f, 0.6f, 0.2f});
    const auto [lo, hi] = ScreenSpanX(last);
    last->GetTransform()->SetLocalScale({kSliverPx / (hi - lo), 1, 1});
    hold(last, {0.37f, 0.6f, 0.2f});
    (*level)->App().StepFrames(60);
    ASSERT_EQ(b.slots.restoreObjs.size(), 2u);
    const auto [slo, shi] = ScreenSpanX(last);
    ASSERT_LT(shi - slo, kSliverPx + 1) << "a sliver";

    Bot bot({.strength = BotStrength::Greedy});
    const eng::GameObject* aimed = nullptr;
    const eng::GameObject* taken = nullptr;
    bot.onToyTap = [&](const SeenToy& meant, eng::GameObject* picked) {
        aimed = meant.toy;
        taken = picked;
    };
    for (int i = 0; i < 20 && aimed == nullptr; ++i) {
        bot.Step(**level);
    }
    EXPECT_EQ(aimed, last) << (aimed != nullptr ? "aimed at a " + aimed->Name() : "nothing found");
    EXPECT_EQ(taken, last);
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
