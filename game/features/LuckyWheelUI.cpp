/*
 * Draws the wheel's sectors from the turntable table and plays a spin whose result is already
 * decided. A tap passes the checks in OnChouJiang, notes the balance and asks for the rewarded
 * grant; its callback, StartSpin, reads the sector and sets `curState`. Update then feeds frame
 * times to Turn, which goes from SpeedUp to SpeedDown and back to None, and ShowWin reports the
 * growth of the balance since the tap.
 */
#include "game/features/LuckyWheelUI.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/resources/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/cash/Money.h"
#include "game/cash/RedPackageManager.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"
#include "game/shell/UIMapping.h"

namespace game {

// The json library finds this by argument-dependent lookup, so it must stay in Temp's own
// namespace and not move into the unnamed one below. A missing key gives 0, while a value of the
// wrong type throws.
void from_json(const nlohmann::json& j, LuckyWheelUI::Temp& t) {
    t.wheelSeed = j.value("wheelSeed", 0);
}

namespace {

// 360 degrees over eight sectors.
constexpr float kSector = 45;
constexpr float kTurn = 360;
const eng::Vec3 kLookOffset{0, 8, 0};

float Balance() {
    const auto& record = PlayerData::serverData();
    return record ? record->redPacketMoney : 0.0f;
}

}  // namespace

void LuckyWheelUI::Awake() {
    PopUIBase::Awake();
    eng::Transform* root = GetTransform();
    CloseButton = FindPart<eng::Button>(root, "CloseButton");
    ChouJiangButton = FindPart<eng::Button>(root, "ChouJiangButton");
    RollPanel = FindPart<eng::RectTransform>(root, "RollPanel");
    leftTimes = FindPart<eng::Text>(root, "leftTimes");
    rollID = 0;
    const eng::ObjRef<LuckyWheelUI> self(this);
    if (eng::Button* b = CloseButton.Get()) {
        b->onClick.AddListener([self] {
            if (LuckyWheelUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
    if (eng::Button* b = ChouJiangButton.Get()) {
        b->onClick.AddListener([self] {
            if (LuckyWheelUI* ui = self.Get()) {
                ui->OnChouJiang();
            }
        });
    }
    // The returned id is kept because OnDestroy needs it to remove this listener from the shared
    // event.
    refresh_ = EventCenter::RefreshRegularRedPacket.AddListener([self] {
        if (LuckyWheelUI* ui = self.Get()) {
            ui->Render();
        }
    });
    // Close lifts this pause again.
    if (GlobalData::InBattle) {
        GlobalData::isPaused = true;
    }
}

void LuckyWheelUI::OnDestroy() {
    EventCenter::RefreshRegularRedPacket.RemoveListener(refresh_);
    PopUIBase::OnDestroy();
}

void LuckyWheelUI::Show() {
    PopUIBase::Show();
    ChangePopBg(false);
    StopAllRoutines();
    Render();
    AudioManager::PlaySound(AudioNames::wheel);
}

void LuckyWheelUI::Close() {
    AudioManager::PlaySound(AudioNames::click);
    PopUIBase::Close();
    if (GlobalData::InBattle) {
        GlobalData::isPaused = false;
    }
}

void LuckyWheelUI::Render() {
    if (eng::RectTransform* panel = RollPanel.Get()) {
        eng::Transform* wheel = panel->GetTransform();
        const auto& rows = Configs::turntable();
        for (int i = 0; i < wheel->ChildCount(); ++i) {
            eng::Transform* sector = wheel->GetChild(i);
            // Each child is detached as it is cleared, so going from last to first keeps the
            // remaining indices valid.
            for (int c = sector->ChildCount() - 1; c >= 0; --c) {
                eng::Object::Destroy(sector->GetChild(c)->GetGameObject());
                sector->GetChild(c)->SetParent(nullptr);
            }
            // Table keys start at 1, children at 0. A sector without a row stays empty.
            const auto row = rows.find(i + 1);
            if (row == rows.end()) {
                continue;
            }
            auto look = TemplateMapping::GetTemplate("redWheel" + std::to_string(row->second.type));
            eng::Result<eng::GameObject*> made = eng::Instantiate(*look, sector);
            if (!made) {
                ENG_LOG_WARN("game", "LuckyWheelUI: {}", made.error().message);
                // One look that cannot be made leaves its sector blank and the others are still
                // drawn.
                continue;
            }
            eng::Transform* t = (*made)->GetTransform();
            t->SetLocalPosition(kLookOffset);
            t->SetLocalRotation(eng::Quat::Identity());
            if (eng::Transform* money = mFindChildRecursive(t, "money")) {
                if (auto* label = money->GetGameObject()->GetComponent<eng::Text>()) {
                    label->text = MoneyText(row->second.money) + "Y";
                }
            }
        }
    }
    if (eng::Text* t = leftTimes.Get()) {
        const auto& record = PlayerData::serverData();
        t->text = std::to_string(record ? record->freeWheelTime : 0);
    }
}

void LuckyWheelUI::OnChouJiang() {
    AudioManager::PlaySound(AudioNames::click);
    const auto& record = PlayerData::serverData();
    if (!record || record->freeWheelTime == 0) {
        UIManager::ShowRedPacketMessage("次数不足，每日12:00/18:00/00:00重置");
        return;
    }
    if (curState != RollState::None) {
        UIManager::ShowRedPacketMessage("抽奖中");
        return;
    }
    // Must be taken before the grant, which raises the balance: 3.2 before and 3.5 after shows a
    // gain of 0.3.
    preMoney = Balance();
    const eng::ObjRef<LuckyWheelUI> self(this);
    RedPackageManager::Instance()->AddMoneyByAds(
        VideoType::LuckyWheel,
        [self] {
            if (LuckyWheelUI* ui = self.Get()) {
                ui->StartSpin();
            }
        },
        {}, false, true);
}

void LuckyWheelUI::StartSpin() {
    tempAngle = 0;
    allTime = 0;
    curState = RollState::SpeedUp;
    auto& record = PlayerData::serverData();
    std::optional<Temp> temp = record ? record->GetExtraData<Temp>() : std::nullopt;
    if (temp) {
        // Without extra data `rollID` keeps its earlier value, which is 0 after Awake.
        rollID = temp->wheelSeed;
        // Emptied once read, so a later spin cannot take this sector for its own.
        record->ClearExtra();
    } else {
        eng::Log::Warning("没有返回转盘值");
    }
    // Sector 1 rests at 0 degrees and sector 3 at 90.
    endAngle = static_cast<float>(rollID) * kSector - kSector;
}

void LuckyWheelUI::Update() {
    if (curState != RollState::None) {
        Turn(eng::Time::DeltaTime());
    }
}

void LuckyWheelUI::Turn(float dtSec) {
    if (curState == RollState::None) {
        return;
    }
    allTime += dtSec;
    if (curState == RollState::SpeedUp) {
        // Speed grows evenly over the first half second and then holds: at 0.25 s the factor is
        // 0.5, so the wheel turns at 500 degrees per second. The angle falls because clockwise is
        // negative.
        factor = std::min(allTime / accelerateTime, 1.0f);
        SetPanelAngle(PanelAngle() - factor * MaxSpeed * dtSec);
    }
    if (allTime >= speedUpTime && curState == RollState::SpeedUp) {
        curState = RollState::SpeedDown;
        // The clockwise turn so far, as a negative angle: the slow-down goes on from the very
        // orientation the wheel shows. (360 - angle) would mirror it and make the wheel jump.
        tempAngle = PanelAngle() - kTurn;
        // Two turns less is the same orientation further clockwise: sector 3 goes from 90 to -630.
        // As `tempAngle` starts from -360 up to just under 0, even the nearest target, -405 for
        // sector 8, is at least 45 degrees ahead.
        endAngle -= 2 * kTurn;
    }
    // Not an else branch: the frame that ends the speed-up also takes the first slowing step.
    if (curState == RollState::SpeedDown) {
        // Covers a share of the remaining angle, so the wheel slows as it nears the end. With 500
        // degrees left and a 0.02 s frame, the share is 0.04 and the step 20 degrees. The cap at 1
        // makes a long frame land on the target instead of passing it.
        tempAngle += (endAngle - tempAngle) * std::min(dtSec * k, 1.0f);
        SetPanelAngle(tempAngle);
        // Steps that shrink with the distance would hardly ever reach the target exactly, so the
        // last degree is snapped. The state returns to None before ShowWin, which stops Turn from
        // running again.
        if (std::fabs(tempAngle - endAngle) <= 1) {
            curState = RollState::None;
            SetPanelAngle(endAngle);
            ShowWin();
        }
    }
}

// fmod keeps the sign, so -90 is lifted to 270. With no panel the answer is 0 and a spin still
// runs through to ShowWin.
float LuckyWheelUI::PanelAngle() const {
    eng::RectTransform* panel = RollPanel.Get();
    if (panel == nullptr) {
        return 0;
    }
    const float z = std::fmod(panel->GetTransform()->LocalEulerAngles().z, kTurn);
    return z < 0 ? z + kTurn : z;
}

void LuckyWheelUI::SetPanelAngle(float degrees) {
    if (eng::RectTransform* panel = RollPanel.Get()) {
        panel->GetTransform()->SetLocalEulerAngles({0, 0, degrees});
    }
}

void LuckyWheelUI::ShowWin() {
    // Any other change to the balance between the tap and the stop is counted in this difference.
    UIManager::ShowGainMoneyUI(Balance() - preMoney);
    EventCenter::FlyRedPacket.Invoke();
}

}  // namespace game
