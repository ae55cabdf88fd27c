// Applying queued input at the start of a frame.
#include "engine/input/Input.h"

namespace eng {

void Input::BeginFrame() {
    pressedThisFrame_ = false;
    releasedThisFrame_ = false;
    for (int i = 0; i < kKeys; ++i) {
        keyDown_[i] = keyUp_[i] = false;
    }
    frameEvents_.clear();
    frameEvents_.swap(queuedPointer_);
    for (const PointerEvent& e : frameEvents_) {
        // Only the first finger drives the pointer, as the game expects one touch at a time.
        if (e.fingerId != 0) {
            continue;
        }
        position_ = e.position;
        if (e.type == PointerEvent::Type::Down) {
            held_ = true;
            pressedThisFrame_ = true;
        } else if (e.type == PointerEvent::Type::Up && held_) {
            held_ = false;
            releasedThisFrame_ = true;
        }
    }
    for (const KeyEvent& k : queuedKeys_) {
        int i = static_cast<int>(k.key);
        if (k.down && !keyHeld_[i]) {
            keyDown_[i] = true;
            keyHeld_[i] = true;
        } else if (!k.down && keyHeld_[i]) {
            keyUp_[i] = true;
            keyHeld_[i] = false;
        }
    }
    queuedKeys_.clear();
}

void Input::Reset() {
    queuedPointer_.clear();
    frameEvents_.clear();
    queuedKeys_.clear();
    held_ = pressedThisFrame_ = releasedThisFrame_ = false;
    position_ = {};
    for (int i = 0; i < kKeys; ++i) {
        keyDown_[i] = keyHeld_[i] = keyUp_[i] = false;
    }
}

}  // namespace eng
