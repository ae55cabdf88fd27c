// Clip sampling and playback.
#include "engine/anim/Animation.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/resources/Resources.h"
#include "engine/resources/detail/TemplateFields.h"

namespace eng {
namespace {

// Float steps of dt * speed add up to slightly less than the length; without the slack a clip
// would overrun by a frame at some speeds.
constexpr float kEndSlackSec = 1e-4f;

// Reads one track. Problems are noted in f and come out as an error through Finish at the end; the
// index serves only to name the spot in messages.
Result<AnimationTrack> TrackFromJson(const nlohmann::json& j, size_t index) {
    std::string where = fmt::format("tracks/{}", index);
    detail::TemplateFields f(j, "AnimationClip", detail::UnknownFields::Allow);
    AnimationTrack track;
    f.Read("path", track.path);
    // Kept when the field is absent, so a track without a property moves the position.
    std::string property = "position";
    f.Read("property", property);
    if (property == "position") {
        track.property = TrackProperty::Position;
    } else if (property == "rotation") {
        track.property = TrackProperty::Rotation;
    } else if (property == "scale") {
        track.property = TrackProperty::Scale;
    } else {
        f.Error(where + "/property", fmt::format("'{}'; expected position, rotation or scale", property));
    }
    const nlohmann::json* keys = f.Find("keys");
    if (keys == nullptr || !keys->is_array()) {
        f.Error(where + "/keys", "expected [[t, x, y, z], ...]");
    } else {
        // Stops at the first problem, including a bad property noted above.
        for (size_t k = 0; k < keys->size() && f.Ok(); ++k) {
            auto xs = detail::TemplateFields::ParseFloats((*keys)[k]);
            if (!xs || xs->size() != 4) {
                f.Error(fmt::format("{}/keys/{}", where, k),
                        fmt::format("expected [t, x, y, z], got {}", (*keys)[k].dump()));
            } else if (!track.keys.empty() && (*xs)[0] < track.keys.back().timeSec) {
                f.Error(fmt::format("{}/keys/{}", where, k), "keys must be in ascending time");
            } else {
                // The entry [0.5, 1, 2, 3] becomes time 0.5 with value (1, 2, 3). Only a time
                // earlier than the previous key is refused; two keys at the same time are allowed
                // and make the value jump.
                track.keys.push_back({(*xs)[0], {(*xs)[1], (*xs)[2], (*xs)[3]}});
            }
        }
    }
    if (Result<void> ok = f.Finish(); !ok) {
        return ok.error();
    }
    return track;
}

}  // namespace

// Holds the first value before the first key and the last value after the last one. A track
// without keys yields a default Vec3. The search relies on keys being in ascending time.
Vec3 AnimationTrack::Sample(float timeSec) const {
    if (keys.empty()) {
        return {};
    }
    if (timeSec <= keys.front().timeSec) {
        return keys.front().value;
    }
    if (timeSec >= keys.back().timeSec) {
        return keys.back().value;
    }
    // Finds the first key strictly later than timeSec. The two early returns ensure that it exists
    // and has a predecessor. With keys at 0, 1 and 3 and time 1.5, a is the key at 1, b the key at
    // 3, and t is 0.25.
    auto next = std::upper_bound(keys.begin(), keys.end(), timeSec,
                                 [](float t, const Keyframe& k) { return t < k.timeSec; });
    const Keyframe& b = *next;
    const Keyframe& a = *(next - 1);
    float span = b.timeSec - a.timeSec;
    float t = span > 0 ? (timeSec - a.timeSec) / span : 1.0f;
    return Vec3::LerpUnclamped(a.value, b.value, t);
}

Result<AnimationClip> AnimationClip::FromJson(const nlohmann::json& j) {
    detail::TemplateFields f(j, "AnimationClip", detail::UnknownFields::Allow);
    AnimationClip clip;
    f.Read("name", clip.name);
    // A negative value means that no length was given; it is worked out from the keys further
    // down.
    float length = -1;
    f.Read("length", length);
    f.Read("loop", clip.loop);
    if (const nlohmann::json* tracks = f.Find("tracks"); tracks != nullptr && f.Ok()) {
        if (!tracks->is_array()) {
            f.Error("tracks", "expected an array of tracks");
        }
        for (size_t i = 0; f.Ok() && tracks->is_array() && i < tracks->size(); ++i) {
            Result<AnimationTrack> track = TrackFromJson((*tracks)[i], i);
            if (!track) {
                return track.error();
            }
            clip.tracks.push_back(std::move(*track));
        }
    }
    if (f.Ok() && clip.name.empty()) {
        f.Error("name", "a clip needs a name");
    }
    if (Result<void> ok = f.Finish(); !ok) {
        return ok.error();
    }
    // Keys are in ascending time, so the last key of a track is its latest. Tracks ending at 0.8
    // and 1.2 give a length of 1.2; a clip without keys gets 0.
    if (length < 0) {
        length = 0;
        for (const AnimationTrack& t : clip.tracks) {
            if (!t.keys.empty()) {
                length = std::max(length, t.keys.back().timeSec);
            }
        }
    }
    clip.lengthSec = length;
    return clip;
}

int Animation::Find(std::string_view name) const {
    for (size_t i = 0; i < clips_.size(); ++i) {
        if (clips_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// A clip with a known name replaces the old one in its slot, so playing_ keeps pointing at the
// same name. Several clips of one name never coexist through this path.
void Animation::AddClip(AnimationClip clip) {
    if (int i = Find(clip.name); i >= 0) {
        clips_[static_cast<size_t>(i)] = std::move(clip);
    } else {
        clips_.push_back(std::move(clip));
    }
}

// The pointer leads into clips_ and may dangle after the next AddClip, so use it at once and do
// not store it.
const AnimationClip* Animation::GetClip(std::string_view name) const {
    int i = Find(name);
    return i >= 0 ? &clips_[static_cast<size_t>(i)] : nullptr;
}

// Returns -1 for an unknown clip, which sets it apart from a clip of length 0.
float Animation::ClipLength(std::string_view name) const {
    const AnimationClip* clip = GetClip(name);
    return clip != nullptr ? clip->lengthSec : -1.0f;
}

bool Animation::IsPlaying(std::string_view name) const {
    return playing_ >= 0 && clips_[static_cast<size_t>(playing_)].name == name;
}

// Starts from time 0 even if the clip is already playing, and shows the first pose at once instead
// of waiting for Update. An unknown name leaves the current playback running.
bool Animation::Play(std::string_view name, float speed) {
    int i = Find(name);
    if (i < 0) {
        ENG_LOG_WARN("anim", "Animation::Play('{}') on '{}': no such clip", name, Name());
        return false;
    }
    playing_ = i;
    // Zero and negative speeds fall back to 1, so time never runs backwards in Update.
    speed_ = speed > 0 ? speed : 1.0f;
    timeSec_ = 0;
    Apply(clips_[static_cast<size_t>(i)], 0);
    return true;
}

// Leaves the objects in their current pose and does not invoke onFinished.
void Animation::Stop() {
    playing_ = -1;
}

// Poses the objects without changing which clip plays or its time. If a clip is playing, the next
// Update overwrites the tracks they share.
void Animation::Sample(std::string_view name, float timeSec) {
    if (const AnimationClip* clip = GetClip(name)) {
        Apply(*clip, timeSec);
    }
}

void Animation::Apply(const AnimationClip& clip, float timeSec) {
    Transform* root = GetTransform();
    for (const AnimationTrack& track : clip.tracks) {
        // Looked up on each call, so children may be added or removed while a clip plays. An empty
        // path means this object itself.
        Transform* target = track.path.empty() ? root : root->Find(track.path);
        if (target == nullptr) {
            continue;  // A missing child is the template's business; the rest of the clip still plays.
        }
        Vec3 v = track.Sample(timeSec);
        switch (track.property) {
            case TrackProperty::Position:
                target->SetLocalPosition(v);
                break;
            case TrackProperty::Rotation:
                // Angles are blended one by one as plain numbers: halfway from 350 to 10 is 180,
                // not 0. Keys that cross the full turn have to go on counting, as in 350 to 370.
                target->SetLocalEulerAngles(v);
                break;
            case TrackProperty::Scale:
                target->SetLocalScale(v);
                break;
        }
    }
}

// A clip that something else started earlier is left alone.
void Animation::Start() {
    if (!playAutomatically.empty() && !IsPlaying()) {
        Play(playAutomatically, autoSpeed_);
    }
}

void Animation::Update() {
    if (playing_ < 0) {
        return;
    }
    const AnimationClip& clip = clips_[static_cast<size_t>(playing_)];
    // Time is kept in clip seconds: a frame of 0.02 s at speed 2 advances it by 0.04.
    timeSec_ += (unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime()) * speed_;
    if (timeSec_ + kEndSlackSec < clip.lengthSec) {
        Apply(clip, timeSec_);
        return;
    }
    if (clip.loop && clip.lengthSec > 0) {
        // Carries the overshoot into the next round, so loops do not drift: 1.03 in a clip of
        // length 1 goes on at 0.03. A clip of length 0 never gets here, which keeps the divisor
        // above zero.
        timeSec_ = std::fmod(timeSec_, clip.lengthSec);
        Apply(clip, timeSec_);
        return;
    }
    // Applies the exact end, as a frame rarely lands on it.
    Apply(clip, clip.lengthSec);
    timeSec_ = clip.lengthSec;
    // Copied, and playing_ cleared, before the handlers run: a handler may call AddClip, which can
    // move the clips, or Play, whose new clip must not be reset afterwards.
    std::string finished = clip.name;
    playing_ = -1;
    onFinished.Invoke(finished);
}

Result<void> Animation::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "Animation", detail::UnknownFields::Allow);
    f.Read("playAutomatically", playAutomatically);
    f.Read("speed", autoSpeed_);
    f.Read("unscaledTime", unscaledTime);
    if (const nlohmann::json* clips = f.Find("clips"); clips != nullptr && f.Ok()) {
        if (!clips->is_array()) {
            f.Error("clips", "expected an array of clips");
            return f.Finish();
        }
        for (size_t i = 0; i < clips->size(); ++i) {
            const nlohmann::json& entry = (*clips)[i];
            // Starts as a failure only to have a value; both branches below overwrite it.
            Result<AnimationClip> clip = Fail("");
            if (entry.is_string()) {
                // A shared clip file, "clips/birthani".
                Result<std::string> text = Resources::LoadText(entry.get<std::string>());
                if (!text) {
                    return Fail(fmt::format("Animation: clips/{}: {}", i, text.error().message));
                }
                // With exceptions turned off, a syntax error gives a discarded value, which is
                // checked next.
                nlohmann::json parsed = nlohmann::json::parse(*text, nullptr, false);
                if (parsed.is_discarded()) {
                    return Fail(fmt::format("Animation: clips/{}: '{}' is not valid JSON", i,
                                            entry.get<std::string>()));
                }
                clip = AnimationClip::FromJson(parsed);
            } else {
                clip = AnimationClip::FromJson(entry);
            }
            if (!clip) {
                return Fail(fmt::format("Animation: clips/{}: {}", i, clip.error().message));
            }
            AddClip(std::move(*clip));
        }
    }
    // Checked after all clips are in, so the order of the fields does not matter. Clips added
    // earlier through AddClip count too.
    if (f.Ok() && !playAutomatically.empty() && Find(playAutomatically) < 0) {
        f.Error("playAutomatically", fmt::format("no clip named '{}'", playAutomatically));
    }
    return f.Finish();
}

}  // namespace eng
