// LoadingController: the persistent controller the loading scene brings up. It makes the loading
// window (under the window manager's content root, below every later window), carries the
// offline-earnings component, makes sure the platform adapter exists, runs the game at 60 frames
// per second with multi-touch off, and answers the back key with the exit confirmation on every
// screen. Game thread only.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "game/shell/LoadingUI.h"

namespace game {

class LoadingController final : public eng::Component {
public:
    static constexpr const char* kLoadingTemplate = "ui/LoadingUI";

    eng::ObjRef<LoadingUI> loadingUI;

    // The live controller, or null before the loading scene made it.
    static LoadingController* instance();
    // Destroys the loading window if it still exists; safe to call again.
    void DestroyLoadingUI();
    // The back key's answer, once a frame: Escape opens the exit confirmation. Runs where the
    // controller does, and in tester runs that go straight into a level without it.
    static void AnswerBackKey();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
};

}  // namespace game
