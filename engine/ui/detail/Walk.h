// Walk: the one pass over the canvases that lays out, draws and collects pointer targets, so what
// is drawn and what is hit can never disagree. Layout is computed top-down during the walk; for a
// single object (RectTransform queries) ResolveGeom recomputes its chain from the root canvas.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/ObjRef.h"
#include "engine/render/UiDrawList.h"
#include "engine/ui/Canvas.h"

namespace eng::uidetail {

struct NodeGeom {
    UiRect rect;          // Layout in canvas units, origin at the canvas's bottom-left.
    float scale = 1;      // Canvas units to screen pixels.
    UiTransform matrix;   // Layout pixels (rect * scale) to screen pixels: object scales and rotations.
    UiTransform own;      // This node's part of matrix, pushed on the draw list.
    bool hasOwn = false;  // own is not the identity.
    bool clipped = false;
    UiRect clip;  // Screen pixels.
    float alpha = 1;
    float groupAlpha = 1;  // This node's own groups' alpha (pushed).
    bool interactable = true;
    bool blocks = true;
    bool desaturate = false;
    bool startsDisabledLook = false;  // This node is the non-interactable control (pushes 0.6 alpha).
    UiRect PixelRect() const {
        return {rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale};
    }
};

struct HitTarget {
    ObjRef<GameObject> gameObject;
    UiTransform inverse;  // Screen pixels to layout pixels.
    UiRect rect;          // Layout pixels.
    bool clipped = false;
    UiRect clip;
    int depth = 0;
};

struct WalkOutput {
    UiDrawList* list = nullptr;
    std::vector<HitTarget>* hits = nullptr;
    std::vector<UiDrawRecord>* records = nullptr;
};

void Walk(WalkOutput& out);
// The geometry of obj as the walk would find it, or the default canvas when no canvas is above.
NodeGeom ResolveGeom(const GameObject& obj);
Canvas* FindRootCanvas(const GameObject& obj);
UiRect Bounds(const UiTransform& m, UiRect r);  // Axis-aligned bounds of a transformed rect.
bool Inverse(const UiTransform& m, UiTransform& out);
float ScaleFor(Vec2 reference, float match);  // For the current screen size.

}  // namespace eng::uidetail
