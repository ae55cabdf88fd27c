#include "game/shell/RoutineHost.h"

#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "game/shell/UIManager.h"

namespace game {

namespace {
eng::ObjRef<RoutineHost>& Current() {
    static eng::ObjRef<RoutineHost> current;
    return current;
}
}  // namespace

RoutineHost* RoutineHost::instance() {
    if (RoutineHost* host = Current().Get(); host != nullptr && !host->IsDestroying()) {
        return host;
    }
    UIManager* manager = UIManager::instance();  // Builds the persistent root, which holds the host.
    if (RoutineHost* host = Current().Get(); host != nullptr && !host->IsDestroying()) {
        return host;
    }
    // Someone destroyed the host but not the root: a new one in its place.
    return eng::GameObject::Create("RoutineHost", manager->GetTransform())->AddComponent<RoutineHost>();
}

void RoutineHost::Awake() {
    Current() = this;
}

}  // namespace game
