// LoadingController: the loading window, the frame rate and the back key.
#include "game/shell/startup/LoadingController.h"

#include "engine/app/Device.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/resources/Template.h"
#include "game/features/OfflineManager.h"
#include "game/platform/SDKManager.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

// Brings up the loading window and keeps the controller alive across scene changes. Awake
// publishes itself through gInstance, then builds the window from its template under the window
// manager's content root. If that fails, loadingUI stays null while the controller still sets the
// frame rate and answers the back key.
eng::ObjRef<LoadingController> gInstance;

}  // namespace

LoadingController* LoadingController::instance() {
    return gInstance.Get();
}

void LoadingController::Awake() {
    gInstance = this;
    eng::GameObject::DontDestroyOnLoad(GetGameObject());
    GetGameObject()->AddComponent<OfflineManager>();
    SDKManager::instance();

    UIManager* ui = UIManager::instance();
    auto tmpl = eng::LoadTemplate(kLoadingTemplate);
    if (!tmpl) {
        eng::Log::Warning("【ERROR】" + tmpl.error().message);
        return;
    }
    auto built = eng::Instantiate(**tmpl, ui->contentRoot.Get());
    if (!built) {
        eng::Log::Warning("【ERROR】" + built.error().message);
        return;
    }
    (*built)->GetTransform()->SetAsFirstSibling();
    loadingUI = (*built)->GetComponent<LoadingUI>();
    if (LoadingUI* w = loadingUI.Get()) {
        // The window is instantiated here rather than opened with UIManager::Show, so its type is
        // set by hand.
        w->SetUiType(eUIType::LoadingUI);
    }
}

void LoadingController::Start() {
    eng::Device::Get().SetTargetFrameRate(60);
    eng::Device::Get().SetMultiTouchEnabled(false);
}

void LoadingController::Update() {
    AnswerBackKey();
}

void LoadingController::AnswerBackKey() {
    if (eng::Input::GetKeyDown(eng::KeyCode::Escape)) {
        UIManager::instance()->Show(eUIType::ExitConfirmUI);
    }
}

void LoadingController::DestroyLoadingUI() {
    if (LoadingUI* w = loadingUI.Get()) {
        eng::Object::Destroy(w->GetGameObject());
    }
    // Emptied at once, so a second call finds null and destroys nothing.
    loadingUI.Reset();
}

void LoadingController::OnDestroy() {
    // Only the registered controller clears the pointer; destroying another one leaves the live
    // instance reachable.
    if (gInstance == this) {
        gInstance.Reset();
    }
}

}  // namespace game
