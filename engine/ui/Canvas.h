// The UI toolkit, read top to bottom from here. A Canvas is the root of a screen of UI: its
// reference resolution (750 x 1334) is scaled to the screen, matching width or height. Under it:
//   RectTransform.h  anchors, pivot, anchored position and size; layout in canvas units
//   Graphic.h        Image (shapes in the game's look, sprites, fills), RawImage; Text.h
//   Button.h         Button, Toggle;  InputField.h;  ScrollRect.h (lists)
//   CanvasGroup      (below) alpha, interactable and raycast blocking for a subtree
//   EventSystem.h    the pointer: UI first, the rest to scene handlers;  Animator.h  pop-ups
// Windows are templates (resources/ui/<Name>.json) instantiated under a canvas; children are found
// by path with Transform::Find. Every frame, at the end of the frame (before the renderer draws),
// active canvases are walked in sorting order, children in hierarchy order, into Renderer::Ui();
// headless runs record too. The toolkit joins FrameLoop::Current() by itself. Game thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Tween.h"
#include "engine/math/Vec.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Animator.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace eng {

class FrameLoop;

class Canvas final : public Component {
public:
    Vec2 referenceResolution{750, 1334};
    float matchWidthOrHeight = 0;  // 0: the width fits the screen (taller phones see more); 1: height.
    int sortingOrder = 0;          // Higher draws later, on top, and takes the pointer first.
    ~Canvas() override;

    // Canvas units to screen pixels for the current screen size; 1 at 750 x 1334.
    float ScaleFactor() const;
    // The canvas's own size in canvas units: the screen divided by the scale factor.
    Vec2 Size() const;
    // Canvas units (origin bottom-left) to screen pixels and back; no object scale applied.
    Vec2 CanvasToScreen(Vec2 canvas) const { return canvas * ScaleFactor(); }
    Vec2 ScreenToCanvas(Vec2 screen) const { return screen / ScaleFactor(); }

    // Root canvases (none above them) that are active and enabled, in drawing order. Valid for this call.
    static std::vector<Canvas*> ActiveCanvases();

    // Fields: referenceResolution [w, h], matchWidthOrHeight (0..1), sortingOrder.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    uint64_t enableOrder_ = 0;
};

class CanvasGroup final : public Component, public Fadeable {
public:
    float alpha = 1;             // Multiplies every graphic below, nested groups too.
    bool interactable = true;    // False: controls below cannot be pressed (they still stop taps).
    bool blocksRaycasts = true;  // False: graphics below let the pointer through.

    float Alpha() const override { return alpha; }
    void SetAlpha(float a) override { alpha = a; }

    // Fields: alpha, interactable, blocksRaycasts.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;
};

// What the last UI pass drew, for tests and debugging: one row per graphic in drawing order.
struct UiDrawRecord {
    ObjRef<GameObject> gameObject;
    UiRect screenRect;  // Bounds in screen pixels with scales applied.
    float alpha = 1;    // Group alphas multiplied with the graphic's colour alpha.
    bool clipped = false;
    bool desaturated = false;
};

class UiSystem {
public:
    // Joins a frame loop: the pointer in its Input phase, drawing at its end of frame. Canvases
    // call this for FrameLoop::Current() when none is joined; joining another loop leaves the first.
    static void Attach(FrameLoop& loop);
    static void Detach();
    // Walks the canvases into list now (the end-of-frame hook does it with Renderer::Ui(), or a
    // list of the toolkit's own in headless runs without a renderer).
    static void Draw(UiDrawList& list);
    static const std::vector<UiDrawRecord>& LastFrame();  // Valid until the next Draw.
    static const UiDrawList& OwnList();                   // The list used when no renderer exists.
};

// Registers every UI component under its class name ("Canvas", "Image", "Button", ...).
void RegisterUiComponents();

}  // namespace eng
