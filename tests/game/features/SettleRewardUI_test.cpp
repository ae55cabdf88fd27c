// The gold multiplier window over a real level: the slot machine's multiplier is stored at once,
// the reward shows when the reels stop (the matching badges, the level's gold, a 1024 x 1024 coin
// view with 75 / 150 / 300 coins counting up to gold x multiplier); a watched battleEnd video adds
// gold x (multiplier - 1) to the level and leads on to the summary, as does the plain return.
#include "game/features/SettleRewardUI.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Settings.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/resources/Resources.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/battle/BirthGold.h"
#include "game/features/TigerMachine.h"
#include "tests/game/battle/support/BattleFixture.h"

namespace game {
namespace {

// Drives the gold multiplier window over an opened level and checks what it stores, shows and
// pays. Play must come first: it opens the level, swaps in a recording video SDK, can force the
// draw through the config text, and sets the level's gold to 100, on which the expected sums rest.
// OpenWindow then shows the window, and the tests step frames until Revealed before they read the
// reward or click a button. A parameterised suite covers one draw per multiplier; two further
// tests cover the ways out.
class VideoSdk final : public SDKCoreBase {
public:
    std::vector<std::string> videos;
    std::string PlatformName() const override { return "test"; }
    void WatchVideo(const std::string& type, BoolCallback close, VideoErrorCallback /*error*/,
                    bool /*rewardVideo*/) override {
        // The type is recorded before the callback runs, and the callback runs inside this call
        // with true, so a click in a test has its video watched to the end without waiting for
        // frames.
        videos.push_back(type);
        if (close) {
            close(true);
        }
    }
};

class GoldMultiplier : public battle_test::BattleFixture {
protected:
    void TearDown() override {
        // The registered text outlives the fixture object, so a forced draw would reach later
        // tests if it were not dropped here.
        eng::Resources::UnregisterText("Configs/base");
        BattleFixture::TearDown();
    }
    // A level of `stage` in play, with the slot machine's three weights as given (none: shipped).
    void Play(int stage, std::vector<int> weights = {}) {
        eng::Settings::Set("serverBaseUrl", "test://brightlake/");  // Requests fail at once.
        ASSERT_NO_FATAL_FAILURE(Open(stage));
        auto sdk = std::make_unique<VideoSdk>();
        // The raw pointer is taken before the move; afterwards the manager holds the object and
        // sdk_ only reads from it.
        sdk_ = sdk.get();
        SDKManager::ResetProcessState(std::move(sdk));
        if (!weights.empty()) {
            std::string t = *eng::Resources::LoadText("Configs/base");
            for (int row = 9; row <= 11; ++row) {
                // The leading newline ties the key to the start of a row, so the 9& inside 19&
                // does not match. Weights {0, 5, 0} put 0, 5 and 0 into rows 9, 10 and 11, which
                // leaves the pair as the only possible draw. A non-empty list needs three entries,
                // one for each row.
                const std::string key = "\n" + std::to_string(row) + "&";
                const size_t at = t.find(key);
                const size_t end = t.find('&', at + key.size());
                t.replace(at + key.size(), end - at - key.size(), std::to_string(weights[row - 9]));
            }
            eng::Resources::RegisterText("Configs/base", t);
            // Runs after the text is registered, so that the tables are read again with the new
            // weights.
            Configs::Update();
        }
        B().earned.gold = 100;
        GlobalData::InBattle = false;
    }
    SettleRewardUI* OpenWindow() {
        auto* w = UIManager::instance()->Show<SettleRewardUI>(eUIType::SettleRewardUI);
        // One frame only, so the reels are still turning when the caller gets the window.
        app_.StepFrames(1);
        return w;
    }
    // Until the reward is shown and its coins have all fallen in.
    void RunTheRain(SettleRewardUI* w) {
        // The limit of 420 frames is 7 seconds at 60 frames a second, which leaves slack over the
        // 5 seconds named in the message.
        ASSERT_TRUE(app_.StepUntil([w] { return w->Revealed(); }, 60 * 7)) << "the reels stop within 5 s";
        app_.StepSeconds(1.1f);
        BirthGold* rain = Rain(w);
        ASSERT_NE(rain, nullptr);
        // The rain's target number; rigis grows until it holds that many, which marks the last
        // coin.
        const int count = rain->count;
        ASSERT_TRUE(
            app_.StepUntil([rain, count] { return static_cast<int>(rain->rigis.size()) == count; }, 60 * 6));
        app_.StepSeconds(0.2f);
    }
    static BirthGold* Rain(SettleRewardUI* w) {
        return w->GetGameObject()->GetComponentInChildren<BirthGold>(true);
    }
    // Names come in the order of multiplys, so the expected lists in the cases must follow that
    // order too.
    static std::vector<std::string> ShownBadges(SettleRewardUI* w) {
        std::vector<std::string> shown;
        for (const auto& b : w->multiplys) {
            if (b->ActiveSelf()) {
                shown.push_back(b->Name());
            }
        }
        return shown;
    }

    VideoSdk* sdk_ = nullptr;
};

// One draw and what the window must show for it. Empty weights keep the shipped table, which is
// enough for stage 3 because that stage draws x10 whatever the weights are.
struct RainCase {
    const char* name;
    int stage;
    std::vector<int> weights;
    GoldScale scale;
    int coins;
    std::vector<std::string> badges;
};

class Rains : public GoldMultiplier, public ::testing::WithParamInterface<RainCase> {};

// Reads the window twice: after one frame the multiplier is already stored while nextUI is still
// hidden, and after the rain the badges, the coins and the final sum are in place.
TEST_P(Rains, TheMultipliersBadgesAndCoinRainShowOnceTheReelsStop) {
    const RainCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Play(c.stage, c.weights));
    SettleRewardUI* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PlayerData::goldScale, c.scale) << "chosen at once";
    EXPECT_TRUE(GlobalData::isPaused);
    EXPECT_EQ(w->goldAddText->text, "+100");
    EXPECT_EQ(w->starAddText->text, "+" + std::to_string(B().StarNum()));
    EXPECT_FALSE(w->nextUI->ActiveSelf()) << "not before the reels stop";
    ASSERT_NO_FATAL_FAILURE(RunTheRain(w));
    EXPECT_TRUE(w->nextUI->ActiveSelf());
    EXPECT_EQ(ShownBadges(w), c.badges);
    ASSERT_NE(w->rt, nullptr);
    EXPECT_EQ(w->rt->width, 1024);
    EXPECT_EQ(w->rt->height, 1024);
    EXPECT_EQ(w->rt->depthBits, 24);
    // The camera's target and the picture's texture must both be rt itself, or the coins would be
    // drawn into one texture and another one shown.
    EXPECT_EQ(w->camera->targetTexture, w->rt);
    EXPECT_EQ(w->dstRt->texture, w->rt);
    EXPECT_TRUE(w->goldBg->ActiveSelf());
    EXPECT_EQ(static_cast<int>(Rain(w)->rigis.size()), c.coins);
    // The enum's numeric value is the factor, so x5 gives 100 x 5 and the text +500.
    EXPECT_EQ(w->goldAddText2->text, "+" + std::to_string(100 * static_cast<int>(c.scale)));
}

INSTANTIATE_TEST_SUITE_P(
    Multipliers, Rains,
    ::testing::Values(RainCase{"Stage3PaysX10", 3, {}, GoldScale::x10, 300, {"multiply2", "multiply5"}},
                      RainCase{"APairPaysX5", 5, {0, 5, 0}, GoldScale::x5, 150, {"multiply1", "multiply4"}},
                      RainCase{
                          "AllDifferentPaysX2", 5, {0, 0, 5}, GoldScale::x2, 75, {"multiply0", "multiply3"}}),
    [](const ::testing::TestParamInfo<RainCase>& info) { return std::string(info.param.name); });

TEST_F(GoldMultiplier, AWatchedVideoAddsTheMultipliedGoldAndOpensTheSummary) {
    ASSERT_NO_FATAL_FAILURE(Play(3));
    SettleRewardUI* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(app_.StepUntil([w] { return w->Revealed(); }, 60 * 7));
    app_.StepSeconds(0.5f);
    // Read before the click, so that only the increase is checked and the level may already hold
    // extra gold.
    const int extra = B().earned.extrGold;
    w->getButton->Click();
    app_.StepFrames(2);
    EXPECT_THAT(sdk_->videos, ::testing::ElementsAre("battleEnd"));
    EXPECT_TRUE(B().WatchSettleVideo);
    // Only the surplus goes into extrGold, because the level's own 100 is already in earned.gold:
    // x10 adds 900, for 1000 in all.
    EXPECT_EQ(B().earned.extrGold, extra + 100 * 9);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::SettleRewardUI), nullptr);
    EXPECT_NE(UIManager::instance()->GetShowInstance(eUIType::SettleNormalUI), nullptr);
}

// With x2 forced, a surplus paid by mistake would show as 100 more in extrGold, so the unchanged
// value proves that nothing was added.
TEST_F(GoldMultiplier, ReturnGoesToTheSummaryWithTheLevelsOwnGold) {
    ASSERT_NO_FATAL_FAILURE(Play(5, {0, 0, 5}));
    SettleRewardUI* w = OpenWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(app_.StepUntil([w] { return w->Revealed(); }, 60 * 7));
    const int extra = B().earned.extrGold;
    w->returnButton->Click();
    app_.StepFrames(2);
    EXPECT_TRUE(sdk_->videos.empty());
    EXPECT_FALSE(B().WatchSettleVideo);
    EXPECT_EQ(B().earned.extrGold, extra);
    EXPECT_NE(UIManager::instance()->GetShowInstance(eUIType::SettleNormalUI), nullptr);
    EXPECT_EQ(PlayerData::goldScale, GoldScale::x2) << "the multiplier stays for the summary";
}

}  // namespace
}  // namespace game
