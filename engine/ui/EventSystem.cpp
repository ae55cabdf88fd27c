// The pointer: UI ray casts, scene ray casts, and press / drag / click dispatch.
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/app/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/ui/detail/Dispatch.h"
#include "engine/ui/detail/Walk.h"

namespace eng {
namespace {

// Turns one frame's pointer events into calls on PointerHandler components and answers what lies
// under a screen point. ProcessPointerEvents feeds events to OnDown, OnMove and OnUp in order;
// these share a single Press in a static state, so one press is tracked at a time. HitTest picks
// the object, preferring UI over the scene, FindHandler climbs from it to a component, and Send
// resolves that component again before each call. UI hits come from a fresh canvas walk on every
// query.
struct Press {
    bool active = false;
    ObjRef<Component> handler;
    ObjRef<Component> dragHandler;
    bool clickCancelled = false;
    PointerEventData data;
};

struct EventState {
    bool enabled = true;
    uint32_t sceneMask = Physics::kAllLayers;
    Press press;
};

EventState& State() {
    // Built on first use, so it is ready even for code that runs during static initialisation.
    static EventState state;
    return state;
}

bool Inside(UiRect r, Vec2 p) {
    // The right and top edges are outside: with x 0 and width 100, 0 is in and 100 is out, so two
    // touching rects never both take the shared edge.
    return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

// The first enabled handler on obj or above it; wantDrag looks for a drag taker instead.
Component* FindHandler(GameObject* obj, bool wantDrag) {
    // Climbs from the hit object to the root, so a press on a label inside a button reaches the
    // button. Null obj gives null.
    for (const Transform* t = obj != nullptr ? obj->GetTransform() : nullptr; t != nullptr; t = t->Parent()) {
        for (const auto& c : t->GetGameObject()->Components()) {
            if (!c->IsActiveAndEnabled() || c->IsDestroying()) {
                continue;
            }
            if (auto* h = dynamic_cast<PointerHandler*>(c.get());
                h != nullptr && (!wantDrag || h->HandlesDrag())) {
                return c.get();
            }
        }
    }
    return nullptr;
}

// What is under the pointer: the topmost UI graphic, else the scene collider the main camera sees.
void HitTest(Vec2 pos, PointerEventData& data) {
    // Also called at release on data kept from the press, so every result field is written anew
    // and an old sceneHit cannot linger.
    std::vector<UiHit> hits = EventSystem::RaycastAll(pos);
    data.sceneHit = {};
    if (!hits.empty()) {
        data.currentObject = hits.front().gameObject;
        data.overUi = true;
        // UI stops the search even when neither the graphic nor its ancestors have a handler, so a
        // plain panel still shields the scene behind it.
        return;
    }
    data.overUi = false;
    data.currentObject = {};
    if (Camera* cam = Camera::Main()) {
        Ray ray = cam->ScreenPointToRay(pos);
        RaycastHit hit;
        if (Physics::Raycast(ray.origin, ray.direction, cam->farClipPlane, State().sceneMask, hit)) {
            data.currentObject = hit.gameObject;
            data.sceneHit = hit;
        }
    }
}

template <typename Fn>
void Send(const ObjRef<Component>& target, Fn fn) {
    // Resolved at each call because an earlier handler may have destroyed or disabled the target;
    // the call is then dropped silently.
    if (Component* c = target.Get(); c != nullptr && c->IsActiveAndEnabled()) {
        if (auto* h = dynamic_cast<PointerHandler*>(c)) {
            fn(*h);
        }
    }
}

void OnDown(Vec2 pos) {
    Press& press = State().press;
    // Starts from a blank press, so no drag or cancelled click carries over from the one before.
    press = {};
    press.active = true;
    press.data.position = pos;
    press.data.pressPosition = pos;
    HitTest(pos, press.data);
    // Kept apart from currentObject, which changes at release; OnMove later looks for a drag taker
    // from here.
    press.data.pressObject = press.data.currentObject;
    Component* handler = FindHandler(press.data.currentObject.Get(), false);
    press.handler = handler;
    uidetail::EndEditUnless(handler);
    PointerEventData data = press.data;  // Handlers may start a new press (they never should).
    Send(press.handler, [&](PointerHandler& h) { h.OnPointerDown(data); });
}

void OnMove(Vec2 pos) {
    Press& press = State().press;
    if (!press.active) {
        return;
    }
    // Must be taken before position is overwritten, as it is the step since the last event and not
    // since the press.
    press.data.delta = pos - press.data.position;
    press.data.position = pos;
    // Distance is measured from where the press began, so slow movement adds up. Once set,
    // dragging stays set until release, even if the pointer returns.
    if (!press.data.dragging &&
        Vec2::Distance(pos, press.data.pressPosition) >= EventSystem::DragThresholdPx()) {
        press.data.dragging = true;
        Component* dragTaker = FindHandler(press.data.pressObject.Get(), true);
        press.dragHandler = dragTaker != nullptr ? ObjRef<Component>(dragTaker) : press.handler;
        // A button inside a scroll area: the button is handler, the scroll area takes the drag,
        // and the click is cancelled. With no drag taker the pressed handler gets the drag itself
        // and can still be clicked.
        press.clickCancelled = dragTaker != nullptr && !(press.dragHandler == press.handler);
        PointerEventData data = press.data;
        Send(press.dragHandler, [&](PointerHandler& h) { h.OnBeginDrag(data); });
    }
    // Checked again rather than joined to the block above: press refers to the shared state, so if
    // OnBeginDrag caused a reset, no OnDrag follows. Otherwise the event that starts a drag sends
    // both calls.
    if (press.data.dragging) {
        PointerEventData data = press.data;
        Send(State().press.dragHandler, [&](PointerHandler& h) { h.OnDrag(data); });
    }
}

void OnUp(Vec2 pos) {
    Press press = State().press;  // A copy: handlers below may press again.
    // Cleared before any handler runs, so a press begun by a handler is not wiped afterwards.
    State().press = {};
    if (!press.active) {
        return;
    }
    press.data.delta = pos - press.data.position;
    press.data.position = pos;
    HitTest(pos, press.data);
    PointerEventData data = press.data;
    Send(press.handler, [&](PointerHandler& h) { h.OnPointerUp(data); });
    if (press.data.dragging) {
        Send(press.dragHandler, [&](PointerHandler& h) { h.OnEndDrag(data); });
    }
    // Looked up after OnPointerUp and OnEndDrag, so a handler that disabled itself there gets no
    // click. Comparing handlers and not objects lets a press on a button's icon and a release on
    // its label count as one click.
    Component* under = FindHandler(press.data.currentObject.Get(), false);
    if (!press.clickCancelled && under != nullptr && press.handler == under) {
        Send(press.handler, [&](PointerHandler& h) { h.OnPointerClick(data); });
    }
}

}  // namespace

namespace uidetail {

void ProcessPointerEvents() {
    if (!State().enabled) {
        return;
    }
    // The events are copied: a handler that loads a scene resets the input lists under us.
    std::vector<PointerEvent> events = Input::FramePointerEvents();
    for (const PointerEvent& e : events) {
        switch (e.type) {
            case PointerEvent::Type::Down:
                OnDown(e.position);
                break;
            case PointerEvent::Type::Move:
                OnMove(e.position);
                break;
            case PointerEvent::Type::Up:
                // A release may land far from the last Move. Moving first lets that jump pass the
                // drag threshold and begin a drag before OnUp ends it.
                OnMove(e.position);
                OnUp(e.position);
                break;
        }
    }
}

}  // namespace uidetail

bool EventSystem::IsPointerOverGameObject() {
    return CurrentUiObject() != nullptr;
}

GameObject* EventSystem::CurrentUiObject() {
    // Not cached: windows open and move between calls within a frame, and a walk without drawing
    // is cheap next to the frame's draw.
    std::vector<UiHit> hits = RaycastAll(Input::MousePosition());
    return hits.empty() ? nullptr : hits.front().gameObject.Get();
}

std::vector<UiHit> EventSystem::RaycastAll(Vec2 screen) {
    std::vector<uidetail::HitTarget> targets;
    // Only targets are collected; with no records passed, the rows behind UiSystem::LastFrame stay
    // as the last draw left them.
    uidetail::WalkOutput out{nullptr, &targets, nullptr};
    uidetail::Walk(out);
    std::vector<UiHit> hits;
    for (const uidetail::HitTarget& t : targets) {
        // The point is taken through the inverse into the graphic's own unrotated rect, while the
        // clip rect is compared with the raw screen point.
        if (Inside(t.rect, t.inverse.Apply(screen)) && (!t.clipped || Inside(t.clip, screen))) {
            hits.push_back({t.gameObject, t.depth});
        }
    }
    // Highest depth first; HitTest and CurrentUiObject rely on front() being the topmost graphic.
    std::sort(hits.begin(), hits.end(), [](const UiHit& a, const UiHit& b) { return a.depth > b.depth; });
    return hits;
}

float EventSystem::DragThresholdPx() {
    // 10 pixels up to 160 dpi, then in proportion: 320 dpi gives 20 and 480 gives 30.
    return std::max(10.0f, Screen::Dpi() / 160.0f * 10.0f);
}

void EventSystem::SetEnabled(bool enabled) {
    State().enabled = enabled;
    if (!enabled) {
        // Dropped without OnPointerUp or OnEndDrag. A release arriving after input is enabled
        // again finds no active press and does nothing.
        State().press = {};
    }
}

bool EventSystem::IsEnabled() {
    return State().enabled;
}

void EventSystem::SetSceneLayerMask(uint32_t mask) {
    State().sceneMask = mask;
}

void EventSystem::Reset() {
    // Only the press goes; the enabled flag and the scene mask keep their values.
    State().press = {};
}

const ProcessReset::Entry kEventSystemReset{"EventSystem", ResetStage::Engine, [] { EventSystem::Reset(); }};

}  // namespace eng
