// BattleEndlessUI: the battle screen of an endless run. It plays as BattleUI does, on a random
// theme, and shows how full the table is: the gauge (toys on the table against the limit, green
// to red), the count in sets of three, and a tip (safe, the next wave will not fit, over the
// limit). The clock shows its text only, and the pause button opens the run's pause window.
// Laid out on "ui/BattleEndlessUI". Game thread only.
#pragma once

#include <vector>

#include "engine/core/ObjRef.h"
#include "game/battlefront/BattleUI.h"

namespace eng {
class Texture;
}

namespace game {

class BattleEndlessUI final : public BattleUI {
public:
    eng::ObjRef<eng::Image> progress;  // The gauge's fill.
    eng::ObjRef<eng::Text> progressText;
    std::vector<std::shared_ptr<const eng::Texture>> tipSprites;  // Safe, warning, over.
    eng::ObjRef<eng::Image> tipImg;

    void UpdateUI(bool shake) override;
    void TimeTextChange() override;
    void PauseButtonClicked() override;

    // Which tip sprite the table calls for (0 safe, 1 warning, 2 over) given n toys on the table,
    // the row's maxToy m, and whether the next wave fits.
    static int TipIndex(int n, int m, bool safe);

protected:
    void Awake() override;
    void OnEnable() override;
};

}  // namespace game
