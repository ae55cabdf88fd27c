// The cash economy's display pieces on their own: money text without float noise, the rolling
// label, and the gain window's label and callback.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/cash/CashComponents.h"
#include "game/cash/FlowMoneyHelper.h"
#include "game/cash/GainMoneyUI.h"
#include "game/cash/Money.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

struct MoneyCase {
    float yuan;
    const char* text;
};
// clang-format off
const MoneyCase kMoneyCases[] = {
    {1.5f - 1.2f, "0.30"},    // 0.29999995 as floats subtract.
    {0.35f, "0.35"},
    {0.0f, "0.00"},
    {0.3f - 0.3f, "0.00"},
    {10.1f - 0.1f, "10.00"},
    {-0.3f, "-0.30"},
    {-0.0f, "0.00"},
    {123.456f, "123.46"},
};
// clang-format on

TEST(MoneyText, ShowsTwoDecimalsWithoutFloatNoise) {
    for (const MoneyCase& c : kMoneyCases) {
        EXPECT_EQ(MoneyText(c.yuan), c.text) << c.yuan;
    }
    EXPECT_FLOAT_EQ(MoneyValue(1.5f - 1.2f), 0.3f);
}

TEST(FlowMoneyHelper, ARolledAmountNeverStartsWithZeroAndHasTwoDecimals) {
    // The pattern must match the whole string: a first digit of 1 to 9, one more digit, a dot and
    // two decimals, so the accepted amounts run from 10.00元 to 99.99元.
    const std::regex shape("[1-9][0-9]\\.[0-9][0-9]元");
    // Many draws, because a single roll could miss a leading zero that turns up only now and then.
    for (int i = 0; i < 500; ++i) {
        const std::string t = FlowMoneyHelper::RollText();
        ASSERT_TRUE(std::regex_match(t, shape)) << t;
    }
}

class CashWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::RegisterEngineComponents();
        RegisterCashWindows();
    }
    void TearDown() override {
        // The app goes first, while the events, settings and prefs it may still use during
        // destruction are in place.
        app_.reset();
        EventCenter::ClearAll();
        eng::Settings::Reset();
        eng::PlayerPrefs::Close();
    }
    // Built with the fixture object, so it already exists when SetUp runs, and each test gets a
    // new one.
    std::unique_ptr<eng::Headless> app_ = std::make_unique<eng::Headless>();
};

TEST_F(CashWindow, TheRollingLabelChangesEveryThreeFramesUntilTheAmountIsSet) {
    eng::GameObject* obj = eng::GameObject::Create("money");
    auto* text = obj->AddComponent<eng::Text>();
    auto* flow = obj->AddComponent<FlowMoneyHelper>();
    flow->StartRolling();
    // One frame lets the rolling write its first text, which is then kept for the comparison.
    app_->StepFrames(1);
    const std::string first = text->text;
    EXPECT_TRUE(flow->IsRolling());
    app_->StepFrames(30);
    EXPECT_NE(text->text, first) << "ten rolls in 30 frames";
    flow->SetContent("0.35");
    // Ten frames span three roll intervals, so a roll still running would have overwritten the
    // fixed amount.
    app_->StepFrames(10);
    EXPECT_EQ(text->text, "0.35Y");
    EXPECT_FALSE(flow->IsRolling());
}

TEST_F(CashWindow, TheGainWindowShowsTheAmountAndItsCallbackRunsOnceAsItCloses) {
    UIManager::ShowGainMoneyUI(0.35f);
    auto* w = dynamic_cast<GainMoneyUI*>(UIManager::instance()->GetShowInstance(eUIType::GainMoneyUI));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->money.Get()->text, "0.35Y");
    EXPECT_TRUE(w->changgui.Get()->ActiveSelf());
    int ran = 0;
    // The callback holds a reference to ran, so ran has to outlive the window's closing, which the
    // steps below complete.
    UIManager::ShowGainMoneyUI(0.0f, [&ran] { ++ran; });  // A second gain while open: the same window.
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::GainMoneyUI), w);
    EXPECT_EQ(w->money.Get()->text, "0.00Y");
    // Time passing with the window open must not run the callback; only closing does.
    app_->StepSeconds(0.5f);
    EXPECT_EQ(ran, 0);
    // Both clicks land with no frame between them, so the second meets a window that is already
    // closing.
    w->CloseButton.Get()->Click();
    w->CloseButton.Get()->Click();
    app_->StepSeconds(1.0f);
    EXPECT_EQ(ran, 1) << "a second tap while it closes runs nothing more";
    // Looked up afresh instead of through w, which may no longer point to a live window.
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::GainMoneyUI), nullptr);
}

}  // namespace
}  // namespace game
