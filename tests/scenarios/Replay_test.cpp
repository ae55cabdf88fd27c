// Replays: a level played by taps, its replay written by the game to the data folder, read back,
// and played into a fresh level, ends in the same state at the same frame.
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "engine/app/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/battle/BattleReplay.h"
#include "game/battle/EndlessBattle.h"
#include "game/battlefront/SettleFailUI.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/UIManager.h"
#include "tests/scenarios/support/ToyFinger.h"
#include "tools/sim/Bot.h"
#include "tools/sim/SimBattle.h"

namespace game::sim {
namespace {

constexpr int kStage = 3;
constexpr uint32_t kSeed = 4242;
constexpr int kAfterResultFrames = 120;

// Plays the open level to its end the way a player taps: a toy of a group already in the slots
// when one is in reach, else any reachable toy.
void PlayByTaps(SimBattle& level) {
    for (int guard = 0; guard < 2000 && level.InBattle(); ++guard) {
        BattleBase& b = *level.Battle();
        eng::GameObject* toy = test::Reachable(b, test::OpenGroups(b));
        if (toy == nullptr) {
            level.App().StepFrames(10);
            continue;
        }
        level.App().Tap(test::ScreenOf(toy));
        level.App().StepFrames(12);
    }
}

// The end state is compared at one frame after the result, however the run stepped past it.
void StepToFrame(SimBattle& level, int frame) {
    while (BattleReplay::BattleFrame() < frame) {
        level.App().StepFrames(1);
    }
}

class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("brightlake-replay-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        eng::Settings::Set("dataDir", dir_.string());
        eng::Settings::Set("writeReplay", "true");
    }
    void TearDown() override {
        eng::Settings::Reset();
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(ReplayTest, ARecordedLevelReplaysToTheSameEndStateAtTheSameFrame) {
    std::string recordedHash;
    Replay recorded;
    {
        auto level = SimBattle::Open(kStage, kSeed);
        ASSERT_TRUE(level) << level.error().message;
        PlayByTaps(**level);
        ASSERT_FALSE((*level)->InBattle()) << "the recorded level came to its result";
        StepToFrame(**level, BattleReplay::Last().resultFrame + kAfterResultFrames);
        recordedHash = FinalStateHash();
        recorded = BattleReplay::Last();
    }
    ASSERT_TRUE(recorded.win) << "a level played to the end, so the replay covers a whole level";
    EXPECT_EQ(recorded.seed, kSeed);
    EXPECT_EQ(recorded.stage, kStage);
    EXPECT_GT(recorded.events.size(), 20u);

    // The game wrote the replay to its data folder; the file reads back to the same replay.
    std::ifstream in(dir_ / "last-battle.replay", std::ios::binary);
    ASSERT_TRUE(in) << "the game writes the last battle's replay when the setting is on";
    std::stringstream text;
    text << in.rdbuf();
    eng::Result<Replay> parsed = ParseReplay(text.str());
    ASSERT_TRUE(parsed) << parsed.error().message;
    EXPECT_EQ(*parsed, recorded);

    auto level = SimBattle::Open(parsed->stage, parsed->seed);
    ASSERT_TRUE(level) << level.error().message;
    const ReplayRun run = PlayReplay(**level, *parsed);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.resultFrame, recorded.resultFrame);
    EXPECT_TRUE(run.win);
    StepToFrame(**level, run.resultFrame + kAfterResultFrames);
    EXPECT_EQ(FinalStateHash(), recordedHash);
}

// The headless driver seeds the source alike for every level, so only the battle's own seed can
// make these deals differ.
TEST_F(ReplayTest, TheBattleSeedAloneDecidesTheDeal) {
    auto dealOf = [](uint32_t seed) {
        auto level = SimBattle::Open(kStage, seed);
        EXPECT_TRUE(level) << level.error().message;
        return level ? FinalStateHash() : std::string{};
    };
    const std::string first = dealOf(kSeed);
    EXPECT_EQ(dealOf(kSeed), first);
    EXPECT_NE(dealOf(kSeed + 1), first);
}

TEST_F(ReplayTest, AReplayOfOtherTablesOrAnotherSeedIsRefusedNotPlayed) {
    auto level = SimBattle::Open(kStage, kSeed);
    ASSERT_TRUE(level) << level.error().message;
    Replay other = BattleReplay::Last();
    other.tables = "0000000000000000";
    EXPECT_NE(PlayReplay(**level, other).error, "");
    other = BattleReplay::Last();
    other.seed = kSeed + 1;
    EXPECT_NE(PlayReplay(**level, other).error, "");
    EXPECT_TRUE((*level)->InBattle()) << "nothing was played";
}

// A deliberately broken build: it counts the level's second merge twice, so the merges it shows
// no longer match the groups that left the slots. Installed on the frame loop of one level.
class MergeCountedTwice {
public:
    explicit MergeCountedTwice(SimBattle& level) : level_(level) {
        hook_ = level.App().Loop().AddHook(eng::FramePhase::EndOfFrame, [this] {
            BattleBase* b = level_.Battle();
            if (b != nullptr && !done_ && b->combo.composeCount == 2) {
                b->combo.composeCount += 1;
                done_ = true;
            }
        });
    }
    ~MergeCountedTwice() { level_.App().Loop().RemoveHook(hook_); }

private:
    SimBattle& level_;
    uint64_t hook_ = 0;
    bool done_ = false;
};

// The failure a tester would see: the merge counter says more than the slots merged.
std::string MergeCountFault(const BattleBase& b) {
    const int groups = b.pile.ledger.merged / PlayerData::composeNum;
    return b.combo.composeCount == groups
               ? ""
               : fmt::format("{} merges shown, {} groups merged", b.combo.composeCount, groups);
}

TEST_F(ReplayTest, AReplayFromABrokenBuildReproducesItsFailureThereAndNotOnASoundOne) {
    struct Outcome {
        int resultFrame = -1;
        std::string fault, hash;
    };
    const auto finish = [](SimBattle& level, int resultFrame) {
        StepToFrame(level, resultFrame + kAfterResultFrames);
        return Outcome{resultFrame, MergeCountFault(*level.Battle()), FinalStateHash()};
    };

    // Played on the broken build, as a tester would: the failure shows, the game writes the file.
    Outcome played;
    {
        auto level = SimBattle::Open(kStage, kSeed);
        ASSERT_TRUE(level) << level.error().message;
        MergeCountedTwice broken(**level);
        (void)Bot({.strength = BotStrength::Greedy}).Play(**level);
        ASSERT_FALSE(BattleReplay::Recording());
        played = finish(**level, BattleReplay::Last().resultFrame);
    }
    ASSERT_NE(played.fault, "") << "the broken build shows its failure";
    std::ifstream in(dir_ / "last-battle.replay", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    eng::Result<Replay> report = ParseReplay(text.str());
    ASSERT_TRUE(report) << report.error().message;

    const auto replayOn = [&](bool brokenBuild) {
        auto level = SimBattle::Open(report->stage, report->seed);
        EXPECT_TRUE(level) << level.error().message;
        if (!level) {
            return Outcome{};
        }
        std::optional<MergeCountedTwice> broken;
        if (brokenBuild) {
            broken.emplace(**level);
        }
        const ReplayRun run = PlayReplay(**level, *report);
        EXPECT_EQ(run.error, "");
        return finish(**level, run.resultFrame);
    };
    const Outcome again = replayOn(true);
    EXPECT_EQ(again.fault, played.fault) << "the replay reproduces the failure";
    EXPECT_EQ(again.resultFrame, played.resultFrame);
    EXPECT_EQ(again.hash, played.hash);

    const Outcome sound = replayOn(false);
    EXPECT_EQ(sound.fault, "") << "the same taps on a sound build";
    EXPECT_EQ(sound.resultFrame, played.resultFrame) << "the fault changes the count, not the play";
}

int WaveOf() {
    const auto* run = dynamic_cast<const EndlessBattle*>(GlobalData::battleInfo.get());
    return run != nullptr ? run->wave : 0;
}

// Each wave reseeds from the run's seed and its number, so a run of several waves, however long
// the play between them, replays to the same wave, frame and end state.
TEST_F(ReplayTest, AnEndlessRunOfSeveralWavesReplaysExactly) {
    constexpr uint32_t kRunSeed = 77;
    std::string recordedHash;
    Replay recorded;
    int recordedWave = 0;
    {
        auto level = SimBattle::OpenEndless(kRunSeed);
        ASSERT_TRUE(level) << level.error().message;
        // Play well into the third wave, then at random until the run is lost.
        Bot good({.strength = BotStrength::Greedy});
        for (int i = 0; i < 3000 && (*level)->InBattle() && WaveOf() < 3; ++i) {
            good.Step(**level);
        }
        Bot poor({.strength = BotStrength::Random, .seed = 5});
        for (int i = 0; i < 3000 && BattleReplay::Recording(); ++i) {
            poor.Step(**level);
        }
        ASSERT_FALSE(BattleReplay::Recording()) << "the run came to its end";
        recordedWave = WaveOf();
        StepToFrame(**level, BattleReplay::Last().resultFrame + kAfterResultFrames);
        recordedHash = FinalStateHash();
        recorded = BattleReplay::Last();
    }
    ASSERT_GE(recordedWave, 3);
    EXPECT_EQ(recorded.stage, 0) << "an endless run's replay";
    EXPECT_EQ(recorded.seed, kRunSeed);

    auto level = SimBattle::OpenEndless(kRunSeed);
    ASSERT_TRUE(level) << level.error().message;
    const ReplayRun run = PlayReplay(**level, recorded);
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.resultFrame, recorded.resultFrame);
    EXPECT_EQ(WaveOf(), recordedWave);
    StepToFrame(**level, run.resultFrame + kAfterResultFrames);
    EXPECT_EQ(FinalStateHash(), recordedHash);
}

// A lost battle continued from the defeat window (watching its video brings the slot toys back
// and adds time): the replay goes on past the loss, through the tap on the window's button, to
// the run's real end, and plays back to the same result frame and end state.
TEST_F(ReplayTest, ARunContinuedAfterALossReplaysToItsRealEnd) {
    struct Case {
        const char* name;
        bool endless;
        int stage;
        uint32_t seed;
    };
    const Case cases[] = {{"a level", false, 5, 31}, {"an endless run", true, 0, 77}};
    const auto open = [](const Case& c) {
        return c.endless ? SimBattle::OpenEndless(c.seed) : SimBattle::Open(c.stage, c.seed);
    };
    const auto defeatWindow = [] {
        return dynamic_cast<SettleFailUI*>(UIManager::instance()->GetShowInstance(eUIType::SettleFailUI));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int firstLoss = -1;
        std::string recordedHash;
        Replay recorded;
        {
            auto level = open(c);
            ASSERT_TRUE(level) << level.error().message;
            // Random taps fill the slots soon.
            Bot poor({.strength = BotStrength::Random, .seed = 5});
            for (int i = 0; i < 3000 && BattleReplay::Recording(); ++i) {
                poor.Step(**level);
            }
            ASSERT_FALSE(BattleReplay::Recording());
            ASSERT_FALSE(BattleReplay::Last().win);
            firstLoss = BattleReplay::Last().resultFrame;
            ASSERT_TRUE((*level)->App().StepUntil([&] { return defeatWindow() != nullptr; }, 600));
            (*level)->App().StepFrames(60);
            const eng::Button* revive = defeatWindow()->continueButton.Get();
            ASSERT_NE(revive, nullptr);
            ASSERT_TRUE(revive->GetGameObject()->ActiveInHierarchy()) << "the first loss offers a revival";
            (*level)->App().Tap(revive->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
            ASSERT_TRUE(GlobalData::InBattle) << "the revival continues the battle";
            EXPECT_TRUE(BattleReplay::Recording()) << "and its replay";
            for (int i = 0; i < 3000 && BattleReplay::Recording(); ++i) {
                poor.Step(**level);
            }
            ASSERT_FALSE(BattleReplay::Recording()) << "the continued run came to its end";
            StepToFrame(**level, BattleReplay::Last().resultFrame + kAfterResultFrames);
            recordedHash = FinalStateHash();
            recorded = BattleReplay::Last();
        }
        EXPECT_GT(recorded.resultFrame, firstLoss) << "the replay covers the run past its first loss";

        auto level = open(c);
        ASSERT_TRUE(level) << level.error().message;
        const ReplayRun run = PlayReplay(**level, recorded);
        ASSERT_EQ(run.error, "");
        EXPECT_EQ(run.resultFrame, recorded.resultFrame);
        StepToFrame(**level, run.resultFrame + kAfterResultFrames);
        EXPECT_EQ(FinalStateHash(), recordedHash);
    }
}

}  // namespace
}  // namespace game::sim
