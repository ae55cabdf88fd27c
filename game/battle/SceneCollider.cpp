// SceneCollider: a part of a pile toy is a collider object on SceneObj below the toy root.
#include "game/battle/SceneCollider.h"

#include <charconv>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "game/battle/Layers.h"

namespace game {
namespace {

bool IsDecimal(const std::string& s) {
    int value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return !s.empty() && ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

void SceneCollider::OnCollisionEnter(const eng::Collision& collision) {
    Touch(collision.gameObject.Get());
}

void SceneCollider::OnTriggerStay(const eng::Collider& other) {
    Touch(other.GetGameObject());
}

void SceneCollider::Touch(eng::GameObject* part) {
    if (!colliderAction || part == nullptr || part->Layer() != Layers::SceneObj()) {
        return;
    }
    eng::Transform* parent = part->GetTransform()->Parent();
    if (parent == nullptr || !IsDecimal(parent->GetGameObject()->Name())) {
        return;
    }
    auto action = colliderAction;  // The action may clear or replace itself.
    action(GetGameObject(), parent->GetGameObject());
}

}  // namespace game
