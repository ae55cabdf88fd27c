// Entry points between the UI's parts that are not public API.
#pragma once

namespace eng {
class Component;
}

namespace eng::uidetail {

void ProcessPointerEvents();  // The Input-phase hook: this frame's pointer events.
// A press began on `pressed` (null: on nothing that handles it); a focused input field elsewhere
// ends its edit.
void EndEditUnless(const Component* pressed);

}  // namespace eng::uidetail
