// Where a finger must touch the battle screen to take a toy, resolved as the screen resolves a
// touch: a toy's screen point through the main camera, what a tap there would pick, and the toy a
// player would tap next (one of a group already in the slots when there is one in reach).
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/math/Vec.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/ui/EventSystem.h"
#include "game/battle/BattleBase.h"
#include "game/battle/Layers.h"
#include "tools/sim/Bot.h"

namespace game::test {

inline eng::Vec2 ScreenOf(eng::Vec3 world) {
    const eng::Vec3 s = eng::Camera::Main()->WorldToScreenPoint(world);
    return {s.x, s.y};
}
// Where a finger aims at an object: the middle of its first box (a toy's pivot may lie outside it).
inline eng::Vec2 ScreenOf(const eng::GameObject* obj) {
    if (const auto* box = obj->GetComponentInChildren<eng::BoxCollider>()) {
        return ScreenOf(box->GetTransform()->TransformPoint(box->Center()));
    }
    return ScreenOf(obj->GetTransform()->Position());
}

// The object the screen would pick at a screen point; null when the point is over a control or
// over nothing pickable (the bot's own perception).
inline eng::GameObject* PickAt(eng::Vec2 s) {
    return sim::ToyAt(s);
}

// Toys on the pile (not in the slots).
inline std::vector<eng::GameObject*> PileToys(const BattleBase& b) {
    std::vector<eng::GameObject*> out;
    if (!b.pile.allObjs) {
        return out;
    }
    for (const auto& ref : *b.pile.allObjs) {
        eng::GameObject* g = ref.Get();
        const bool inSlot = std::any_of(b.slots.restoreObjs.begin(), b.slots.restoreObjs.end(),
                                        [g](const auto& r) { return r.Get() == g; });
        if (g != nullptr && !inSlot) {
            out.push_back(g);
        }
    }
    return out;
}

// The kinds in the slots that still wait for a third toy.
inline std::vector<std::string> OpenGroups(const BattleBase& b) {
    std::vector<std::string> kinds;
    for (const auto& r : b.slots.restoreObjs) {
        if (r && !b.slots.composeIDs.contains(r->Name()) &&
            std::find(kinds.begin(), kinds.end(), r->Name()) == kinds.end()) {
            kinds.push_back(r->Name());
        }
    }
    return kinds;
}

// A toy of the pile that a tap at its own screen point reaches, preferring the given kinds.
inline eng::GameObject* Reachable(const BattleBase& b, const std::vector<std::string>& preferred) {
    eng::GameObject* any = nullptr;
    for (eng::GameObject* toy : PileToys(b)) {
        if (PickAt(ScreenOf(toy)) != toy) {
            continue;
        }
        if (std::find(preferred.begin(), preferred.end(), toy->Name()) != preferred.end()) {
            return toy;
        }
        if (any == nullptr) {
            any = toy;
        }
    }
    return any;
}

}  // namespace game::test
