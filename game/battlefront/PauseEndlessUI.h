// PauseEndlessUI: the pause window of an endless run: the wave, the run's figures and the
// trophies so far. While it is open the run stands still (GlobalData::isPaused). Continue
// closes it; home ends the run and settles it. Laid out on "ui/PauseEndlessUI". Game thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/ObjRef.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

namespace game {

class EndlessBattle;

class PauseEndlessUI final : public UIBase {
public:
    eng::ObjRef<eng::Button> HomeButton;
    eng::ObjRef<eng::Button> ContinueButton;
    eng::ObjRef<eng::Text> title;
    eng::ObjRef<eng::Text> infoMes;
    std::vector<eng::ObjRef<eng::Text>> addTrophys;  // One per trophy gain, in GetTrophys order.

    void Close() override;  // The base close, then the run goes on.
    void OnContinue();
    void OnHome();

    // "特殊玩具: {0}\n{1}+连击 : {2}\n最大连击: {3}" of the run (the settlement types it out too).
    static std::string InfoText(const EndlessBattle& battle);
    static std::string InfoText(int specialToys, int comboNum, int comboRewards, int bestCombo);

protected:
    void Awake() override;
    void OnEnable() override;
};

}  // namespace game
