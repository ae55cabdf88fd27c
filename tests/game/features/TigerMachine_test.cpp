// The slot machine's outcome, by the global table's weights and the player's stage: three of a
// kind pays x10, a pair x5, all different x2, and a weight table that draws none of them reports
// no multiplier. Then the real reels of the multiplier window: an endless band of strips that
// slows from 500 to 400 and stops every reel, once, on the symbol the machine chose.
#include "game/features/TigerMachine.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/Random.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Resources.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "game/cash/CashComponents.h"
#include "game/features/FeatureComponents.h"
#include "game/features/LuckyWheelController.h"
#include "game/features/LuckyWheelScroller.h"
#include "game/features/SettleRewardUI.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

// Checks the slot machine in two settings. Bare reels built by Machine have no strips, so Spin can
// read the drawn symbols straight after Init without stepping frames; the outcome tests combine
// this with Weights, the stage and fixed random seeds. The last test uses the real reels of the
// multiplier window and steps frame by frame, watching the strips, the speed and the stop. Weights
// must be called before Init, since the draw is made there.
class SlotMachine : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::RegisterEngineComponents();
        ASSERT_TRUE(eng::PhysicsWorld::Get().LoadLayerSettings());  // The coins' little room.
        RegisterCashWindows();
        RegisterFeatureWindows();
        Configs::Update();
        PlayerData::serverData() = protocol::RedPacketServerData{};
        // Stage 5 leaves the draw to the weights; stage 3 and a stage that follows a gold stage
        // force three of a kind.
        PlayerData::serverData()->stage = 5;
    }
    void TearDown() override {
        eng::Resources::UnregisterText("Configs/base");
        app_.reset();
        eng::ProcessReset::All();
        eng::PlayerPrefs::Close();
    }
    // The shipped tables with the slot machine's three weights replaced.
    static void Weights(int threeOfAKind, int pair, int allDifferent) {
        eng::Result<std::string> text = eng::Resources::LoadText("Configs/base");
        ASSERT_TRUE(text.has_value());
        std::string t = *text;
        const int weights[] = {threeOfAKind, pair, allDifferent};
        for (int row = 9; row <= 11; ++row) {
            // The newline keeps the key at the start of a row, so 9& is not found inside 19&. The
            // text between this key and the next ampersand is the weight: 9&10& becomes 9&5& for a
            // weight of 5. Positions are searched anew for each row because a replacement may
            // change the text's length.
            const std::string key = "\n" + std::to_string(row) + "&";
            const size_t at = t.find(key);  // The global table comes first.
            const size_t end = t.find('&', at + key.size());
            t.replace(at + key.size(), end - at - key.size(), std::to_string(weights[row - 9]));
        }
        // Registered before Update, which then reads the tables with the new weights. Each call
        // sets all three values, so weights from an earlier case do not linger.
        eng::Resources::RegisterText("Configs/base", t);
        Configs::Update();
    }
    // A machine of three bare reels and four symbols.
    TigerMachine* Machine() {
        // The reels hang under the root before TigerMachine is added. Nothing here fills its
        // controllers, yet Spin reads them after Init, so the machine collects them itself.
        eng::GameObject* root = eng::GameObject::Create("machine");
        for (int i = 0; i < 3; ++i) {
            eng::GameObject* reel = eng::GameObject::Create("reel" + std::to_string(i));
            reel->GetTransform()->SetParent(root->GetTransform());
            reel->AddComponent<LuckyWheelController>();
        }
        auto* m = root->AddComponent<TigerMachine>();
        // The order matters: packet is fourth, and the test for all different expects just the
        // first three to turn up.
        m->itemNames = {"seven", "coin", "star", "packet"};
        return m;
    }
    struct Draw {
        std::vector<std::string> names;
        int reports = 0;
        // Starts at a real multiplier, so scale means something only when reports is not 0.
        GoldScale scale = GoldScale::x2;
    };
    // Builds a new machine for each draw, so no reel keeps a symbol from the draw before.
    Draw Spin() {
        TigerMachine* m = Machine();
        Draw d;
        // The callback writes to the local d and is expected during Init itself; the names are
        // read directly afterwards.
        m->Init([&d](GoldScale s) { ++d.reports, d.scale = s; }, {});
        for (const auto& ref : m->controllers) {
            d.names.push_back(ref->luckyName);
        }
        return d;
    }

    std::unique_ptr<eng::Headless> app_ = std::make_unique<eng::Headless>();
    eng::LogCapture log_;
};

// For three reels the result is 1 for three of a kind, 2 for a pair and 3 for all different.
size_t Distinct(const std::vector<std::string>& names) {
    return std::set<std::string>(names.begin(), names.end()).size();
}

// The weights go to rows 9, 10 and 11: three of a kind, pair, all different. The first two cases
// weigh other outcomes higher and still expect x10, which shows that the stage overrides the
// table: stage 7 has weight for all different alone and still draws three of a kind.
struct OutcomeCase {
    const char* name;
    int stage;
    int w9, w10, w11;
    GoldScale scale;
    size_t distinct;
};
// clang-format off
const OutcomeCase kOutcomes[] = {
    {"Stage3IsAlwaysThreeOfAKind",          3, 10, 30, 60, GoldScale::x10, 1},
    {"AfterAGoldStageThreeOfAKind",         7, 0, 0, 5,    GoldScale::x10, 1},  // Stage 6 is a gold stage.
    {"OnlyThreeOfAKindWeighedPaysX10",      5, 5, 0, 0,    GoldScale::x10, 1},
    {"OnlyAPairWeighedPaysX5",              5, 0, 5, 0,    GoldScale::x5,  2},
    {"OnlyAllDifferentWeighedPaysX2",       5, 0, 0, 5,    GoldScale::x2,  3},
};
// clang-format on

TEST_F(SlotMachine, TheOutcomeFollowsTheWeightsAndTheStage) {
    for (const OutcomeCase& c : kOutcomes) {
        ASSERT_NO_FATAL_FAILURE(Weights(c.w9, c.w10, c.w11));
        PlayerData::serverData()->stage = c.stage;
        std::set<std::string> seen;
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            // Seeded before each spin, so a failing draw can be repeated from the seed in the
            // message.
            eng::Random::Seed(seed);
            Draw d = Spin();
            EXPECT_EQ(d.reports, 1) << c.name;
            EXPECT_EQ(d.scale, c.scale) << c.name << " seed " << seed;
            EXPECT_EQ(Distinct(d.names), c.distinct) << c.name << " seed " << seed;
            for (const std::string& n : d.names) {
                EXPECT_FALSE(n.empty()) << c.name;
                seen.insert(n);
            }
            // seen gathers the symbols of the seeds so far, so packet must be absent from every
            // draw and not just from the latest.
            if (c.distinct == 3) {
                EXPECT_EQ(seen.count("packet"), 0u) << "all different takes the first three symbols";
            }
        }
        // Three is the highest bound that fits all cases, because all different can show only
        // three of the four symbols.
        EXPECT_GE(seen.size(), 3u) << c.name << ": the symbols vary from draw to draw";
    }
}

// With a total weight of 0 nothing can be drawn: no report is made, the reels' names stay empty
// and an error is logged. The scale is not checked, as it would still hold its starting value.
TEST_F(SlotMachine, AWeightTableThatDrawsNoOutcomeReportsNoMultiplier) {
    ASSERT_NO_FATAL_FAILURE(Weights(0, 0, 0));
    Draw d = Spin();
    EXPECT_EQ(d.reports, 0);
    for (const std::string& n : d.names) {
        EXPECT_TRUE(n.empty());
    }
    bool logged = false;
    for (const std::string& line : log_.Lines()) {
        logged = logged || line.find("老虎机随机权重错误") != std::string::npos;
    }
    EXPECT_TRUE(logged);
}

TEST_F(SlotMachine, TheFinishCallRunsFiveSecondsAfterInitEvenIfNoReelEverStops) {
    TigerMachine* m = Machine();  // Bare reels: no strips, so none of them ever stops.
    int finished = 0;
    m->Init({}, [&finished] { ++finished; });
    // The two steps bracket the 5 seconds: nothing at 4.8, one call by 5.2. The further 5 seconds
    // show that the call does not repeat.
    app_->StepSeconds(4.8f);
    EXPECT_EQ(finished, 0);
    app_->StepSeconds(0.4f);
    EXPECT_EQ(finished, 1);
    app_->StepSeconds(5);
    EXPECT_EQ(finished, 1);
}

// ---- The reels of the multiplier window ---------------------------------------------------------

// The symbol in a reel's middle: the item of any strip that sits at y 0 of the band.
std::string Middle(LuckyWheelController* reel) {
    for (const auto& s : reel->scrollers) {
        for (const auto& item : s->items) {
            // An item's place in the band is its strip's offset plus its own position: a strip at
            // -200 puts its item at 200 in the middle. The margin of 1 absorbs rounding. With no
            // item there the result is empty, which cannot match a drawn symbol.
            if (std::fabs(s->Y() + item->anchoredPosition.y) < 1) {
                return item->GetGameObject()->Name();
            }
        }
    }
    return "";
}

// The draw is left to chance here, since each reel is compared with its own luckyName and any
// outcome will do.
TEST_F(SlotMachine, TheReelsRunAsABandSlowDownAndStopOnceOnTheirSymbols) {
    auto* w = UIManager::instance()->Show<SettleRewardUI>(eUIType::SettleRewardUI);
    ASSERT_NE(w, nullptr) << ::testing::PrintToString(log_.Lines());
    app_->StepFrames(2);
    TigerMachine* machine = w->tigerMachine.Get();
    ASSERT_NE(machine, nullptr);
    ASSERT_EQ(machine->controllers.size(), 3u);
    int finishes = 0;
    for (const auto& ref : machine->controllers) {
        LuckyWheelController* reel = ref.Get();
        ASSERT_EQ(reel->scrollers.size(), 2u);
        // Kept by value, because the field is overwritten next. The wrapper counts the stop and
        // then calls the original, so the machine's own handling still runs.
        auto finish = reel->finishAction;
        reel->finishAction = [&finishes, finish](LuckyWheelController* r) {
            ++finishes;
            finish(r);
        };
    }
    const float h = machine->controllers[0]->scrollers[0]->height;
    ASSERT_GT(h, 0);
    float startSpeed = machine->controllers[0]->speed;
    EXPECT_EQ(startSpeed, 500);
    float lowest = startSpeed;
    // Runs for 7 seconds of frames without leaving early, so a reel that stopped twice would be
    // counted twice.
    for (int frame = 0; frame < 60 * 7; ++frame) {
        app_->StepFrames(1);
        for (const auto& ref : machine->controllers) {
            LuckyWheelController* reel = ref.Get();
            const float a = reel->scrollers[0]->Y(), b = reel->scrollers[1]->Y();
            // The offsets must differ by exactly one strip height in each frame, also when a strip
            // moves to the other end of the band. The absolute value allows either strip to be the
            // upper one.
            ASSERT_NEAR(std::fabs(a - b), h, 0.01) << "frame " << frame << ": the strips touch";
            ASSERT_TRUE(reel->scrollers[0]->isInSight() || reel->scrollers[1]->isInSight())
                << "frame " << frame;
            lowest = std::min(lowest, reel->speed);
        }
    }
    // The minimum also covers the frames after the stop, so speed does not fall to 0 there;
    // wheelFinished is what tells that a reel has stopped.
    EXPECT_EQ(lowest, 400) << "slowed from 500 to 400";
    EXPECT_EQ(finishes, 3) << "each reel once";
    for (const auto& ref : machine->controllers) {
        EXPECT_TRUE(ref->wheelFinished);
        // Checked after the run, when the strips are at rest: the symbol in the middle must be the
        // one chosen at the start.
        EXPECT_EQ(Middle(ref.Get()), ref->luckyName) << ref->GetGameObject()->Name();
    }
    EXPECT_TRUE(w->Revealed()) << "the reels' stop brings the reward";
}

}  // namespace
}  // namespace game
