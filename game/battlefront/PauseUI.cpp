// PauseUI: pausing the battle while open, and the three ways out.
#include "game/battlefront/PauseUI.h"

#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleHelper.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/SceneNames.h"

namespace game {
namespace {

// Holds the battle still while the dialog is enabled and offers three ways out of it. OnEnable
// raises GlobalData::isPaused, and Close is the one place here that lowers it, so each button
// handler calls Close. Handlers reach the window through an ObjRef and do nothing once it is gone.
template <typename Fn>
void Bind(const eng::ObjRef<eng::Button>& button, eng::ObjRef<PauseUI> self, Fn fn) {
    if (eng::Button* b = button.Get()) {
        b->onClick.AddListener([self, fn] {
            if (PauseUI* ui = self.Get()) {
                (ui->*fn)();
            }
        });
    }
}

}  // namespace

void PauseUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    HomeButton = FindPart<eng::Button>(root, "HomeButton");
    ContinueButton = FindPart<eng::Button>(root, "ContinueButton");
    RestartButton = FindPart<eng::Button>(root, "RestartButton");
    title = FindPart<eng::Text>(root, "title");
    const eng::ObjRef<PauseUI> self(this);
    Bind(ContinueButton, self, &PauseUI::OnContinue);
    Bind(RestartButton, self, &PauseUI::OnRestart);
    Bind(HomeButton, self, &PauseUI::OnHome);
}

void PauseUI::OnEnable() {
    GlobalData::isPaused = true;
    if (eng::Text* t = title.Get()) {
        // The title is rebuilt on each enable, so it follows the current level: stage 7 gives "关卡
        // - 7".
        t->text = "关卡 - " + std::to_string(PlayerData::Stage());
    }
}

void PauseUI::Close() {
    UIBase::Close();
    GlobalData::isPaused = false;
}

void PauseUI::OnContinue() {
    Close();
}

void PauseUI::OnRestart() {
    // Closing first lowers isPaused, so the fresh battle does not begin under the old pause.
    Close();
    BattleHelper::Restart();
}

void PauseUI::OnHome() {
    BattleHelper::ReportBattleEnd(true);
    // The flag is global and would outlast the scene change if it were not lowered here.
    Close();
    SceneManager::LoadScene(std::string(SceneNames::main));
}

}  // namespace game
