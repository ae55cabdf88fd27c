// LuckyWheelUI: the cash wheel. A spin costs one of the free spins the server counts and a
// rewarded video; the server picks the sector, adds its amount to the balance and names the
// sector in the record's extra data ("wheelSeed"). The wheel only animates: it speeds up, then
// eases two full turns past the named sector and shows the gain. Opened as eUIType::LuckyWheelUI,
// laid out on "ui/LuckyWheelUI"; pauses a running battle while open. Game thread only; the motion
// runs in game time.
#pragma once

#include <cstdint>

#include "engine/core/ObjRef.h"
#include "game/shell/PopUIBase.h"

namespace eng {
class Button;
class RectTransform;
class Text;
}  // namespace eng

namespace game {

class LuckyWheelUI final : public PopUIBase {
public:
    enum class RollState { None = 0, SpeedUp = 1, SpeedDown = 2, End = 3 };
    // The server's extra data for a spin.
    struct Temp {
        int wheelSeed = 0;  // The winning sector, 1..8.
    };

    eng::ObjRef<eng::Button> CloseButton, ChouJiangButton;
    eng::ObjRef<eng::RectTransform> RollPanel;  // Its eight children are the sectors, in order.
    eng::ObjRef<eng::Text> leftTimes;
    RollState curState = RollState::None;
    int rollID = 0;
    float allTime = 0;
    float endAngle = 0;
    float MaxSpeed = 1000;
    float factor = 0;
    float accelerateTime = 0.5f;
    float speedUpTime = 1.5f;
    float tempAngle = 0;
    float k = 2;
    float preMoney = 0;

    void Show() override;
    void Close() override;
    void Render();  // The sectors from the turntable table, the spins left.
    void OnChouJiang();
    // The grant's callback: the sector from the record's extra data (emptied), then the spin.
    void StartSpin();
    // One step of the motion over dtSec; Update calls it with the frame time.
    void Turn(float dtSec);
    float PanelAngle() const;  // The panel's z rotation in degrees, in [0, 360).

protected:
    void Awake() override;
    void OnDestroy() override;
    void Update() override;

private:
    void SetPanelAngle(float degrees);
    void ShowWin();
    uint64_t refresh_ = 0;
};

}  // namespace game
