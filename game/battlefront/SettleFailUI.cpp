// SettleFailUI: the countdown, the revival by video, and the ways out of a lost level.
#include "game/battlefront/SettleFailUI.h"

#include <memory>
#include <string>

#include <fmt/format.h>

#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleBase.h"
#include "game/battle/BattleHelper.h"
#include "game/battlefront/BattleUI.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/server/HttpAdapter.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneManager.h"
#include "game/shell/startup/SceneNames.h"

namespace game {
namespace {

// Runs the countdown after a lost level and turns its outcome into a next step. Start picks the
// texts and decides whether a revival is offered, and Update counts down until TimeUp opens the
// following window. OnContinue sets pause, which stops Update while the video runs; its callbacks
// clear it again, and a finished video revives the battle. Each path that stays on the battle
// screen ends in DestroySelf.
void SetShown(const eng::ObjRef<eng::Transform>& ref, bool shown) {
    if (eng::Transform* t = ref.Get()) {
        t->GetGameObject()->SetActive(shown);
    }
}

// Resolves the window at click time and calls the given member on it; a missing button or a
// destroyed window is passed over.
template <typename Fn>
void Bind(const eng::ObjRef<eng::Button>& button, eng::ObjRef<SettleFailUI> self, Fn fn) {
    if (eng::Button* b = button.Get()) {
        b->onClick.AddListener([self, fn] {
            if (SettleFailUI* ui = self.Get()) {
                (ui->*fn)();
            }
        });
    }
}

}  // namespace

void SettleFailUI::Awake() {
    UIBase::Awake();
    eng::Transform* root = GetTransform();
    continueBtn = mFindChildRecursive(root, "continueBtn");
    failTimeEnd = mFindChildRecursive(root, "failTimeEnd");
    failIsMax = mFindChildRecursive(root, "failIsMax");
    everAdd = mFindChildRecursive(root, "everAdd");
    progress = FindPart<eng::Image>(root, "progress");
    timeText = FindPart<eng::Text>(root, "timeText");
    addTimeText = FindPart<eng::Text>(root, "addTimeText");
    continueButton = FindPart<eng::Button>(root, "continueBtn");
    restartButton = FindPart<eng::Button>(root, "restartBtn");
    returnButton = FindPart<eng::Button>(root, "returnBtn");
    const eng::ObjRef<SettleFailUI> self(this);
    Bind(continueButton, self, &SettleFailUI::OnContinue);
    Bind(restartButton, self, &SettleFailUI::OnRestart);
    Bind(returnButton, self, &SettleFailUI::OnReturn);
}

// The battle's pause follows the enabled state of this window, so the code that closes it need not
// clear the flag itself.
void SettleFailUI::OnEnable() {
    GlobalData::isPaused = true;
}

void SettleFailUI::OnDisable() {
    GlobalData::isPaused = false;
}

void SettleFailUI::Start() {
    time = maxTime;
    const std::shared_ptr<BattleBase>& battle = GlobalData::battleInfo;
    // Without a battle this is false, and the window shows the failIsMax face.
    timeend = battle && battle->TimeEnd();
    addTime = 300;
    SetShown(failIsMax, !timeend);
    SetShown(failTimeEnd, timeend);
    // Also false without a battle, so a revival is offered only when there is one to revive.
    const bool canRevive = battle && battle->reStartGameCount == 0;
    SetShown(continueBtn, canRevive);
    if (eng::Transform* note = everAdd.Get()) {
        // Two separate conditions: the note itself depends on a slot being left to open, its
        // parent row on the revival being offered. With 7 slots open the note is hidden even
        // though Continue may still show.
        note->GetGameObject()->SetActive(PlayerData::RestoreCount() < PlayerData::storeMaxNum);
        if (eng::Transform* row = note->Parent()) {
            row->GetGameObject()->SetActive(canRevive);
        }
    }
    if (eng::Text* t = addTimeText.Get()) {
        t->text = fmt::format("+{0}秒", addTime);
    }
    ShowTime();
}

void SettleFailUI::Update() {
    if (pause) {
        return;
    }
    time -= eng::Time::DeltaTime();
    ShowTime();
    if (time < 0) {
        TimeUp();
    }
}

void SettleFailUI::ShowTime() {
    if (eng::Text* t = timeText.Get()) {
        // Truncates, so 3.4 seconds left read "3", and the last second reads "0" while the bar
        // still shrinks. Values below 0 are shown as 0.
        t->text = std::to_string(time > 0 ? static_cast<int>(time) : 0);
    }
    if (eng::Image* bar = progress.Get()) {
        // The share of the countdown left: 3.4 of 4 seconds fills 0.85.
        bar->fillAmount = time > 0 ? time / maxTime : 0.0f;
    }
}

void SettleFailUI::TimeUp() {
    UIManager* manager = UIManager::instance();
    UIBase* next = nullptr;
    if (PlayerData::IsEndless()) {
        // A null result, like a level outside endless mode, falls through to the defeat screen
        // below.
        next = manager->Show(eUIType::SettleEndlessUI);
    }
    // Without the endless settlement's window the defeat screen keeps the player from a dead end.
    if (next == nullptr) {
        manager->Show(eUIType::SettleFailEndUI);
    }
    DestroySelf();
}

void SettleFailUI::OnContinue() {
    if (pause) {
        return;  // A video is already on its way.
    }
    // Set before the video is requested, so the countdown cannot run out under it and a second
    // click is turned away.
    pause = true;
    const eng::ObjRef<SettleFailUI> self(this);
    const int seconds = addTime;
    SDKManager::instance().WatchVideo(
        VideoType::Continue,
        [self, seconds](bool finished) {
            SettleFailUI* ui = self.Get();
            if (ui != nullptr) {
                // Cleared whether or not the video was finished. After an unfinished one the
                // countdown goes on from where it stood, and Continue can be pressed again.
                ui->pause = false;
            }
            if (!finished) {
                return;
            }
            // Comes before the window check, so a finished video is counted even if the player has
            // left.
            HttpAdapter::instance().AddVideoTime(VideoType::Continue, {}, {});
            if (ui == nullptr) {
                return;  // The player left the level meanwhile: nothing to revive.
            }
            if (PlayerData::RestoreCount() < PlayerData::storeMaxNum) {
                // Raised before the grid is created again, so CreateGrid runs with the new count;
                // 5 open slots become 6. At the maximum both steps are skipped, and the revival
                // still gives its time.
                PlayerData::SetRestoreCount(PlayerData::RestoreCount() + 1);
                if (BattleUI* battleUi = BattleHelper::battleUI.Get()) {
                    battleUi->CreateGrid();
                }
            }
            // The local shared pointer keeps the battle alive for the whole call, even if
            // GlobalData's own pointer changes meanwhile.
            if (const std::shared_ptr<BattleBase> battle = GlobalData::battleInfo) {
                battle->ReContinue(static_cast<float>(seconds));
            }
            // Last step of the revival: the slot and the time are in place before the window
            // closes and the pause ends.
            ui->DestroySelf();
        },
        [self](int /*code*/, const std::string& /*message*/) {
            // A video that could not be played costs nothing: the countdown resumes and the offer
            // stays.
            if (SettleFailUI* ui = self.Get()) {
                ui->pause = false;
            }
        },
        true, true);
}

void SettleFailUI::OnRestart() {
    DestroySelf();
    BattleHelper::Restart();
}

void SettleFailUI::OnReturn() {
    // An endless run is settled on the way out: leaving straight for the menu would lose its
    // trophies, which only the settlement sends to the server.
    if (PlayerData::IsEndless() && UIManager::instance()->Show(eUIType::SettleEndlessUI) != nullptr) {
        DestroySelf();
        return;
    }
    BattleHelper::ReportBattleEnd(false);
    SceneManager::LoadScene(std::string(SceneNames::main));
}

}  // namespace game
