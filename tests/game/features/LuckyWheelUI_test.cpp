// The lucky wheel's window without the network: its sectors from the turntable table, the
// refusals, and the motion the server's sector sets off: where it stops for each sector (and
// without one), that a long frame in the slow-down lands on the target, that the wheel never
// jumps from one frame to the next, and the gain it shows once stopped.
#include "game/features/LuckyWheelUI.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Settings.h"
#include "engine/core/Log.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/cash/CashComponents.h"
#include "game/cash/GainMoneyUI.h"
#include "game/features/FeatureComponents.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

using State = LuckyWheelUI::RollState;

// The shortest turn from one orientation to another, in degrees (-180, 180].
float Turned(float from, float to) {
    float d = std::fmod(to - from, 360.0f);
    if (d > 180) {
        d -= 360;
    } else if (d <= -180) {
        d += 360;
    }
    return d;
}

class LuckyWheelWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Settings::Set("resourcesDir", BRIGHTLAKE_SOURCE_RESOURCES);
        eng::RegisterEngineComponents();
        RegisterCashWindows();
        RegisterFeatureWindows();
        PlayerData::serverData() = protocol::RedPacketServerData{};
        toasts_ = EventCenter::ShowMessage.Subscribe([this](const std::string& t) { said_.push_back(t); });
        flown_ = EventCenter::FlyRedPacket.Subscribe([this] { ++flights_; });
    }
    void TearDown() override {
        app_.reset();
        EventCenter::ClearAll();
        PlayerData::ResetProcessState();
        GlobalData::InBattle = false;
        GlobalData::isPaused = false;
        eng::Settings::Reset();
        eng::PlayerPrefs::Close();
    }
    LuckyWheelUI* Open() {
        auto* w = UIManager::instance()->Show<LuckyWheelUI>(eUIType::LuckyWheelUI);
        app_->StepFrames(1);
        return w;
    }
    // The reply of a spin has been taken in: the sector (if any) in extra, the grown balance.
    static void ServerSays(const std::string& extra) { PlayerData::serverData()->extra = extra; }
    // Runs the motion in steps of dtSec until it stops (or 30 s pass). Returns the largest turn of
    // one step; a step that turns the wheel back (anticlockwise) counts as 1000 degrees.
    static float SpinToTheEnd(LuckyWheelUI* w, float dtSec) {
        float largest = 0;
        for (float t = 0; t < 30 && w->curState != State::None; t += dtSec) {
            const float before = w->PanelAngle();
            w->Turn(dtSec);
            const float turned = Turned(before, w->PanelAngle());
            largest = std::max(largest, turned > 0.01f ? 1000.0f : -turned);
        }
        return largest;
    }

    std::unique_ptr<eng::Headless> app_ = std::make_unique<eng::Headless>();
    eng::LogCapture log_;
    eng::Connection toasts_, flown_;
    std::vector<std::string> said_;
    int flights_ = 0;
};

TEST_F(LuckyWheelWindow, EachSectorShowsItsTableRowsLookAndAmountAndTheSpinsLeft) {
    PlayerData::serverData()->freeWheelTime = 3;
    LuckyWheelUI* w = Open();
    ASSERT_NE(w, nullptr);
    eng::Transform* panel = w->RollPanel.Get()->GetTransform();
    ASSERT_EQ(panel->ChildCount(), 8);
    const std::vector<std::string> looks = {"redWheel1", "redWheel2", "redWheel1", "redWheel2",
                                            "redWheel1", "redWheel2", "redWheel1", "redWheel3"};
    const std::vector<std::string> amounts = {"0.30Y", "1.00Y", "0.50Y", "2.00Y",
                                              "0.80Y", "5.00Y", "0.30Y", "10.00Y"};
    for (int i = 0; i < 8; ++i) {
        eng::Transform* sector = panel->GetChild(i);
        ASSERT_EQ(sector->ChildCount(), 1) << "sector " << i + 1;
        eng::Transform* look = sector->GetChild(0);
        EXPECT_EQ(look->GetGameObject()->Name(), looks[static_cast<size_t>(i)]);
        EXPECT_EQ(look->LocalPosition().y, 8);
        auto* money = mFindChildRecursive(look, "money")->GetGameObject()->GetComponent<eng::Text>();
        EXPECT_EQ(money->text, amounts[static_cast<size_t>(i)]) << "sector " << i + 1;
    }
    EXPECT_EQ(w->leftTimes.Get()->text, "3");
    w->Render();  // A new record renders again: still one look per sector.
    app_->StepFrames(1);
    EXPECT_EQ(panel->GetChild(0)->ChildCount(), 1);
}

TEST_F(LuckyWheelWindow, NoSpinsLeftOrASpinRunningRefuseTheDraw) {
    LuckyWheelUI* w = Open();
    ASSERT_NE(w, nullptr);
    PlayerData::serverData()->freeWheelTime = 0;
    w->ChouJiangButton.Get()->Click();
    PlayerData::serverData()->freeWheelTime = 1;
    ServerSays(R"({"wheelSeed": 3})");
    w->StartSpin();
    w->ChouJiangButton.Get()->Click();
    EXPECT_THAT(said_, ::testing::ElementsAre(::testing::HasSubstr("次数不足，每日12:00/18:00/00:00重置"),
                                              ::testing::HasSubstr("抽奖中")));
}

struct StopCase {
    const char* extra;
    float endAngle;
};
const StopCase kStops[] = {
    {R"({"wheelSeed": 1})", -720},
    {R"({"wheelSeed": 8})", -405},
    {"", -765},  // No sector: the window's first spin keeps rollID 0.
};

TEST_F(LuckyWheelWindow, TheWheelStopsTwoTurnsPastTheServersSectorAndNeverJumps) {
    for (const StopCase& c : kStops) {
        LuckyWheelUI* w = Open();
        ASSERT_NE(w, nullptr);
        ServerSays(c.extra);
        w->StartSpin();
        EXPECT_TRUE(PlayerData::serverData()->extra.empty()) << "the sector is taken once";
        const float dt = 1.0f / 60;
        const float largest = SpinToTheEnd(w, dt);
        EXPECT_EQ(w->curState, State::None) << c.extra;
        EXPECT_FLOAT_EQ(w->endAngle, c.endAngle) << c.extra;
        EXPECT_NEAR(Turned(c.endAngle, w->PanelAngle()), 0, 0.01) << c.extra;
        // A frame turns at most 1000 / 60 degrees at full speed plus, while easing, k / 60 of the
        // slow-down's whole way (under 765 degrees); the switch between the two adds no leap.
        EXPECT_LE(largest, (w->MaxSpeed + w->k * 765) * dt + 0.01f) << c.extra;
        UIManager::instance()->CloseAll();
        app_->StepSeconds(0.5f);
    }
    int warnings = 0;
    for (const std::string& line : log_.Lines()) {
        warnings += line.find("没有返回转盘值") != std::string::npos;
    }
    EXPECT_EQ(warnings, 1);
}

// Where the speed-up leaves the wheel depends on how long it lasts; from wherever it is, the
// slow-down goes on clockwise from the orientation on screen.
TEST_F(LuckyWheelWindow, TheSlowDownStartsFromWhereverTheSpeedUpLeftTheWheel) {
    for (float speedUpSec : {1.5f, 1.25f, 1.4f, 1.6f}) {
        LuckyWheelUI* w = Open();
        ASSERT_NE(w, nullptr);
        w->speedUpTime = speedUpSec;
        ServerSays(R"({"wheelSeed": 4})");
        w->StartSpin();
        const float dt = 1.0f / 60;
        EXPECT_LE(SpinToTheEnd(w, dt), (w->MaxSpeed + w->k * 765) * dt + 0.01f) << speedUpSec << " s";
        EXPECT_NEAR(Turned(-585, w->PanelAngle()), 0, 0.01) << speedUpSec << " s";
        UIManager::instance()->CloseAll();
        app_->StepSeconds(0.5f);
    }
}

TEST_F(LuckyWheelWindow, ALongFrameInTheSlowDownLandsOnTheTargetAtOnce) {
    LuckyWheelUI* w = Open();
    ASSERT_NE(w, nullptr);
    ServerSays(R"({"wheelSeed": 5})");
    w->StartSpin();
    while (w->curState == State::SpeedUp) {
        w->Turn(0.1f);
    }
    ASSERT_EQ(w->curState, State::SpeedDown);
    w->Turn(0.6f);
    EXPECT_EQ(w->curState, State::None);
    EXPECT_FLOAT_EQ(w->tempAngle, -540);
    EXPECT_NEAR(Turned(-540, w->PanelAngle()), 0, 0.01);
}

TEST_F(LuckyWheelWindow, OnceStoppedItShowsTheBalancesGrowthAndFliesARedPacket) {
    LuckyWheelUI* w = Open();
    ASSERT_NE(w, nullptr);
    w->preMoney = 1.2f;
    PlayerData::serverData()->redPacketMoney = 1.5f;
    ServerSays(R"({"wheelSeed": 2})");
    w->StartSpin();
    app_->StepSeconds(1.0f);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::GainMoneyUI), nullptr) << "still turning";
    app_->StepSeconds(5.0f);
    auto* gain = dynamic_cast<GainMoneyUI*>(UIManager::instance()->GetShowInstance(eUIType::GainMoneyUI));
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->money.Get()->text, "0.30Y");
    EXPECT_EQ(flights_, 1);
}

TEST_F(LuckyWheelWindow, ABattleIsPausedWhileItIsOpenAndResumedWhenItCloses) {
    GlobalData::InBattle = true;
    LuckyWheelUI* w = Open();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(GlobalData::isPaused);
    w->CloseButton.Get()->Click();
    EXPECT_FALSE(GlobalData::isPaused);
}

}  // namespace
}  // namespace game
