// SceneCollider: the contact reporter on a skill effect's collider. When it touches a part of a
// toy in the pile (a collider on SceneObj whose parent is named by a toy id), it hands the effect
// object and the toy to colliderAction. Game thread only.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

namespace game {

class SceneCollider final : public eng::Component, public eng::PhysicsListener {
public:
    // (this effect object, the toy); empty: nothing happens. Both pointers last for the call.
    std::function<void(eng::GameObject*, eng::GameObject*)> colliderAction;

    void OnCollisionEnter(const eng::Collision& collision) override;
    void OnTriggerStay(const eng::Collider& other) override;

private:
    void Touch(eng::GameObject* part);
};

}  // namespace game
