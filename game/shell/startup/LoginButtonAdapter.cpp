// LoginButtonAdapter: picks the face once, when the button is made.
#include "game/shell/startup/LoginButtonAdapter.h"

#include "engine/core/GameObject.h"
#include "game/gamedata/Utils.h"

namespace game {

void LoginButtonAdapter::Awake() {
    const bool ios = Utils::os() == "ios";
    if (eng::Transform* t = GetTransform()->Find("ios")) {
        t->GetGameObject()->SetActive(ios);
    }
    if (eng::Transform* t = GetTransform()->Find("wechat")) {
        t->GetGameObject()->SetActive(!ios);
    }
}

}  // namespace game
