// UI animator states and the built-in pop-up clips.
#include "engine/ui/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/resources/detail/TemplateFields.h"
#include "engine/ui/Canvas.h"

namespace eng {
namespace {

// clang-format off
const std::vector<std::pair<std::string_view, Ease>> kEases = {
    {"Linear", Ease::Linear}, {"InSine", Ease::InSine}, {"OutSine", Ease::OutSine},
    {"InOutSine", Ease::InOutSine}, {"InQuad", Ease::InQuad}, {"OutQuad", Ease::OutQuad},
    {"InOutQuad", Ease::InOutQuad}, {"InCubic", Ease::InCubic}, {"OutCubic", Ease::OutCubic},
    {"InBack", Ease::InBack}, {"OutBack", Ease::OutBack}, {"OutElastic", Ease::OutElastic},
};
// clang-format on

AnimTrack MakeTrack(std::string path, AnimProperty property, Ease ease, std::vector<AnimKey> keys) {
    return AnimTrack{std::move(path), property, ease, std::move(keys)};
}

}  // namespace

// Walks the keys from the front and eases between the first pair that brackets timeSec. This
// relies on ascending key times, which FromJson enforces but AddState does not check. A track
// without keys gives a default Vec2.
Vec2 AnimTrack::Sample(float timeSec) const {
    if (keys.empty()) {
        return {};
    }
    if (timeSec <= keys.front().timeSec) {
        return keys.front().value;
    }
    for (size_t i = 1; i < keys.size(); ++i) {
        const AnimKey& a = keys[i - 1];
        const AnimKey& b = keys[i];
        // The strict comparison steps past keys that share a time, so two keys at 0.2 s make a
        // jump: just before 0.2 s the value nears the first of them, and at 0.2 s it is the
        // second.
        if (timeSec < b.timeSec) {
            float span = b.timeSec - a.timeSec;
            // With ArrowShake at 0.2 s, the keys at 0 and 0.4 s give a fraction of 0.5, and
            // InOutSine keeps it at 0.5, so y is 8 of 16. An ease such as OutBack may return more
            // than 1, which carries the value past key b.
            float t = span > 0 ? EaseValue(ease, (timeSec - a.timeSec) / span) : 1.0f;
            return a.value + (b.value - a.value) * t;
        }
    }
    return keys.back().value;
}

// The state's own members report through f and each track through its own tf, whose label carries
// the state name and track index. The first track that fails ends the read and its error is
// returned.
Result<AnimatorState> AnimatorState::FromJson(const nlohmann::json& j) {
    AnimatorState state;
    detail::TemplateFields f(j, "Animator state");
    f.Read("name", state.name);
    f.Read("loop", state.loop);
    f.Read("next", state.next);
    // A negative value means no length was given, so the length found from the keys stays in
    // force.
    float length = -1;
    f.Read("length", length);
    if (f.Ok() && state.name.empty()) {
        f.Error("name", "missing; every state needs a name");
    }
    const nlohmann::json* tracks = f.Find("tracks");
    if (tracks != nullptr && !tracks->is_array()) {
        f.Error("tracks", fmt::format("expected an array, got {}", tracks->dump()));
    }
    for (size_t i = 0; f.Ok() && tracks != nullptr && i < tracks->size(); ++i) {
        const nlohmann::json& tj = (*tracks)[i];
        std::string where = fmt::format("Animator state '{}': tracks/{}", state.name, i);
        detail::TemplateFields tf(tj, where);
        AnimTrack track;
        tf.Read("path", track.path);
        // ReadEnum's names must stay in the order of AnimProperty's enumerators, because the index
        // is cast straight to the enum below. The -1 tells a missing property from scale, which is
        // index 0.
        int property = -1;
        tf.ReadEnum("property", property, {"scale", "alpha", "position"});
        if (tf.Ok() && property < 0) {
            tf.Error("property", "missing; expected scale, alpha or position");
        }
        // The max keeps the cast within the enum when the property could not be read; tf already
        // holds an error by then, so the track is not kept.
        track.property = static_cast<AnimProperty>(std::max(property, 0));
        std::string ease = "Linear";
        tf.Read("ease", ease);
        auto e = std::find_if(kEases.begin(), kEases.end(), [&](const auto& p) { return p.first == ease; });
        if (e == kEases.end()) {
            tf.Error("ease", fmt::format("'{}' is not an ease (Linear, OutQuad, OutBack, ...)", ease));
        } else {
            track.ease = e->second;
        }
        const size_t width = track.property == AnimProperty::Position ? 3 : 2;
        const nlohmann::json* keys = tf.Find("keys");
        // Refusing an empty array here is what lets the length computation below call keys.back().
        if (tf.Ok() && (keys == nullptr || !keys->is_array() || keys->empty())) {
            tf.Error("keys", "expected a non-empty array of keys");
        }
        // tf.Ok() has to come first: it ends the loop at the first bad key, and it keeps a null
        // keys pointer from being dereferenced.
        for (size_t k = 0; tf.Ok() && k < keys->size(); ++k) {
            auto v = detail::TemplateFields::ParseFloats((*keys)[k]);
            if (!v || v->size() != width) {
                // Key times may repeat but not go back; equal times are how a clip writes an
                // instant jump.
                tf.Error("keys", fmt::format("key {} is {}; expected [{}]", k, (*keys)[k].dump(),
                                             width == 3 ? "time, x, y" : "time, value"));
            } else if (!track.keys.empty() && (*v)[0] < track.keys.back().timeSec) {
                tf.Error("keys", fmt::format("key {} at {} s comes before the previous key", k, (*v)[0]));
            } else {
                track.keys.push_back({(*v)[0], {(*v)[1], width == 3 ? (*v)[2] : 0.0f}});
            }
        }
        if (Result<void> read = tf.Finish(); !read) {
            return read.error();
        }
        // The longest track sets the default length: tracks ending at 0.25 s and 0.15 s give 0.25
        // s, and the shorter one holds its last key for the rest.
        state.lengthSec = std::max(state.lengthSec, track.keys.back().timeSec);
        state.tracks.push_back(std::move(track));
    }
    if (Result<void> read = f.Finish(); !read) {
        return read.error();
    }
    // An explicit length wins in both directions. A shorter one cuts off later keys, a longer one
    // holds the last values, and 0 ends the state as soon as it is entered.
    if (length >= 0) {
        state.lengthSec = length;
    }
    return state;
}

void Animator::AddState(AnimatorState state) {
    // Dropping the name from the built-in list makes the state the caller's own, so a later
    // AddBuiltInStates leaves it alone. It must happen before state is moved from.
    std::erase(builtInNames_, state.name);
    int i = Find(state.name);
    if (i >= 0) {
        states_[i] = std::move(state);
    } else {
        states_.push_back(std::move(state));
    }
}

const AnimatorState* Animator::GetState(std::string_view name) const {
    int i = Find(name);
    return i >= 0 ? &states_[i] : nullptr;
}

// Names stay unique because both places that append to states_ look the name up here first.
int Animator::Find(std::string_view name) const {
    for (size_t i = 0; i < states_.size(); ++i) {
        if (states_[i].name == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Animator::AddBuiltInStates(std::string_view scaleTarget) {
    const std::string target(scaleTarget);
    using P = AnimProperty;
    // The pop: from 0.6 with OutBack's overshoot (about 4 % past full size at 0.6 of the way),
    // while the alpha comes in over the first 0.15 s so the small first frames are already faint.
    std::vector<AnimatorState> builtIns = {
        {std::string(UIAnimHash::kPopUpIdle),
         0,
         false,
         "",
         {MakeTrack(target, P::Scale, Ease::Linear, {{0, {1, 0}}}),
          MakeTrack("", P::Alpha, Ease::Linear, {{0, {1, 0}}})}},
        {std::string(UIAnimHash::kPopUpIn),
         0.25f,
         false,
         std::string(UIAnimHash::kPopUpIdle),
         {MakeTrack(target, P::Scale, Ease::OutBack, {{0, {0.6f, 0}}, {0.25f, {1, 0}}}),
          MakeTrack("", P::Alpha, Ease::OutQuad, {{0, {0, 0}}, {0.15f, {1, 0}}})}},
        {std::string(UIAnimHash::kPopUpOut),
         0.15f,
         false,
         std::string(UIAnimHash::kFinished),
         {MakeTrack(target, P::Scale, Ease::InQuad, {{0, {1, 0}}, {0.15f, {0.8f, 0}}}),
          MakeTrack("", P::Alpha, Ease::InQuad, {{0, {1, 0}}, {0.15f, {0, 0}}})}},
        {std::string(UIAnimHash::kFinished), 0, false, "", {}},
        {std::string(UIAnimHash::kArrowShake),
         0.8f,
         true,
         "",
         {MakeTrack("", P::Position, Ease::InOutSine, {{0, {0, 0}}, {0.4f, {0, 16}}, {0.8f, {0, 0}}})}},
        {std::string(UIAnimHash::kArrowIdle),
         0,
         false,
         "",
         {MakeTrack("", P::Position, Ease::Linear, {{0, {0, 0}}})}},
    };
    // Merges by name: an unknown name is appended and recorded as built-in, a recorded one is
    // replaced with the new target, and one that is present but not recorded belongs to a template
    // or caller and is kept.
    for (AnimatorState& s : builtIns) {
        int i = Find(s.name);
        bool wasBuiltIn =
            std::find(builtInNames_.begin(), builtInNames_.end(), s.name) != builtInNames_.end();
        if (i < 0) {
            // Copy the name before the move below empties s.
            builtInNames_.push_back(s.name);
            states_.push_back(std::move(s));
        } else if (wasBuiltIn) {
            states_[i] = std::move(s);
        }
    }
}

// Playing the state that is already current restarts it. An unknown name leaves the current state,
// its time and the pose untouched.
bool Animator::Play(std::string_view state, float normalizedTime) {
    int i = Find(state);
    if (i < 0) {
        ENG_LOG_WARN("ui", "Animator '{}': Play('{}'): no such state", Name(), state);
        return false;
    }
    // The current state is held by name, not by pointer or index, so it survives states_ growing
    // or the state being replaced.
    current_ = states_[i].name;
    timeSec_ = std::clamp(normalizedTime, 0.0f, 1.0f) * states_[i].lengthSec;
    Pose(states_[i], timeSec_);
    return true;
}

// An unknown or unset state counts as complete and gives 1. The ratio is not clamped: a
// non-looping state without a next also keeps counting past 1 while it holds its last pose.
float Animator::NormalizedTime() const {
    const AnimatorState* s = GetState(current_);
    return s != nullptr && s->lengthSec > 0 ? timeSec_ / s->lengthSec : 1.0f;
}

void Animator::Pose(const AnimatorState& state, float timeSec) {
    // Until the end of the frame a destroyed window is still updated, but its parts are already
    // gone from lookups: there is nothing left to pose.
    if (IsDestroying()) {
        return;
    }
    for (const AnimTrack& track : state.tracks) {
        Transform* t = track.path.empty() ? GetTransform() : GetTransform()->Find(track.path);
        if (t == nullptr) {
            ENG_LOG_WARN_EVERY(5.0, "ui", "Animator '{}': state '{}': no child '{}'", Name(), state.name,
                               track.path);
            continue;
        }
        Vec2 v = track.Sample(timeSec);
        GameObject* obj = t->GetGameObject();
        switch (track.property) {
            case AnimProperty::Scale:
                // Only x and y follow the track; z keeps whatever scale the object had.
                t->SetLocalScale({v.x, v.x, t->LocalScale().z});
                break;
            case AnimProperty::Alpha: {
                CanvasGroup* group = obj->GetComponent<CanvasGroup>();
                // Adding the group on demand lets an alpha track work on an object whose template
                // has no CanvasGroup.
                if (group == nullptr) {
                    group = obj->AddComponent<CanvasGroup>();
                }
                group->alpha = std::clamp(v.x, 0.0f, 1.0f);
                break;
            }
            case AnimProperty::Position: {
                auto* rt = obj->GetComponent<RectTransform>();
                if (rt == nullptr) {
                    break;
                }
                // Offsets are remembered per rect, not per state, so ArrowIdle can take back what
                // ArrowShake applied. With a rest y of 100 and 10 applied, a new offset of 16
                // gives 110 - 10 + 16 = 116. A state with no position track leaves the last offset
                // in place.
                auto it = std::find_if(offsets_.begin(), offsets_.end(),
                                       [&](const Offset& o) { return o.rect.Get() == rt; });
                if (it == offsets_.end()) {
                    offsets_.push_back({rt, {}});
                    // Take the iterator again, since push_back may have moved the storage.
                    it = offsets_.end() - 1;
                }
                // Offsets, not absolute positions: the same clip shakes an arrow wherever it sits.
                rt->anchoredPosition = rt->anchoredPosition - it->applied + v;
                it->applied = v;
                break;
            }
        }
    }
}

void Animator::Awake() {
    if (builtIn_) {
        AddBuiltInStates(popUpTarget_);
    }
}

// Each enable starts the default state from its beginning, whatever was playing before.
void Animator::OnEnable() {
    if (!defaultState.empty()) {
        Play(defaultState);
    }
}

void Animator::Update() {
    float dt = (unscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime()) * speed;
    // A chain of empty states that point at each other must not spin forever within one frame.
    for (int hops = 0; hops < 8 && !current_.empty(); ++hops) {
        int i = Find(current_);
        if (i < 0) {
            return;
        }
        const AnimatorState& s = states_[i];
        timeSec_ += dt;
        // The frame's time is spent once; later passes of the loop advance only by the overflow
        // set at the bottom.
        dt = 0;
        if (s.loop && s.lengthSec > 0) {
            // timeSec_ itself is not wrapped, so NormalizedTime can count loops: 2.0 s into a 0.8
            // s clip poses 0.4 s and reports 2.5.
            Pose(s, std::fmod(timeSec_, s.lengthSec));
            return;
        }
        // Pose the exact end before moving on, so a long frame cannot skip the last keys. Finished
        // has no tracks and depends on this to hold PopUpOut's final look.
        Pose(s, std::min(timeSec_, s.lengthSec));
        if (timeSec_ < s.lengthSec || s.next.empty()) {
            return;
        }
        // Must be read before Play resets timeSec_. PopUpIn at 0.24 s plus a 0.03 s frame reaches
        // 0.27 s, so 0.02 s carries over into PopUpIdle.
        float overflow = timeSec_ - s.lengthSec;
        std::string next = s.next;  // Play may not invalidate s, but keep the name safe anyway.
        if (!Play(next)) {
            return;
        }
        dt = overflow;
    }
}

int32_t Animator::StringToHash(std::string_view name) {
    uint32_t h = 2166136261u;
    // Reading bytes as unsigned gives the same hash whether the platform's char is signed or not.
    // The result may be negative after the cast.
    for (unsigned char c : name) {
        h = (h ^ c) * 16777619u;
    }
    return static_cast<int32_t>(h);
}

Result<void> Animator::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "Animator");
    f.Read("defaultState", defaultState);
    f.Read("unscaledTime", unscaledTime);
    f.Read("speed", speed);
    f.Read("popUpTarget", popUpTarget_);
    f.Read("builtIn", builtIn_);
    if (const nlohmann::json* states = f.Find("states")) {
        if (!states->is_array()) {
            f.Error("states", fmt::format("expected an array of states, got {}", states->dump()));
        }
        for (size_t i = 0; f.Ok() && i < states->size(); ++i) {
            Result<AnimatorState> s = AnimatorState::FromJson((*states)[i]);
            if (!s) {
                f.Error(fmt::format("states/{}", i), s.error().message);
            } else {
                // Of two listed states with the same name, the later one wins.
                AddState(std::move(*s));
            }
        }
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative speeds.
    if (f.Ok() && !(speed > 0)) {
        f.Error("speed", fmt::format("{}; expected > 0", speed));
    }
    return f.Finish();
}

}  // namespace eng
