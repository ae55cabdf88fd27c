// Particle bursts: emission and the per-frame simulation (scaled time, so a paused game freezes them).
#include "engine/render/ParticleBurst.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/RenderLists.h"
#include "engine/resources/detail/TemplateFields.h"

namespace eng {

// Emits particles from a private random sequence, moves and ages them each frame, and removes them
// when their life is over. Play appends to the list, Update shrinks it, and ColorAt is a pure
// lookup for whoever draws. The sequence starts from seed at the first draw and then runs on, so a
// second Play gives different particles and a later change of seed has no effect. Shifting to 24
// bits makes every result exact in a float and keeps it below 1.
float ParticleBurst::NextUnit() {
    // xorshift32: tiny, and the same on every platform.
    if (state_ == 0) {
        state_ = seed != 0 ? seed : 0x9E3779B9u;
    }
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return float(state_ >> 8) / float(1u << 24);
}

void ParticleBurst::Play() {
    Vec3 origin = GetTransform()->Position();
    for (int i = 0; i < count; ++i) {
        // Uniform over the sphere: z uniform in [-1, 1], angle uniform.
        float z = NextUnit() * 2 - 1;
        float a = NextUnit() * 6.2831853f;
        // Radius of the sphere's slice at z: z = 0.6 gives r = 0.8. The max guards the root
        // against a rounding error below zero.
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        Vec3 dir{r * std::cos(a), r * std::sin(a), z};
        Particle p;
        p.position = origin;
        p.velocity = dir * (speed * (0.5f + 0.5f * NextUnit()));
        p.lifetimeSec = lifetimeSec * (0.7f + 0.3f * NextUnit());
        p.size = size * (0.7f + 0.3f * NextUnit());
        particles_.push_back(p);
    }
}

Color ParticleBurst::ColorAt(const Particle& p) const {
    // At age 0.3 of 0.6 seconds t is 0.5; a lifetime of zero or less gives the end colour.
    float t = p.lifetimeSec > 0 ? std::clamp(p.ageSec / p.lifetimeSec, 0.0f, 1.0f) : 1.0f;
    return {color.r + (endColor.r - color.r) * t, color.g + (endColor.g - color.g) * t,
            color.b + (endColor.b - color.b) * t, color.a + (endColor.a - color.a) * t};
}

void ParticleBurst::Start() {
    if (playOnAwake) {
        Play();
    }
}

void ParticleBurst::Update() {
    // Returning here also means that a burst which has never played does not destroy its
    // GameObject.
    if (particles_.empty()) {
        return;
    }
    float dt = Time::DeltaTime();
    for (Particle& p : particles_) {
        p.ageSec += dt;
        // Velocity changes before position, so gravity already acts on this frame's step.
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    std::erase_if(particles_, [](const Particle& p) { return p.ageSec >= p.lifetimeSec; });
    if (particles_.empty() && destroyWhenDone) {
        Object::Destroy(GetGameObject());
    }
}

void ParticleBurst::OnEnable() {
    detail::RenderLists::Particles().Add(this, listSlot_);
}
void ParticleBurst::OnDisable() {
    detail::RenderLists::Particles().Remove(listSlot_);
}

Result<void> ParticleBurst::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "ParticleBurst", detail::UnknownFields::Allow);
    f.Read("count", count);
    f.Read("color", color);
    f.Read("endColor", endColor);
    f.Read("speed", speed);
    f.Read("lifetime", lifetimeSec);
    f.Read("size", size);
    f.Read("gravity", gravity);
    f.Read("playOnAwake", playOnAwake);
    f.Read("destroyWhenDone", destroyWhenDone);
    int s = static_cast<int>(seed);
    f.Read("seed", s);
    seed = static_cast<uint32_t>(s);
    std::string tex;
    f.Read("texture", tex);
    if (!tex.empty() && f.Ok()) {
        Result<std::shared_ptr<const Texture>> loaded = LoadTexture(tex);
        if (!loaded) {
            f.Error("texture", loaded.error().message);
        } else {
            texture = *loaded;
        }
    }
    if (f.Ok() && (count < 0 || count > 10000)) {
        f.Error("count", fmt::format("{}; expected 0..10000", count));
    }
    return f.Finish();
}

}  // namespace eng
