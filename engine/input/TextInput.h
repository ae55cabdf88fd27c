// TextInput: typed text (UTF-8, IME-composed Chinese included) for the focused input field. The
// platform layer queues SDL_TEXTINPUT strings with QueueText and shows the soft keyboard while
// IsActive(); the UI's input hook moves the queue into FrameText once per frame. Game thread only.
#pragma once

#include <string>

#include "engine/core/ProcessReset.h"

namespace eng {

class TextInput {
public:
    static void Start() { active_ = true; }  // An input field took focus.
    static void Stop() { active_ = false; }
    static bool IsActive() { return active_; }

    static void QueueText(std::string utf8);                      // Platform side: appended in arrival order.
    static void BeginFrame();                                     // Moves the queued text into FrameText.
    static const std::string& FrameText() { return frameText_; }  // Valid until the next BeginFrame.
    static void Reset();

private:
    static inline bool active_ = false;
    static inline std::string queued_;
    static inline std::string frameText_;
};

inline const ProcessReset::Entry kTextInputReset{"TextInput", ResetStage::Engine, [] { TextInput::Reset(); }};

}  // namespace eng
