// SettleNormalUI: the level summary after a won level. When it starts it pays the battle's stars
// and gold (with the toy bonuses of the player's miracle upgrades added to the battle first), then
// counts the star bar up at 10 stars a second and counts shared gold in at 20 a frame. Return
// leaves for the main menu; Continue fades the window out and starts the next level on the same
// battle screen; Share (where the platform shares recordings) pays the share reward once. At
// levels 2, 10 and 15 a guide points at the return button. While it is enabled the battle stands
// still (GlobalData::isPaused). Laid out on "ui/SettleNormalUI". Game thread only.
#pragma once

#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Image;
class Text;
}  // namespace eng

namespace game {

class BattleBase;
class GuideUI;

// The miracle upgrades' toy bonuses for a summary: a gold percentage and extra stars.
struct ToyBonus {
    int goldPercent = 0;
    int stars = 0;
};
// Sums the bonuses of the stored upgrade levels (see SettleNormalUI::Start). Zero when the stored
// levels do not parse (the store logs that).
ToyBonus ReadToyBonus();

class SettleNormalUI final : public UIBase {
public:
    static constexpr int maxStar = 300;        // Stars that fill the progress bar.
    static constexpr float kStarsPerSec = 10;  // How fast the bar fills.
    static constexpr int kGoldPerFrame = 20;   // How fast shared gold counts into the display.
    static constexpr int kMinShareGold = 1000;

    eng::ObjRef<eng::Text> starAddText, goldAddText, starProText, shareAddText;
    eng::ObjRef<eng::Image> starProgress;
    eng::ObjRef<eng::Image> titleBg;
    eng::ObjRef<eng::Transform> starEffect;  // Its parent is the full-bar effect.
    eng::ObjRef<eng::Transform> shareBtn;
    eng::ObjRef<eng::Button> returnBtn, continueBtn, shareButton;
    eng::ObjRef<eng::Text> toyStar, toyGold;  // Their parent is the toy bonus row.
    eng::ObjRef<eng::Image> bg;               // Faded out by Continue.
    eng::ObjRef<GuideUI> guideui;             // The guide this window opened, if any.

    float nowStar = 0;  // Shown on the bar.
    int dstStar = 0;    // The player's stars after this level.
    int addgold = 0;    // Still to count into the display.
    int nowgold = 0;    // Shown.
    int shareGold = 0;  // What a share pays now; 0 once paid.

    void OnReturn();
    void OnContinue();
    void OnShare();
    // True from Continue until the window is gone (the fade runs).
    bool IsLeaving() const { return leaving_; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;
    void Update() override;

private:
    eng::Routine _ShowGuide(int level);
    // One frame of Continue's fade; at the end the next level starts.
    void StepFade();

    bool leaving_ = false;
    bool fading_ = false;
    float fadeFrom_ = 0;  // The backdrop's alpha when the fade began.
};

}  // namespace game
