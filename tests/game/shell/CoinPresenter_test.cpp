// The menus' gold counters: CoinPresenter shows the coins when shown and counts over 2 s to a
// new amount with a floating tip of the change; CoinTips' text, rise and end; GoldPresenter counts
// on its own label; none of them listens while hidden.
#include "game/shell/CoinPresenter.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"

namespace game {
namespace {

class GoldCounters : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:")); }
    // The order matters: the world goes first, so its components are destroyed while the event
    // lists and the store still exist. The remaining listeners are then cleared so none reaches
    // the next test.
    void TearDown() override {
        app_.reset();
        EventCenter::ClearAll();
        eng::PlayerPrefs::Close();
    }
    static eng::Text* Label(const char* name, eng::Transform* parent = nullptr) {
        eng::GameObject* obj = eng::GameObject::Create(name, parent);
        obj->AddComponent<eng::RectTransform>();
        return obj->AddComponent<eng::Text>();
    }
    // Held by pointer so that TearDown can destroy the world before the store is closed.
    std::unique_ptr<eng::Headless> app_ = std::make_unique<eng::Headless>();
};

struct TipCase {
    int amt;
    const char* text;
};
// Zero takes a plus sign as well; the minus comes from the number itself.
const TipCase kTipCases[] = {{-5, "-5"}, {0, "+0"}, {120, "+120"}};

TEST_F(GoldCounters, ATipShowsTheSignedChangeRisesTo30AndIsGoneAfterASecond) {
    for (const TipCase& c : kTipCases) {
        eng::Text* text = Label("tip");
        auto* tip = text->GetGameObject()->AddComponent<CoinTips>();
        // The tip destroys its own object, so the test watches it through an ObjRef, which turns
        // false then. The raw text and tip pointers must not be used after that.
        const eng::ObjRef<eng::GameObject> obj(text->GetGameObject());
        tip->Init(c.amt);
        EXPECT_EQ(text->text, c.text);
        // At 0.9 s the tip must still exist and be within 3 units of its full rise; 0.2 s more
        // makes 1.1 s, past its one-second life.
        app_->StepSeconds(0.9f);
        ASSERT_TRUE(obj) << c.amt;
        EXPECT_NEAR(obj->GetTransform()->LocalPosition().y, CoinTips::kRiseY, 3.0f);
        app_->StepSeconds(0.2f);
        EXPECT_FALSE(obj) << c.amt;
    }
}

TEST_F(GoldCounters, ThePresenterShowsTheCoinsCountsToANewAmountAndTipsTheChange) {
    // Set before the presenter exists, so its first frame shows 100 at once instead of counting up
    // to it.
    PlayerData::SetCoin(100);
    eng::Text* num = Label("num");
    eng::GameObject* root = eng::GameObject::Create("coins");
    root->AddComponent<eng::RectTransform>();
    num->GetTransform()->SetParent(root->GetTransform());
    auto* presenter = root->AddComponent<CoinPresenter>();
    app_->StepFrames(1);
    EXPECT_EQ(num->text, "100");
    PlayerData::AddCoin(50);
    app_->StepFrames(1);
    ASSERT_NE(root->GetComponentInChildren<CoinTips>(true), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<CoinTips>(true)->GetGameObject()->GetComponent<eng::Text>()->text,
              "+50");
    // About halfway through the 2 s count from 100 to 150, so the label must be strictly between
    // them. The 1.2 s that follow bring the total to 2.2 s, past the end.
    app_->StepSeconds(1.0f);
    const int half = std::stoi(num->text);
    EXPECT_GT(half, 100);
    EXPECT_LT(half, 150) << "two seconds to count, not half a second";
    app_->StepSeconds(1.2f);
    EXPECT_EQ(num->text, "150");

    presenter->SetEnabled(false);  // Hidden: no counting and no tip.
    app_->StepFrames(1);
    // The player now has 160 coins, yet the label stays at 150. The first tip ended long ago, so a
    // tip found below could only come from this change.
    PlayerData::AddCoin(10);
    app_->StepSeconds(2.5f);
    EXPECT_EQ(num->text, "150");
    EXPECT_EQ(root->GetComponentInChildren<CoinTips>(true), nullptr);
}

TEST_F(GoldCounters, TheGoldPresenterCountsOnItsOwnLabelOnlyWhileShown) {
    eng::Text* label = Label("gold");
    label->text = "-";
    auto* gold = label->GetGameObject()->AddComponent<GoldPresenter>();
    app_->StepFrames(1);
    EXPECT_EQ(label->text, "-") << "no starting value";
    // The event carries the old and the new amount. The label ends on the second, 30, after the 2
    // s count.
    EventCenter::AddGold.Invoke(10, 30);
    app_->StepSeconds(2.1f);
    EXPECT_EQ(label->text, "30");
    gold->SetEnabled(false);
    // A frame passes with the presenter disabled before the next event, which must then leave the
    // label at 30.
    app_->StepFrames(1);
    EventCenter::AddGold.Invoke(30, 90);
    app_->StepSeconds(2.1f);
    EXPECT_EQ(label->text, "30");
}

}  // namespace
}  // namespace game
