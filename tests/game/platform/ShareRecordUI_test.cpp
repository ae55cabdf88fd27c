// The share window as a player meets it where the platform can share: it opens only with an
// adapter that supports sharing, offers the stage's gold up to 1000, and a tap on "share" pays
// once when the platform reports success (coins fly to the window's counter, the window closes);
// a failed or cancelled share pays nothing and leaves the window open.
#include "game/platform/ShareRecordUI.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/resources/ComponentRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/shell/CoinCounter.h"
#include "game/shell/UIManager.h"
#include "tests/game/platform/PlatformFixture.h"

namespace game {
namespace {

// An adapter that can share. Each share waits for the test to answer it, as a platform's share
// sheet waits for the player.
class SharingAdapter final : public SDKCoreBase {
public:
    std::string PlatformName() const override { return "test"; }
    bool SupportShare() const override { return true; }
    void ShareRecord(std::function<void()> success, std::function<void(const std::string&)> failed,
                     std::function<void()> cancelled) override {
        ++requests;
        success_ = std::move(success);
        failed_ = std::move(failed);
        cancelled_ = std::move(cancelled);
    }
    void Succeed() const { success_(); }
    void Fail(const std::string& why) const { failed_(why); }
    void Cancel() const { cancelled_(); }
    int requests = 0;

private:
    std::function<void()> success_;
    std::function<void(const std::string&)> failed_;
    std::function<void()> cancelled_;
};

// Stage rows with their gold: 3 -> 333, 8 -> 1000, 9 -> 2500 (more than the window pays).
std::string TablesWithGold() {
    return "########\nglobal\nid-variable\n1&5\n2&20\n"
           "########\nstage\nid-theme-gold\n1&1&100\n3&1&333\n8&1&1000\n9&1&2500\n";
}

class ShareWindow : public testing_support::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Serve(TablesWithGold());
        eng::RegisterEngineComponents();
        auto adapter = std::make_unique<SharingAdapter>();
        adapter_ = adapter.get();
        SDKManager::ResetProcessState(std::move(adapter));
    }

    ShareRecordUI* Open(int stage) {
        testing_support::GiveServerRecord(stage);
        UIManager::ShowShareRecordUI();
        app_.StepSeconds(0.5f);  // The pop-in.
        return dynamic_cast<ShareRecordUI*>(
            UIManager::instance()->GetShowInstance(eUIType::DouYinShareRecordScreen));
    }
    void TapShare(ShareRecordUI* w) {
        app_.Tap(w->share->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    }
    static std::string GoldText(ShareRecordUI* w) { return w->gold->text; }
    // Coins in flight under the message layer.
    static int FlyingCoins() {
        int n = 0;
        eng::Transform* layer = UIManager::instance()->messageRoot.Get();
        for (int i = 0; i < layer->ChildCount(); ++i) {
            n += layer->GetChild(i)->GetGameObject()->Name() == "gold" ? 1 : 0;
        }
        return n;
    }

    SharingAdapter* adapter_ = nullptr;
};

TEST_F(ShareWindow, OpensOnlyWhereThePlatformCanShare) {
    SDKManager::ResetProcessState();  // The shipped vor adapter: no sharing.
    testing_support::GiveServerRecord(3);
    UIManager::ShowShareRecordUI();
    app_.StepFrames(1);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::DouYinShareRecordScreen), nullptr);

    auto adapter = std::make_unique<SharingAdapter>();
    SDKManager::ResetProcessState(std::move(adapter));
    ShareRecordUI* w = Open(3);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->close && w->share && w->gold);
    EXPECT_TRUE(w->coinTrans) << "the window shows the coin balance";
    EXPECT_THAT(calls_, ::testing::Not(::testing::Contains(::testing::HasSubstr("not built"))));
    EXPECT_THAT(calls_, ::testing::Not(::testing::Contains(::testing::HasSubstr("DouYinShareRecordScreen"))));
}

TEST_F(ShareWindow, OffersTheStagesGoldUpToAThousand) {
    struct Case {
        int stage;
        int gold;
    };
    for (Case c : {Case{3, 333}, Case{8, 1000}, Case{9, 1000}, Case{5, 0}}) {
        ShareRecordUI* w = Open(c.stage);
        ASSERT_NE(w, nullptr) << c.stage;
        EXPECT_EQ(w->_gold, c.gold) << "stage " << c.stage;
        EXPECT_EQ(GoldText(w), "+" + std::to_string(c.gold)) << "stage " << c.stage;
        w->DestroySelf();
    }
}

TEST_F(ShareWindow, ASuccessfulSharePaysOnceFliesTheCoinsAndCloses) {
    PlayerData::SetCoin(50);
    ShareRecordUI* w = Open(9);
    ASSERT_NE(w, nullptr);
    TapShare(w);
    ASSERT_EQ(adapter_->requests, 1);
    adapter_->Succeed();
    adapter_->Succeed();  // A platform that reports twice.
    TapShare(w);          // A tap while the window closes.
    EXPECT_EQ(PlayerData::Coin(), 1050);
    EXPECT_EQ(adapter_->requests, 1);
    EXPECT_EQ(log_.Count("分享成功"), 2) << "each report is logged; only the first pays";
    app_.StepSeconds(0.3f);
    EXPECT_GT(FlyingCoins(), 0) << "the coins fly to the counter";
    app_.StepSeconds(1.0f);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::DouYinShareRecordScreen), nullptr);
}

TEST_F(ShareWindow, AFailedOrCancelledSharePaysNothingAndStaysOpen) {
    PlayerData::SetCoin(50);
    ShareRecordUI* w = Open(3);
    ASSERT_NE(w, nullptr);
    TapShare(w);
    adapter_->Fail("网络错误");
    TapShare(w);
    adapter_->Cancel();
    app_.StepSeconds(0.5f);
    EXPECT_EQ(PlayerData::Coin(), 50);
    EXPECT_TRUE(log_.Contains("分享失败网络错误"));
    EXPECT_TRUE(log_.Contains("取消分享"));
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::DouYinShareRecordScreen), w);
    EXPECT_FALSE(w->Paid());

    TapShare(w);  // Another try that works.
    adapter_->Succeed();
    EXPECT_EQ(PlayerData::Coin(), 383);
    EXPECT_EQ(adapter_->requests, 3);
}

TEST_F(ShareWindow, TheCloseButtonClosesWithoutAskingThePlatformOrPaying) {
    PlayerData::SetCoin(50);
    ShareRecordUI* w = Open(3);
    ASSERT_NE(w, nullptr);
    app_.Tap(w->close->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    TapShare(w);  // A second finger on "share" while the window closes.
    app_.StepSeconds(1.0f);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::DouYinShareRecordScreen), nullptr);
    EXPECT_EQ(adapter_->requests, 0);
    EXPECT_EQ(PlayerData::Coin(), 50);
}

}  // namespace
}  // namespace game
