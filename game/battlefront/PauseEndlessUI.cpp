// PauseEndlessUI: pausing the run while open, its figures, and the two ways out.
#include "game/battlefront/PauseEndlessUI.h"

#include <fmt/format.h>

#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/EndlessBattle.h"
#include "game/gamedata/GlobalData.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {

// Freezes an endless run behind a dialog and shows its figures. Awake looks up the parts and binds
// the buttons, OnEnable raises GlobalData::isPaused and writes the texts from the current battle,
// and both buttons go through Close, which lowers the flag again. Handlers hold an ObjRef instead
// of a raw pointer, so a click that outlives the window does nothing.
template <typename Fn>
void Bind(const eng::ObjRef<eng::Button>& button, eng::ObjRef<PauseEndlessUI> self, Fn fn) {
    if (eng::Button* b = button.Get()) {
        b->onClick.AddListener([self, fn] {
            if (PauseEndlessUI* ui = self.Get()) {
                (ui->*fn)();
            }
        });
    }
}

// Null when there is no battle and also when the current one is of another type, so callers must
// check.
const EndlessBattle* Run() {
    return dynamic_cast<const EndlessBattle*>(GlobalData::battleInfo.get());
}

}  // namespace

// With 2, 10, 3 and 25 the lines read "特殊玩具: 2", "10+连击 : 3" and "最大连击: 25"; comboNum is part of
// the label, not a result.
std::string PauseEndlessUI::InfoText(int specialToys, int comboNum, int comboRewards, int bestCombo) {
    return fmt::format("特殊玩具: {0}\n{1}+连击 : {2}\n最大连击: {3}", specialToys, comboNum, comboRewards,
                       bestCombo);
}

std::string PauseEndlessUI::InfoText(const EndlessBattle& battle) {
    return InfoText(battle.earned.specialToyNum, battle.endlessCfg.comboNum, battle.comboRewardNum,
                    battle.comboMaxNum);
}

void PauseEndlessUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    HomeButton = FindPart<eng::Button>(root, "HomeButton");
    ContinueButton = FindPart<eng::Button>(root, "ContinueButton");
    title = FindPart<eng::Text>(root, "title");
    infoMes = FindPart<eng::Text>(root, "infoMes");
    addTrophys.clear();
    for (int i = 0; i < 4; ++i) {
        // A slot is added whether or not the part was found, so index i keeps matching trophies[i]
        // in OnEnable.
        addTrophys.push_back(FindPart<eng::Text>(root, fmt::format("addTrophy{}", i)));
    }
    const eng::ObjRef<PauseEndlessUI> self(this);
    Bind(ContinueButton, self, &PauseEndlessUI::OnContinue);
    Bind(HomeButton, self, &PauseEndlessUI::OnHome);
}

void PauseEndlessUI::OnEnable() {
    // Raised before the battle check, so the pause holds even when there are no figures to show.
    GlobalData::isPaused = true;
    const EndlessBattle* battle = Run();
    if (battle == nullptr) {
        return;
    }
    if (eng::Text* t = title.Get()) {
        t->text = fmt::format("无尽 - 第 {0} 波", battle->wave);
    }
    if (eng::Text* t = infoMes.Get()) {
        t->text = InfoText(*battle);
    }
    const std::vector<int> trophies = battle->GetTrophys();
    for (size_t i = 0; i < addTrophys.size() && i < trophies.size(); ++i) {
        if (eng::Text* t = addTrophys[i].Get()) {
            t->text = fmt::format("+{}", trophies[i]);
        }
    }
}

void PauseEndlessUI::Close() {
    UIBase::Close();
    GlobalData::isPaused = false;
}

void PauseEndlessUI::OnContinue() {
    Close();
}

void PauseEndlessUI::OnHome() {
    BattleHelper::ReportBattleEnd(true);
    // Lowers isPaused before the settlement window opens.
    Close();
    GlobalData::InBattle = false;
    UIManager::instance()->Show(eUIType::SettleEndlessUI);
}

}  // namespace game
