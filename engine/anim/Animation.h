// Animation: named clips of keyframed transform tracks (position, rotation, scale of the object or
// of a child by path) played by name at a speed: a toy's birth pop, a chest's shake, a coin's spin.
// Keys interpolate linearly; rotation keys are Euler degrees interpolated per axis, so a track from
// 0 to 360 spins once. Clips come from template fields or code. Advanced once per Update on scaled
// time (unscaledTime: real time, for windows that animate while the game is paused). Game thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/math/Vec.h"

namespace eng {

enum class TrackProperty { Position, Rotation, Scale };  // Local values; rotation in Euler degrees.

struct Keyframe {
    float timeSec = 0;
    Vec3 value;
};

struct AnimationTrack {
    std::string path;  // Child path below the animated object ("lid", "body/eye"); empty: the object.
    TrackProperty property = TrackProperty::Position;
    std::vector<Keyframe> keys;        // Ascending time.
    Vec3 Sample(float timeSec) const;  // Clamped to the first and last key; zero with no keys.
};

struct AnimationClip {
    std::string name;
    float lengthSec = 0;
    bool loop = false;
    std::vector<AnimationTrack> tracks;

    // Reads {"name", "length" (default: the last key's time), "loop", "tracks": [{"path",
    // "property": "position" | "rotation" | "scale", "keys": [[t, x, y, z], ...]}]}. Keys must be in
    // ascending time. Fails naming the member.
    [[nodiscard]] static Result<AnimationClip> FromJson(const nlohmann::json& j);
};

class Animation final : public Component {
public:
    void AddClip(AnimationClip clip);                           // Replaces a clip of the same name.
    const AnimationClip* GetClip(std::string_view name) const;  // Null when unknown; valid until AddClip.
    float ClipLength(std::string_view name) const;              // Seconds at speed 1; -1 when unknown.

    // Starts `name` from its beginning at `speed` (> 0), posing the first frame now. Unknown
    // names are refused with a warning and return false.
    bool Play(std::string_view name, float speed = 1);
    void Stop();  // Leaves the current pose.
    bool IsPlaying() const { return playing_ >= 0; }
    bool IsPlaying(std::string_view name) const;
    float PlayingTimeSec() const { return timeSec_; }  // Clip time of the playing clip.
    // Poses the object as clip `name` at `timeSec` without playing it.
    void Sample(std::string_view name, float timeSec);

    std::string playAutomatically;  // Clip played when the component starts; empty: none.
    bool unscaledTime = false;

    // Raised with the clip's name when a non-looping clip reaches its end.
    Event<const std::string&> onFinished;

    // Fields: clips [clip objects, or resource paths of clip files], playAutomatically, speed,
    // unscaledTime.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Start() override;
    void Update() override;

private:
    void Apply(const AnimationClip& clip, float timeSec);
    int Find(std::string_view name) const;

    std::vector<AnimationClip> clips_;
    int playing_ = -1;
    float timeSec_ = 0;
    float speed_ = 1;
    float autoSpeed_ = 1;
};

}  // namespace eng
