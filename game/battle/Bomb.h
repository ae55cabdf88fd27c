// Bomb: the behaviour of a thrown bomb. When it first touches the table it explodes (a fresh
// "effect/explosion", the explosion sound), hands the contact to bombAction and is gone. The
// battle adds it with the body when it throws one (BattleBase::CreateBomb). Game thread only.
#pragma once

#include <functional>

#include "engine/core/Component.h"
#include "engine/physics/Physics.h"

namespace game {

class Bomb final : public eng::Component, public eng::PhysicsListener {
public:
    // The blast; empty: the bomb only explodes. The contact lasts for the call.
    std::function<void(const eng::Collision&)> bombAction;

    void OnCollisionEnter(const eng::Collision& collision) override;

private:
    bool exploded_ = false;  // A bomb that lands on two table colliders in one step blasts once.
};

}  // namespace game
