// EventSystem: turns this frame's pointer events into presses, releases, clicks and drags. The
// pointer is ray-cast against the UI first (the topmost graphic wins; raycastTarget false and a
// CanvasGroup's blocksRaycasts false let it through); what no UI graphic takes is ray-cast into the
// scene from the main camera. Either way the handler is the first PointerHandler on the hit object
// or its ancestors. Runs in the frame loop's Input phase, before any Update. Game thread only.
#pragma once

#include <vector>

#include "engine/core/ObjRef.h"
#include "engine/math/Vec.h"
#include "engine/physics/Physics.h"

namespace eng {

class GameObject;

struct PointerEventData {
    Vec2 position;                     // Screen pixels, origin bottom-left.
    Vec2 pressPosition;                // Where the press began.
    Vec2 delta;                        // Since the previous event of this press.
    ObjRef<GameObject> pressObject;    // The UI graphic or scene collider object pressed.
    ObjRef<GameObject> currentObject;  // What is under the pointer now (UI, else scene).
    bool overUi = false;               // currentObject is a UI graphic.
    bool dragging = false;
    RaycastHit sceneHit;  // The scene ray's hit when currentObject is a scene object.
};

// Implemented by components (UI controls, toys, the battle screen's input panel) that want the
// pointer. A handler may destroy anything, itself included; the system re-resolves after each call.
class PointerHandler {
public:
    virtual void OnPointerDown(const PointerEventData& /*e*/) {}
    virtual void OnPointerUp(const PointerEventData& /*e*/) {}
    // Released over the same handler it was pressed on, without a drag taken by another handler.
    virtual void OnPointerClick(const PointerEventData& /*e*/) {}
    virtual void OnBeginDrag(const PointerEventData& /*e*/) {}
    virtual void OnDrag(const PointerEventData& /*e*/) {}
    virtual void OnEndDrag(const PointerEventData& /*e*/) {}
    // True: takes drags that begin on it or on its descendants (scroll areas), which cancels the click.
    virtual bool HandlesDrag() const { return false; }

protected:
    PointerHandler() = default;
    PointerHandler(const PointerHandler&) = default;
    PointerHandler& operator=(const PointerHandler&) = default;
    virtual ~PointerHandler() = default;
};

struct UiHit {
    ObjRef<GameObject> gameObject;  // The graphic's object.
    int depth = 0;                  // Drawing order over all canvases; higher is on top.
};

class EventSystem {
public:
    // True when the pointer's position this frame is over a UI graphic that takes raycasts.
    static bool IsPointerOverGameObject();
    // That graphic's object, or null. Valid for this frame.
    static GameObject* CurrentUiObject();
    // Every raycast-taking UI graphic under a screen point, topmost first. Layout is current.
    static std::vector<UiHit> RaycastAll(Vec2 screen);
    // Screen pixels a press must move before it becomes a drag (scaled by dpi / 160 at least 10).
    static float DragThresholdPx();
    // Off: pointer events are ignored (input locks during transitions). On by default.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
    // Layer mask for the scene ray (all layers by default).
    static void SetSceneLayerMask(uint32_t mask);
    // Forgets the press in progress without telling anyone (tests, scene resets).
    static void Reset();
};

}  // namespace eng
