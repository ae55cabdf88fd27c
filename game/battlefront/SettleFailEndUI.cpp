// SettleFailEndUI: the two ways out of a lost level.
#include "game/battlefront/SettleFailEndUI.h"

#include <string>

#include "engine/ui/Button.h"
#include "game/battle/BattleHelper.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/SceneNames.h"

namespace game {

// Wires the two buttons of the defeat screen to OnRestart and OnReturn; each listener looks the
// window up again, so a late click on a destroyed window does nothing.
void SettleFailEndUI::Awake() {
    UIBase::Awake();
    restartBtn = FindPart<eng::Button>(GetTransform(), "restartBtn");
    returnBtn = FindPart<eng::Button>(GetTransform(), "returnBtn");
    const eng::ObjRef<SettleFailEndUI> self(this);
    if (eng::Button* b = restartBtn.Get()) {
        b->onClick.AddListener([self] {
            if (SettleFailEndUI* ui = self.Get()) {
                ui->OnRestart();
            }
        });
    }
    if (eng::Button* b = returnBtn.Get()) {
        b->onClick.AddListener([self] {
            if (SettleFailEndUI* ui = self.Get()) {
                ui->OnReturn();
            }
        });
    }
}

void SettleFailEndUI::OnRestart() {
    // The level restarts on the same battle screen, so no scene change would clear this window
    // away; it has to remove itself.
    DestroySelf();
    BattleHelper::Restart();
}

void SettleFailEndUI::OnReturn() {
    // Reported as not won, and before the scene load is requested.
    BattleHelper::ReportBattleEnd(false);
    SceneManager::LoadScene(std::string(SceneNames::main));
}

}  // namespace game
