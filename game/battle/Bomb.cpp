// Bomb: explodes on its first contact with the table.
#include "game/battle/Bomb.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/Template.h"
#include "game/battle/Layers.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"

namespace game {

namespace {
constexpr float kExplosionSec = 3;
}

void Bomb::OnCollisionEnter(const eng::Collision& collision) {
    eng::GameObject* other = collision.gameObject.Get();
    if (exploded_ || other == nullptr || other->Layer() != Layers::Ground()) {
        return;
    }
    exploded_ = true;
    eng::GameObject* self = GetGameObject();
    const eng::Vec3 at = self->GetTransform()->Position();
    // Never from the effect pool: the explosion's bursts and clip play only when it starts.
    if (auto tmpl = eng::LoadTemplate("effect/explosion")) {
        if (auto made = eng::Instantiate(**tmpl, self->GetTransform()->Parent())) {
            (*made)->GetTransform()->SetPosition(at);
            eng::Object::Destroy(*made, kExplosionSec);
        } else {
            ENG_LOG_WARN("game", "Bomb: {}", made.error().message);
        }
    } else {
        ENG_LOG_WARN("game", "Bomb: {}", tmpl.error().message);
    }
    AudioManager::PlaySound(AudioNames::explosion);
    auto action = bombAction;  // The blast may destroy anything, this bomb included.
    if (action) {
        action(collision);
    }
    eng::Object::Destroy(self);
}

}  // namespace game
