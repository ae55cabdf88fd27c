// Typed text between the platform layer and the UI.
#include "engine/input/TextInput.h"

#include <utility>

namespace eng {

void TextInput::QueueText(std::string utf8) {
    queued_ += utf8;
}

void TextInput::BeginFrame() {
    frameText_ = std::exchange(queued_, std::string());
}

void TextInput::Reset() {
    active_ = false;
    queued_.clear();
    frameText_.clear();
}

}  // namespace eng
