// The settings window, its toggles, the notice lamp and the log window headless: the name change
// for exactly the gold it costs, closing without touching the player's stage, the copied id,
// toggles from odd stored values, and which withdrawal notice the lamp shows next.
#include "game/features/SettingUI.h"

#include <algorithm>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Device.h"
#include "engine/app/Settings.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/InputField.h"
#include "game/features/ButtonSwitchPresenter.h"
#include "game/features/LampTipsItem.h"
#include "game/features/LampTipsManager.h"
#include "game/features/LampTipsScrollView.h"
#include "game/features/ShowLog.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/AudioManager.h"
#include "tests/game/features/support/SideWindowFixture.h"

namespace game::features_test {
namespace {

class SettingsWindow : public SideWindowFixture {
protected:
    void SetUp() override {
        // The base set-up comes first, since the lines below write into the server record.
        SideWindowFixture::SetUp();
        eng::Settings::Set("serverBaseUrl", "test://brightlake/");
        PlayerData::serverData()->_id = "0123456789abcdef0123456789abcdef";
        PlayerData::serverData()->stage = 37;
    }
    SettingUI* OpenSettings() { return Open<SettingUI>(eUIType::SettingUI); }
    // Searches inactive children too and returns the first toggle bound to the key, or null if the
    // window has none. Callers assert on the result.
    static ButtonSwitchPresenter* Toggle(SettingUI* ui, ePlayerKey key) {
        for (ButtonSwitchPresenter* t :
             ui->GetGameObject()->GetComponentsInChildren<ButtonSwitchPresenter>(true)) {
            if (t->key == key) {
                return t;
            }
        }
        return nullptr;
    }
};

TEST_F(SettingsWindow, ANameChangeTakesExactlyItsGoldAndRollsForThirtyFrames) {
    struct Case {
        int coins;
        bool changes;
    };
    // One coin below the price and exactly the price: 999 is refused and left whole, 1000 is spent
    // down to 0.
    for (const Case c : {Case{999, false}, Case{1000, true}}) {
        SCOPED_TRACE(c.coins);
        // Messages pile up over the cases, and the refusal below must be the only one.
        said_.clear();
        PlayerData::SetCoin(c.coins);
        PlayerData::SetName("原来的名字");
        SettingUI* ui = OpenSettings();
        ASSERT_NE(ui, nullptr);
        EXPECT_EQ(TextOf(ui->nameText), "原来的名字");
        Tap(ui->nameChangeBtn.Get());
        app_.StepFrames(1);
        // One frame after the tap the roll must be running if the name was paid for, and must not
        // have started otherwise.
        EXPECT_EQ(ui->playing, c.changes);
        // Two frames beyond the roll's length, so the check does not depend on which frame it
        // started in.
        app_.StepFrames(SettingUI::kRollFrames + 2);
        EXPECT_FALSE(ui->playing);
        EXPECT_EQ(PlayerData::Coin(), c.changes ? 0 : c.coins);
        EXPECT_EQ(PlayerData::Name() != "原来的名字", c.changes);
        EXPECT_EQ(TextOf(ui->nameText), PlayerData::Name()) << "the roll ends on the stored name";
        if (!c.changes) {
            EXPECT_THAT(said_, ::testing::ElementsAre("金币不足"));
        }
        UIManager::instance()->CloseAll();
        app_.StepSeconds(0.3f);
    }
}

TEST_F(SettingsWindow, ClosingLeavesTheStageAloneEvenWithTheTestersFieldEmptied) {
    SettingUI* ui = OpenSettings();
    ASSERT_NE(ui, nullptr);
    EXPECT_FALSE(ui->stageDebug->GetGameObject()->ActiveSelf()) << "hidden without the setting";
    // Empty text is the risky input: were it read as a number on closing, stage 37 could be
    // overwritten.
    ui->stageDebug->SetText("");
    Tap(ui->CloseButton.Get());
    app_.StepSeconds(0.5f);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::SettingUI), nullptr);
    EXPECT_EQ(PlayerData::Stage(), 37);
    // A pending stage of 0 means none is waiting to be sent.
    EXPECT_EQ(HttpAdapter::PendingStage(), 0) << "nothing is sent to the server";
}

TEST_F(SettingsWindow, WithTheTestersSettingTheFieldSetsTheStage) {
    // Set before the window opens, so that the window finds the setting when it decides whether to
    // show the field.
    eng::Settings::Set("stageDebug", "on");
    SettingUI* ui = OpenSettings();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->stageDebug->GetGameObject()->ActiveSelf());
    EXPECT_EQ(ui->stageDebug->GetText(), "37");
    ui->stageDebug->SetText("12");
    Tap(ui->CloseButton.Get());
    app_.StepSeconds(0.5f);
    EXPECT_EQ(PlayerData::Stage(), 12);
}

TEST_F(SettingsWindow, CopyPutsTheShownHeadOfTheIdOnTheClipboard) {
    SettingUI* ui = OpenSettings();
    ASSERT_NE(ui, nullptr);
    // The id is 32 characters long and only its first eight are shown; the clipboard below must
    // get those same eight.
    EXPECT_EQ(TextOf(ui->info), "01234567") << "never the whole credential";
    ASSERT_TRUE(ui->Copy->GetGameObject()->ActiveSelf());
    Tap(ui->Copy.Get());
    app_.StepFrames(2);
    EXPECT_EQ(eng::Device::Get().GetClipboard(), "01234567");
    EXPECT_THAT(said_, ::testing::ElementsAre("ID复制成功"));
}

TEST_F(SettingsWindow, TogglesShowTheStoredValueAndAClickStoresTheOther) {
    struct Case {
        ePlayerKey key;
        int stored;
        bool shownOn;
        int afterClick;
    };
    // Only a stored 1 shows as on, while a click turns 0 into 1 and the other values tested into
    // 0. So a stored 2 shows as off, and the first click stores 0 and leaves it off.
    const Case cases[] = {
        {ePlayerKey::sound, 1, true, 0},
        {ePlayerKey::sound, 0, false, 1},
        {ePlayerKey::haptic, 2, false, 0},
        {ePlayerKey::haptic, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(PlayerData::KeyName(c.key)) + " " + std::to_string(c.stored));
        PlayerData::SetInt(c.key, c.stored);
        SettingUI* ui = OpenSettings();
        ASSERT_NE(ui, nullptr);
        ButtonSwitchPresenter* t = Toggle(ui, c.key);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->On->GetGameObject()->ActiveSelf(), c.shownOn);
        EXPECT_EQ(t->Off->GetGameObject()->ActiveSelf(), !c.shownOn);
        Tap(t->ClickButton.Get());
        app_.StepFrames(2);
        EXPECT_EQ(PlayerData::GetInt(c.key), c.afterClick);
        EXPECT_EQ(t->On->GetGameObject()->ActiveSelf(), c.afterClick == 1);
        // The sound toggle must also switch the audio itself, not just the stored number.
        if (c.key == ePlayerKey::sound) {
            EXPECT_EQ(AudioManager::enable(), c.afterClick == 1);
        }
        UIManager::instance()->CloseAll();
        app_.StepSeconds(0.3f);
    }
}

TEST_F(SettingsWindow, OfTwoWithdrawalsBeforeTheNextLineOnlyTheLaterIsShown) {
    LampTipsManager* lamp = LampTipsManager::instance();
    ASSERT_EQ(lamp->lampDatas.size(), 1u) << "one made-up notice from the start";
    // Both withdrawals arrive before a line is taken, so the second one takes the place of the
    // first as the next notice.
    EventCenter::LampMessage.Invoke("小明", 0.3f);
    EventCenter::LampMessage.Invoke("阿红", 8.0f);
    const LampData next = lamp->PopLampData();
    EXPECT_EQ(next.name, "阿红");
    EXPECT_FLOAT_EQ(next.money, 8.0f);
    // Twenty more draws, to catch the passed-over withdrawal turning up late among the made-up
    // notices.
    for (int i = 0; i < 20; ++i) {
        EXPECT_NE(lamp->PopLampData().name, "小明") << "made-up notices come after it, never it";
    }
    // After 21 draws the list holds three entries, as many as the first notice and the two
    // withdrawals together.
    EXPECT_EQ(lamp->lampDatas.size(), 3u);
    EXPECT_EQ(LampTipsItem::LineText({"阿红", 8.0f}),
              "<color='#FF0000'>【红包】</color>恭喜<color='#FF0000'>阿红</color> "
              "成功提现<color='#FF0000'>8.00</color>元!");
}

TEST_F(SettingsWindow, MadeUpNoticesDrawNamesAndAmountsFromTheirPools) {
    // Notices are drawn at random, so many are made to reach different entries of the pools.
    for (int i = 0; i < 50; ++i) {
        const LampData d = LampData::Make();
        EXPECT_FALSE(d.name.empty());
        EXPECT_THAT(LampData::moneys, ::testing::Contains(d.money));
    }
    // The pool repeats amounts to weight them: with an even draw over its entries, 0.3 comes up
    // six times as often as 58. The f suffix matters, since the double 0.3 does not equal the
    // float 0.3f.
    EXPECT_EQ(std::count(LampData::moneys.begin(), LampData::moneys.end(), 0.3f), 6);
    EXPECT_EQ(std::count(LampData::moneys.begin(), LampData::moneys.end(), 58.0f), 1);
}

TEST_F(SettingsWindow, WithRedPacketsOffTheBannerHidesAndMakesNoLine) {
    auto tmpl = eng::LoadTemplate("ui/MainUI");
    ASSERT_TRUE(tmpl.has_value());
    // Switched off before the banner is made, so it starts up with red packets already off.
    PlayerData::serverData()->redOpen = false;
    eng::GameObject* canvas = eng::GameObject::Create("Canvas");
    canvas->AddComponent<eng::Canvas>();
    eng::GameObject* banner = nullptr;
    // Only the banner is wanted, not the whole menu. Its part of the menu's JSON is written out as
    // text, parsed as a template of its own and placed under a bare canvas.
    for (const nlohmann::json& part : (*tmpl)->Source().at("children")) {
        if (part.value("name", "") == "LampTipsScrollView") {
            auto parsed = eng::Template::Parse(part.dump(), "ui/MainUI banner");
            ASSERT_TRUE(parsed.has_value()) << parsed.error().message;
            auto made = eng::Instantiate(**parsed, canvas->GetTransform());
            ASSERT_TRUE(made.has_value()) << made.error().message;
            banner = *made;
        }
    }
    // Without a child of that name the loop makes nothing, and the lines below would read through
    // null.
    ASSERT_NE(banner, nullptr) << "the menu holds the banner";
    // Three seconds give the banner time to make a line if it wrongly still did.
    app_.StepSeconds(3.0f);
    EXPECT_FALSE(banner->ActiveSelf());
    EXPECT_EQ(banner->GetComponent<LampTipsScrollView>()->contentRect->ChildCount(), 0u);
}

TEST_F(SettingsWindow, TheLogWindowRemovesItself) {
    eng::GameObject* obj = eng::GameObject::Create("LogWindow");
    obj->AddComponent<ShowLog>();
    app_.StepFrames(1);
    // The check goes through the object, which is still there: only the component has removed
    // itself, within one frame.
    EXPECT_EQ(obj->GetComponent<ShowLog>(), nullptr);
}

}  // namespace
}  // namespace game::features_test
