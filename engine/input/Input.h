// Input: the pointer (mouse or first finger) and keys as the game reads them during a frame.
// The platform layer (SDL window, or the headless driver in tests) queues raw events; the frame
// loop applies them once at the start of each frame. Screen coordinates are pixels with the origin
// at the bottom-left, y up. Game thread only.
#pragma once

#include <vector>

#include "engine/core/ProcessReset.h"
#include "engine/math/Vec.h"

namespace eng {

// Escape is Android's back.
enum class KeyCode { Escape, Return, Space, Backspace, Left, Right, Up, Down, Count };

struct PointerEvent {
    enum class Type { Down, Move, Up };
    Type type = Type::Move;
    Vec2 position;  // Screen pixels, origin bottom-left.
    int fingerId = 0;
};

class Input {
public:
    static Vec2 MousePosition() { return position_; }
    static bool GetMouseButtonDown(int button = 0) { return button == 0 && pressedThisFrame_; }
    static bool GetMouseButton(int button = 0) { return button == 0 && held_; }
    static bool GetMouseButtonUp(int button = 0) { return button == 0 && releasedThisFrame_; }
    static int TouchCount() { return held_ ? 1 : 0; }
    static bool GetKeyDown(KeyCode key) { return keyDown_[static_cast<int>(key)]; }
    static bool GetKey(KeyCode key) { return keyHeld_[static_cast<int>(key)]; }
    static bool GetKeyUp(KeyCode key) { return keyUp_[static_cast<int>(key)]; }
    // This frame's pointer events in order (the UI event system replays them).
    static const std::vector<PointerEvent>& FramePointerEvents() { return frameEvents_; }

    // Platform side: queue events as they arrive; they take effect at the next BeginFrame.
    static void QueuePointer(PointerEvent event) { queuedPointer_.push_back(event); }
    static void QueueKey(KeyCode key, bool down) { queuedKeys_.push_back({key, down}); }
    // Frame loop: applies queued events; a press and release in one frame both show this frame.
    static void BeginFrame();
    static void Reset();

private:
    struct KeyEvent {
        KeyCode key;
        bool down;
    };
    static constexpr int kKeys = static_cast<int>(KeyCode::Count);
    static inline Vec2 position_;
    static inline bool held_ = false;
    static inline bool pressedThisFrame_ = false;
    static inline bool releasedThisFrame_ = false;
    static inline bool keyDown_[kKeys] = {};
    static inline bool keyHeld_[kKeys] = {};
    static inline bool keyUp_[kKeys] = {};
    static inline std::vector<PointerEvent> queuedPointer_;
    static inline std::vector<PointerEvent> frameEvents_;
    static inline std::vector<KeyEvent> queuedKeys_;
};

inline const ProcessReset::Entry kInputReset{"Input", ResetStage::Engine, [] { Input::Reset(); }};

}  // namespace eng
