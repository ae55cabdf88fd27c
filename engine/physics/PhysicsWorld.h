// PhysicsWorld: the one Bullet world of the process, stepped at the fixed rate of the frame loop.
// Before each step it applies what the game did by hand (moved, re-parented, scaled, re-layered,
// added or removed bodies and colliders); after it, awake bodies write their pose back to their
// Transforms and contact events go out (Physics.h). Game thread only. Not for queries: Physics.h.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Result.h"
#include "engine/math/Vec.h"

namespace eng {

class FrameLoop;
namespace detail {
struct WorldCore;
WorldCore& Core();
}  // namespace detail

struct PhysicsStats {
    int bodies = 0;          // Registered Rigidbodies (enabled, on active objects).
    int sleepingBodies = 0;  // Of those, asleep.
    int colliders = 0;       // Registered colliders of every kind.
    int steps = 0;           // Steps taken since the process started.
};

class PhysicsWorld {
public:
    static PhysicsWorld& Get();  // Made on first use, lives until the process ends.

    // Runs Step(Time::FixedDeltaTime()) from loop's FixedStep hooks, replacing an earlier loop. The
    // attachment ends by itself when that loop is destroyed.
    void Attach(FrameLoop& loop);
    void Detach();
    bool IsAttached() const;

    // One step: sync hand changes, simulate stepSec (> 0), write poses back, deliver events. A call
    // from inside an event callback is ignored (with a warning), as it would nest steps.
    void Step(float stepSec);
    void SyncTransforms();  // The first part of Step alone.

    Vec3 Gravity() const;
    void SetGravity(Vec3 gravity);  // Reaches every body at once.

    bool LayersCollide(int a, int b) const;             // Layers 0..31.
    void SetLayersCollide(int a, int b, bool collide);  // Refilters the colliders concerned at once.

    // Layer names and the collision matrix, as in resources/data/layers.json:
    //   {"layers": {"SceneObj": 8, ...}, "ignore": [["DragObj", "*"], ...], "collide": [...]}
    // Every pair collides unless ignored; "collide" re-enables pairs after that; "*" is every layer.
    // Names go to Layers::Define. Fails naming the member, and then changes nothing.
    [[nodiscard]] Result<void> ApplyLayerSettings(const nlohmann::json& settings);
    [[nodiscard]] Result<void> LoadLayerSettings(std::string_view resourcePath = "data/layers");

    PhysicsStats Stats() const;

    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

private:
    PhysicsWorld();
    ~PhysicsWorld();
    friend detail::WorldCore& detail::Core();
    std::unique_ptr<detail::WorldCore> core_;
};

}  // namespace eng
