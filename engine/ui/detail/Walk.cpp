// The canvas walk: layout, drawing and pointer targets in one pass.
#include "engine/ui/detail/Walk.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace eng::uidetail {
namespace {

// Works out where UI objects lie and what they inherit, for single queries and for whole canvases.
// NodeUnder is the shared step that derives a node's geometry from its parent's; ResolveGeom
// repeats it down one chain, and Walker down each active canvas's tree, so queries and drawing
// agree. Rects are in canvas units and become pixels through the scale, while matrices, clips and
// hit areas are in pixels. Walk fills whichever of the draw list, records and hits the caller has
// set.
UiRect Intersect(UiRect a, UiRect b) {
    float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    // Rects that do not overlap give a negative span, such as 10 - 20, which is cut to 0 so the
    // result is empty.
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

NodeGeom RootGeom(const Canvas* canvas) {
    NodeGeom g;
    g.scale = canvas != nullptr ? canvas->ScaleFactor() : ScaleFor({750, 1334}, 0);
    // The screen measured in canvas units: 1500 x 3000 pixels at scale 2 is a rect of 750 x 1500.
    g.rect = {0, 0, float(Screen::Width()) / g.scale, float(Screen::Height()) / g.scale};
    return g;
}

// The node's own geometry under its parent's. Root canvases keep the canvas rect whatever their
// RectTransform says, as a screen-space canvas does.
NodeGeom NodeUnder(const NodeGeom& parent, const GameObject& obj, bool isRoot) {
    // The copy carries down what children inherit: scale, alpha, clip, matrix and the
    // interactable, blocks and desaturate flags. The fields reset next belong to this node alone
    // and would otherwise be applied again at each level.
    NodeGeom g = parent;
    g.hasOwn = false;
    g.own = {};
    g.groupAlpha = 1;
    g.startsDisabledLook = false;
    const RectTransform* rt = nullptr;
    const Selectable* selectable = nullptr;
    for (const auto& c : obj.Components()) {
        Component* comp = c.get();
        if (comp->IsDestroying()) {
            continue;
        }
        if (auto* r = dynamic_cast<RectTransform*>(comp)) {
            rt = r;
        } else if (auto* group = dynamic_cast<CanvasGroup*>(comp)) {
            if (group->Enabled()) {
                g.groupAlpha *= std::clamp(group->alpha, 0.0f, 1.0f);
                // Combined with the inherited value, so a group can switch input off for its
                // subtree but cannot switch it back on below a group that did.
                g.interactable = g.interactable && group->interactable;
                g.blocks = g.blocks && group->blocksRaycasts;
            }
        } else if (auto* s = dynamic_cast<Selectable*>(comp)) {
            if (s->Enabled()) {
                selectable = s;
            }
        }
    }
    g.alpha *= g.groupAlpha;
    if (!isRoot) {
        g.rect = rt != nullptr ? rt->LayoutIn(parent.rect) : parent.rect;
    }
    Vec2 pivot = rt != nullptr ? rt->pivot : Vec2{0.5f, 0.5f};
    // In pixels, because the scale and rotation built from it go into the pixel matrix.
    Vec2 pivotPx{(g.rect.x + pivot.x * g.rect.width) * g.scale,
                 (g.rect.y + pivot.y * g.rect.height) * g.scale};

    const Transform* t = obj.GetTransform();
    Vec3 s3 = t->LocalScale();
    Vec2 scale{s3.x, s3.y};
    bool canPress = selectable != nullptr && selectable->interactable && g.interactable;
    if (selectable != nullptr && canPress && selectable->IsPressed()) {
        scale = scale * selectable->pressedScale;
    }
    // Only the outermost disabled control dims. Without the desaturate test, a disabled button
    // inside a disabled one would drop to 0.6 * 0.6 = 0.36.
    if (selectable != nullptr && !canPress && !g.desaturate) {
        g.desaturate = true;
        g.startsDisabledLook = true;
        g.alpha *= 0.6f;
    }
    float degrees = t->LocalEulerAngles().z;
    if (scale.x != 1 || scale.y != 1) {
        g.own = UiTransform::Scale(scale, pivotPx);
        g.hasOwn = true;
    }
    if (std::abs(degrees) > 1e-4f) {
        // Scale comes first and rotation after it, both about the same pivot, so an uneven scale
        // follows the object's own axes and does not skew it.
        g.own = UiTransform::Rotation(degrees, pivotPx) * g.own;
        g.hasOwn = true;
    }
    if (g.hasOwn) {
        g.matrix = parent.matrix * g.own;
    }
    return g;
}

// Visits a tree depth first, parents before children, so later nodes are drawn over earlier ones.
// One Walker serves all canvases in a walk, which lets depth keep rising from one canvas to the
// next.
struct Walker {
    WalkOutput& out;
    int depth = 0;

    void Visit(const GameObject& obj, const NodeGeom& parent, bool isRoot) {
        // Returning here leaves out the whole subtree, before anything is pushed.
        if (!obj.ActiveInHierarchy() || obj.IsDestroying()) {
            return;
        }
        NodeGeom g = NodeUnder(parent, obj, isRoot);
        UiDrawList* list = out.list;
        if (list != nullptr) {
            if (g.hasOwn) {
                // The list is given only this node's own transform and alpha, since the ancestors'
                // are still pushed; g.matrix and g.alpha hold the full products for records and
                // hits.
                list->PushTransform(g.own);
            }
            list->PushAlpha(g.groupAlpha * (g.startsDisabledLook ? 0.6f : 1.0f));
        }
        UiRect px = g.PixelRect();
        const ScrollRect* scroll = nullptr;
        for (const auto& c : obj.Components()) {
            Component* comp = c.get();
            if (comp->IsDestroying() || !comp->IsActiveAndEnabled()) {
                continue;
            }
            if (auto* sr = dynamic_cast<ScrollRect*>(comp)) {
                scroll = sr;
            }
            auto* graphic = dynamic_cast<Graphic*>(comp);
            if (graphic == nullptr) {
                continue;
            }
            // Counts graphics that take no taps as well, so depth follows drawing order.
            ++depth;
            if (list != nullptr) {
                graphic->Draw(*list, UiPaint{px, g.scale, g.desaturate});
            }
            if (out.records != nullptr) {
                out.records->push_back({const_cast<GameObject*>(&obj), Bounds(g.matrix, px),
                                        g.alpha * graphic->color.a, g.clipped, g.desaturate});
            }
            UiTransform inverse;
            // The inverse takes a screen point back into the node's untransformed pixel rect. A
            // node whose matrix has no inverse gets no hit entry.
            if (out.hits != nullptr && graphic->raycastTarget && g.blocks && Inverse(g.matrix, inverse)) {
                out.hits->push_back({const_cast<GameObject*>(&obj), inverse, px, g.clipped, g.clip, depth});
            }
        }
        // The clip goes on a copy so that it starts at the children; the scroll object's own
        // graphics keep the clip they inherited.
        NodeGeom childParent = g;
        if (scroll != nullptr) {
            // An upright box, so a rotated ScrollRect clips to its bounds and not to its tilted
            // edges.
            UiRect view = Bounds(g.matrix, px);
            childParent.clip = g.clipped ? Intersect(g.clip, view) : view;
            childParent.clipped = true;
            if (list != nullptr) {
                list->PushClip(view);
            }
        }
        const Transform* t = obj.GetTransform();
        for (int i = 0; i < t->ChildCount(); ++i) {
            Visit(*t->GetChild(i)->GetGameObject(), childParent, false);
        }
        // Pops run in the reverse order of the pushes, under the same conditions; a push added
        // above needs its pop here.
        if (list != nullptr) {
            if (scroll != nullptr) {
                list->PopClip();
            }
            list->PopAlpha();
            if (g.hasOwn) {
                list->PopTransform();
            }
        }
    }
};

}  // namespace

float ScaleFor(Vec2 reference, float match) {
    // Keeps zero sizes out of the division and logarithm below; the scale is itself a divisor in
    // RootGeom.
    if (reference.x <= 0 || reference.y <= 0 || Screen::Width() <= 0 || Screen::Height() <= 0) {
        return 1;
    }
    // Blending in log space, as phone UIs do, so that matching halfway between a wide and a tall
    // screen gives the geometric middle rather than favouring the larger ratio.
    float logW = std::log2(float(Screen::Width()) / reference.x);
    float logH = std::log2(float(Screen::Height()) / reference.y);
    float m = std::clamp(match, 0.0f, 1.0f);
    // A match of 0 follows the width and 1 the height. Ratios of 4 and 1 at 0.5 have logs 2 and 0,
    // so the blend is 1 and the scale 2, where a plain average would give 2.5.
    return std::exp2(logW + (logH - logW) * m);
}

UiRect Bounds(const UiTransform& m, UiRect r) {
    // After a rotation any corner may be the outermost, so all four are tried: a 100 x 100 square
    // turned by 45 degrees has bounds about 141 wide.
    Vec2 p[4] = {m.Apply({r.x, r.y}), m.Apply({r.x, r.y + r.height}),
                 m.Apply({r.x + r.width, r.y + r.height}), m.Apply({r.x + r.width, r.y})};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const Vec2& q : p) {
        x0 = std::min(x0, q.x);
        x1 = std::max(x1, q.x);
        y0 = std::min(y0, q.y);
        y1 = std::max(y1, q.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

// The point mapping is x' = a*x + c*y + tx and y' = b*x + d*y + ty. m is still read after out is
// first written, so they must be different objects. On false, out is left untouched.
bool Inverse(const UiTransform& m, UiTransform& out) {
    float det = m.a * m.d - m.b * m.c;
    if (std::abs(det) < 1e-8f) {
        return false;  // Scaled to nothing: it cannot be hit.
    }
    out.a = m.d / det;
    out.b = -m.b / det;
    out.c = -m.c / det;
    out.d = m.a / det;
    // The new offset is the old one sent through the inverted 2 x 2 part and negated, which is why
    // a to d have to be set first.
    out.tx = -(out.a * m.tx + out.c * m.ty);
    out.ty = -(out.b * m.tx + out.d * m.ty);
    return true;
}

Canvas* FindRootCanvas(const GameObject& obj) {
    Canvas* root = nullptr;
    for (const Transform* t = obj.GetTransform(); t != nullptr; t = t->Parent()) {
        if (Canvas* c = t->GetGameObject()->GetComponent<Canvas>()) {
            // The climb goes on after a match, so with nested canvases the topmost one wins. The
            // object itself is included.
            root = c;
        }
    }
    return root;
}

NodeGeom ResolveGeom(const GameObject& obj) {
    std::vector<const GameObject*> chain;
    Canvas* canvas = FindRootCanvas(obj);
    // Collects from the object up to the root canvas, or to the top of the hierarchy when there is
    // none. Active state is not checked, so hidden objects resolve too.
    for (const Transform* t = obj.GetTransform(); t != nullptr; t = t->Parent()) {
        chain.push_back(t->GetGameObject());
        if (canvas != nullptr && t->GetGameObject() == canvas->GetGameObject()) {
            break;
        }
    }
    NodeGeom g = RootGeom(canvas);
    // Runs from the far end of the chain, since each node needs its parent's finished geometry.
    // The last entry is the canvas's own object and keeps the full canvas rect.
    for (size_t i = chain.size(); i-- > 0;) {
        bool isRoot = canvas != nullptr && i == chain.size() - 1;
        g = NodeUnder(g, *chain[i], isRoot);
    }
    return g;
}

void Walk(WalkOutput& out) {
    Walker walker{out};
    for (Canvas* canvas : Canvas::ActiveCanvases()) {
        walker.Visit(*canvas->GetGameObject(), RootGeom(canvas), true);
    }
}

}  // namespace eng::uidetail
