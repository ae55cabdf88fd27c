// The start-up scene.
#include "game/shell/startup/StartUp.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/StartupComponents.h"
#include "game/shell/startup/mStartUp.h"

namespace game {

// Prepares the start-up screen in a fixed order: components are registered before the template
// that names them is instantiated, and the canvas is created after the scene switch so that it
// belongs to the new scene.
eng::Result<mStartUp*> BuildStartupScene() {
    RegisterStartupComponents();
    UIManager::instance();  // The window root outlives every scene; the loading window goes in it.
    eng::World::Get().ReplaceActiveScene("startup");
    // A failure from here on returns with the previous scene already replaced.
    auto tmpl = eng::LoadTemplate("ui/LoadingStartUp");
    if (!tmpl) {
        return tmpl.error();
    }
    eng::GameObject* canvas = eng::GameObject::Create("Canvas");
    canvas->AddComponent<eng::RectTransform>();
    canvas->AddComponent<eng::Canvas>();
    auto built = eng::Instantiate(**tmpl, canvas->GetTransform());
    if (!built) {
        return built.error();
    }
    return (*built)->GetComponent<mStartUp>();
}

}  // namespace game
