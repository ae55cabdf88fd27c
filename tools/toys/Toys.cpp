// Toys: building a toy design into its template.
//
// The battle scales every direct child of a toy by the row's size and leaves their positions
// alone, and it picks a toy through the parent of the collider it hit. So a toy is a root with
// the body, and one direct child "model" at the root's origin that carries every collider; the
// meshes hang below "model". Scaling "model" then scales the whole toy about its centre.
#include "tools/toys/Toys.h"

#include <algorithm>
#include <cmath>

namespace toys {
namespace {

constexpr const char* kToyLayer = "SceneObj";
constexpr const char* kHaloColor = "#FFD23C";

Box3 Union(const Box3& a, const Box3& b) {
    Vec3 lo{std::min(a.center.x - a.size.x / 2, b.center.x - b.size.x / 2),
            std::min(a.center.y - a.size.y / 2, b.center.y - b.size.y / 2),
            std::min(a.center.z - a.size.z / 2, b.center.z - b.size.z / 2)};
    Vec3 hi{std::max(a.center.x + a.size.x / 2, b.center.x + b.size.x / 2),
            std::max(a.center.y + a.size.y / 2, b.center.y + b.size.y / 2),
            std::max(a.center.z + a.size.z / 2, b.center.z + b.size.z / 2)};
    return {(lo + hi) * 0.5f, hi - lo};
}

Box3 ModelBounds(const std::vector<Part>& parts) {
    Box3 bounds = PosedBounds(parts.front());
    for (const Part& p : parts) {
        bounds = Union(bounds, PosedBounds(p));
    }
    return bounds;
}

}  // namespace

BuiltToy Build(const ToyDesign& design) {
    BuiltToy built;
    built.parts = design.parts;
    if (design.halo) {
        // A flat ring around the toy's foot, wide enough to show around it from above.
        const Box3 b = ModelBounds(built.parts);
        const float ring = 0.5f * std::max(b.size.x, b.size.z) + 0.06f * std::max(b.size.x, b.size.y);
        const float tube = 0.045f * std::max({b.size.x, b.size.y, b.size.z});
        Part halo = Torus("halo", kHaloColor, {b.center.x, b.center.y - b.size.y / 2 + tube, b.center.z},
                          {ring, ring, ring}, 1.0f, tube / ring, 10, 3)
                        .Unlit();
        halo.solid = true;  // Touching the ring picks the toy, and rings do not sink into neighbours.
        built.parts.push_back(halo);
    }
    const Box3 bounds = ModelBounds(built.parts);
    const float largest = std::max({bounds.size.x, bounds.size.y, bounds.size.z});
    const float k = design.size / largest;
    auto place = [&](Vec3 p) { return (p - bounds.center) * k; };
    for (Part& p : built.parts) {
        p.pos = place(p.pos);
        p.scale = p.scale * k;
    }
    if (design.colliders.empty()) {
        for (const Part& p : built.parts) {
            if (p.solid) {
                built.colliders.push_back(FittedCollider(p));
            }
        }
    } else {
        for (const Box3& c : design.colliders) {
            built.colliders.push_back({place(c.center), c.size * k});
        }
        for (const Part& p : built.parts) {
            if (p.solid && p.name == "halo") {
                built.colliders.push_back(FittedCollider(p));
            }
        }
    }
    for (const Part& p : built.parts) {
        built.triangles += TriangleCount(p);
    }
    built.extent = bounds.size * k;
    return built;
}

Json ToyTemplate(const ToyDesign& design) {
    const BuiltToy built = Build(design);
    Json components = Json::array();
    for (const Box3& c : built.colliders) {
        components.push_back(BoxColliderJson(c));
    }
    Json meshes = Json::array();
    for (const Part& p : built.parts) {
        meshes.push_back(PartNode(p, kToyLayer));
    }
    Json body = Json::object();
    body["type"] = "Rigidbody";
    body["mass"] = 10;  // As the battle deals them.
    body["drag"] = 1;
    return Node(std::to_string(design.id), kToyLayer, {}, {}, {1, 1, 1}, Json::array({body}),
                Json::array({Node("model", kToyLayer, {}, {}, {1, 1, 1}, components, meshes)}));
}

}  // namespace toys
