// SettleFailUI: the revival offer after a lost level. A four-second countdown runs (held while a
// revival video plays); when it runs out the defeat screen follows (the endless settlement in
// endless mode). Continue, offered once per battle, watches a rewarded video and revives the
// battle with 300 more seconds, one more slot while fewer than seven are open, and the slot toys
// back on the pile. Restart plays the level again; Return leaves for the main menu. While it is
// enabled the battle stands still (GlobalData::isPaused). Laid out on "ui/SettleFailUI".
// Game thread only.
#pragma once

#include "engine/core/ObjRef.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Image;
class Text;
}  // namespace eng

namespace game {

class SettleFailUI final : public UIBase {
public:
    static constexpr float maxTime = 4;  // Seconds of the countdown.

    eng::ObjRef<eng::Transform> continueBtn;  // Only while the battle has no revival yet.
    eng::ObjRef<eng::Transform> failTimeEnd;  // "Time is up" face.
    eng::ObjRef<eng::Transform> failIsMax;    // "The slots are full" face.
    eng::ObjRef<eng::Transform> everAdd;      // The note that a revival opens one more slot.
    eng::ObjRef<eng::Image> progress;
    eng::ObjRef<eng::Text> timeText, addTimeText;
    eng::ObjRef<eng::Button> continueButton, restartButton, returnButton;

    float time = maxTime;
    bool timeend = false;  // The level was lost by the clock.
    int addTime = 300;     // Seconds a revival gives back.
    bool pause = false;    // The countdown holds while a video plays.

    void OnContinue();
    void OnRestart();
    void OnReturn();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    // The countdown ran out: the next window, then this one goes.
    void TimeUp();
    void ShowTime();
};

}  // namespace game
