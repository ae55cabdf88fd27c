// SceneManager: the one-shot action after a scene has loaded, and the retry offer on a failed load.
#include "game/shell/startup/SceneManager.h"

#include <functional>

#include "engine/core/Event.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "game/battle/BattleHelper.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/ConfirmUI.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/SceneNames.h"

namespace game {
namespace {

// Holds what must outlast a single LoadScene call. LoadScene subscribes the loaded handler once,
// arms pending for the battle scene, clears the last battle and starts the load. Success runs
// pending through that handler; failure drops it and offers a retry.
struct State {
    std::function<void()> pending;  // Run once by the next scene-loaded notification.
    std::shared_ptr<eng::AsyncOperation> last;
    eng::Connection loaded;
    bool listening = false;
    eng::Connection completed;
};

State& S() {
    static State state;
    return state;
}

void ListenOnce() {
    State& s = S();
    if (s.listening) {
        return;
    }
    s.listening = true;
    s.loaded = eng::SceneLoader::onSceneLoaded.Subscribe([](const std::string&) {
        // Taken out and cleared before it runs, so an action that itself starts a load can arm a
        // new one without losing it.
        std::function<void()> action = std::move(S().pending);
        S().pending = nullptr;
        if (action) {
            action();
        }
    });
}

}  // namespace

std::shared_ptr<eng::AsyncOperation> SceneManager::LoadScene(const std::string& name) {
    ListenOnce();
    State& s = S();
    if (name == SceneNames::battle) {
        // The endless check runs when the scene has loaded, not when the load was requested.
        s.pending = [] {
            UIManager* ui = UIManager::instance();
            ui->CloseAll();
            ui->Show(PlayerData::IsEndless() ? eUIType::BattleEndlessUI : eUIType::BattleUI);
        };
    }
    BattleHelper::Clear();
    s.last = eng::SceneLoader::LoadSceneAsync(name);
    s.completed = s.last->onCompleted.Subscribe([name](const eng::AsyncOperation& op) {
        if (!op.HasError()) {
            return;
        }
        // The scene stayed as it was: the battle screen's action must not fire on a later load.
        S().pending = nullptr;
        eng::Log::Warning("【ERROR】场景加载失败 " + name + ": " + op.Error().message);
        if (auto* confirm = UIManager::instance()->Show<ConfirmUI>(eUIType::ConfirmUI)) {
            // The retry goes through LoadScene again, which arms the battle action that the
            // failure just dropped. The name is captured by value because the caller's string may
            // be gone by then.
            confirm->SetAction([name] { SceneManager::LoadScene(name); }, {});
        }
    });
    return s.last;
}

std::shared_ptr<eng::AsyncOperation> SceneManager::LastLoad() {
    return S().last;
}

void SceneManager::ResetProcessState() {
    State& s = S();
    // The loaded subscription and its listening flag stay, so the next LoadScene does not
    // subscribe twice.
    s.pending = nullptr;
    s.last.reset();
    s.completed.Disconnect();
}

const eng::ProcessReset::Entry kSceneManagerReset{"SceneManager", eng::ResetStage::Screens,
                                                  [] { SceneManager::ResetProcessState(); }};

}  // namespace game
