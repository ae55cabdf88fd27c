// Animator: named states of keyframed UI clips (uniform scale, alpha, anchored-position offset, on
// the object or a child by path). A non-looping state moves on to its `next` state when it ends:
// PopUpIn -> PopUpIdle, PopUpOut -> Finished, which holds. Window code plays "PopUpIn" on show,
// "PopUpOut" on close, and waits for IsInState("Finished"). Built-in clips give every window the
// game's pop; template states of the same name replace them. Real time by default, so windows
// animate while the game is paused. Advanced in Update; Play poses the first frame at once.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Tween.h"
#include "engine/math/Vec.h"

namespace eng {

// The state names windows use (hash them with Animator::StringToHash where ints are wanted).
namespace UIAnimHash {
inline constexpr std::string_view kPopUpIdle = "PopUpIdle";
inline constexpr std::string_view kPopUpIn = "PopUpIn";
inline constexpr std::string_view kPopUpOut = "PopUpOut";
inline constexpr std::string_view kFinished = "Finished";
inline constexpr std::string_view kArrowShake = "ArrowShake";
inline constexpr std::string_view kArrowIdle = "ArrowIdle";
}  // namespace UIAnimHash

enum class AnimProperty { Scale, Alpha, Position };  // Position: offset from the state's start.

struct AnimKey {
    float timeSec = 0;
    Vec2 value;  // Scale and alpha use x.
};

struct AnimTrack {
    std::string path;  // Child below the animated object; empty: the object.
    AnimProperty property = AnimProperty::Scale;
    Ease ease = Ease::Linear;          // Between each pair of keys.
    std::vector<AnimKey> keys;         // Ascending time.
    Vec2 Sample(float timeSec) const;  // Clamped to the first and last keys.
};

struct AnimatorState {
    std::string name;
    float lengthSec = 0;  // Default: the last key's time.
    bool loop = false;
    std::string next;  // Entered when a non-looping state ends; empty: stay.
    std::vector<AnimTrack> tracks;
    // Reads {"name", "length", "loop", "next", "tracks": [{"path", "property": "scale" | "alpha" |
    // "position", "ease", "keys": [[t, v] or [t, x, y], ...]}]}. Fails naming the member.
    [[nodiscard]] static Result<AnimatorState> FromJson(const nlohmann::json& j);
};

class Animator final : public Component {
public:
    bool unscaledTime = true;
    float speed = 1;
    std::string defaultState;  // Played on enable; empty: none until Play.

    void AddState(AnimatorState state);                          // Replaces a state of the same name.
    const AnimatorState* GetState(std::string_view name) const;  // Valid until AddState.
    // The pop-up clips, scaling `scaleTarget` (a child path; empty: this object) and fading this
    // object. States given by a template or AddState are kept; earlier built-ins are replaced, so code
    // can retarget them. Awake calls it unless the template says builtIn false.
    void AddBuiltInStates(std::string_view scaleTarget = {});

    // Enters a state from normalizedTime (0..1), posing it now. Unknown names warn and return false.
    bool Play(std::string_view state, float normalizedTime = 0);
    const std::string& CurrentState() const { return current_; }  // Empty before the first Play.
    bool IsInState(std::string_view state) const { return current_ == state; }
    // Time in the current state over its length; grows past 1 while looping; 1 for empty states.
    float NormalizedTime() const;

    static int32_t StringToHash(std::string_view name);  // FNV-1a, stable across runs.

    // Fields: states [state objects], defaultState, unscaledTime, speed, popUpTarget (child path the
    // built-in pop scales), builtIn (default true).
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Pose(const AnimatorState& state, float timeSec);
    int Find(std::string_view name) const;

    struct Offset {
        ObjRef<Component> rect;  // The RectTransform moved.
        Vec2 applied;
    };
    std::vector<AnimatorState> states_;
    std::vector<std::string> builtInNames_;  // States AddBuiltInStates made (and may remake).
    std::vector<Offset> offsets_;
    std::string current_;
    float timeSec_ = 0;
    bool builtIn_ = true;
    std::string popUpTarget_;
};

}  // namespace eng
