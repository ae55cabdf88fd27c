// ParticleBurst: a one-shot burst of round sprites flying out from the GameObject (merges, coins,
// sparkles), simulated here and drawn by the renderer as camera-facing quads. Deterministic: each
// burst draws from its own seeded generator, never the game's Random. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Vec.h"

namespace eng {

struct Texture;

struct Particle {
    Vec3 position;  // World space.
    Vec3 velocity;  // World units per second.
    float ageSec = 0;
    float lifetimeSec = 1;
    float size = 0.2f;
};

class ParticleBurst final : public Component {
public:
    int count = 24;  // Particles per Play.
    Color color = Color::White();
    Color endColor{1, 1, 1, 0};  // Colour at the end of a particle's life (fades out by default).
    float speed = 4;             // Initial speed, world units per second (each particle 0.5x..1x).
    float lifetimeSec = 0.6f;    // Each particle 0.7x..1x.
    float size = 0.25f;          // World units.
    float gravity = 0;           // Downward acceleration, units per second squared (world -y).
    bool playOnAwake = true;
    bool destroyWhenDone = false;  // Destroys the GameObject once the last particle dies.
    uint32_t seed = 1;
    std::shared_ptr<const Texture> texture;  // Null: a soft round dot.

    void Play();  // Emits `count` particles now (adds to any still flying).
    bool IsPlaying() const { return !particles_.empty(); }
    const std::vector<Particle>& Particles() const { return particles_; }  // Valid until Update.
    Color ColorAt(const Particle& p) const;  // Interpolated over the particle's life.

    // Fields: count, color, endColor, speed, lifetime, size, gravity, playOnAwake, destroyWhenDone,
    // seed, texture (a resource path).
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Start() override;
    void Update() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    float NextUnit();  // Uniform in [0, 1).

    std::vector<Particle> particles_;
    uint32_t state_ = 0;
    int listSlot_ = -1;
};

}  // namespace eng
