// Model: part helpers, bounds and the template JSON writer of the toy generator.
#include "tools/toys/Model.h"

#include <algorithm>
#include <cmath>

#include "engine/math/Quat.h"
#include "engine/render/Mesh.h"

namespace toys {
namespace {

// Fields not passed in keep Part's defaults (detail counts 0, radius and tube -1, no rotation,
// flags false). The shape functions below overwrite only the ones their shape uses.
Part Make(std::string name, std::string shape, std::string color, Vec3 pos, Vec3 scale) {
    Part p;
    p.name = std::move(name);
    p.shape = std::move(shape);
    p.color = std::move(color);
    p.pos = pos;
    p.scale = scale;
    return p;
}

// Names outside this list, such as the "box" and "quad" that Cube and Quad set, go to ByName,
// which gets no detail values. Both the bounds and the triangle count come through here, so they
// measure the same mesh for a given part.
std::shared_ptr<const eng::Mesh> MeshOf(const Part& part) {
    if (part.shape == "sphere") {
        return eng::Meshes::Sphere(part.segments, part.rings);
    }
    if (part.shape == "cylinder") {
        return eng::Meshes::Cylinder(part.segments);
    }
    if (part.shape == "cone") {
        return eng::Meshes::Cone(part.segments);
    }
    if (part.shape == "capsule") {
        return eng::Meshes::Capsule(part.segments, part.rings);
    }
    if (part.shape == "torus") {
        return eng::Meshes::Torus(part.radius, part.tube, part.segments, part.sides);
    }
    if (part.shape == "roundedbox") {
        return eng::Meshes::RoundedBox(part.radius, part.steps);
    }
    return eng::Meshes::ByName(part.shape);
}

// Bounds of the part's real mesh, each vertex first scaled by `shrink` in the mesh's own frame.
Box3 Posed(const Part& part, Vec3 shrink) {
    const eng::Quat q = eng::Quat::Euler(part.rot);
    // The limits start inverted so that the first vertex replaces both. With no vertices they
    // would stay as they are, giving a centre of 0 and a size of -2e9.
    Vec3 lo{1e9f, 1e9f, 1e9f};
    Vec3 hi{-1e9f, -1e9f, -1e9f};
    for (const eng::MeshVertex& v : MeshOf(part)->vertices) {
        // The order matters: shrink and scale act along the mesh's own axes, then the rotation
        // turns the result, then the position moves it. A cylinder lying on its side is therefore
        // still narrowed across its width, not along its length.
        Vec3 w = part.pos + q * Vec3::Scale(Vec3::Scale(v.position, shrink), part.scale);
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
    }
    // Centre and full size, not half extents: x from -1 to 3 gives centre 1 and size 4.
    return {(lo + hi) * 0.5f, hi - lo};
}

// Accepts scalars of any kind, strings and booleans included, and an empty array. An array holding
// an object or another array fails.
bool IsPlainNumberArray(const Json& j) {
    return j.is_array() && std::all_of(j.begin(), j.end(), [](const Json& e) { return e.is_primitive(); });
}

// One-line form; nlohmann's own dump for scalars keeps its shortest round-trip numbers.
std::string Inline(const Json& j) {
    if (j.is_object()) {
        std::string out = "{";
        bool first = true;
        for (const auto& [key, value] : j.items()) {
            out += first ? "" : ", ";
            // Dumping the key as a JSON string adds its quotes and escapes.
            out += Json(key).dump() + ": " + Inline(value);
            first = false;
        }
        return out + "}";
    }
    if (j.is_array()) {
        std::string out = "[";
        for (size_t i = 0; i < j.size(); ++i) {
            out += (i > 0 ? ", " : "") + Inline(j[i]);
        }
        return out + "]";
    }
    return j.dump();
}

// Appends j at the current end of `out`. The caller has already written the padding and key of the
// first line, so `indent` serves only the lines that follow and the closing bracket.
void Write(const Json& j, int indent, std::string& out) {
    constexpr size_t kLineLimit = 100;
    const std::string inlineForm = Inline(j);
    // The test counts the indent and the value but not a key or comma on the same line. At indent
    // 2 a value of 98 characters stays on one line and one of 99 is broken up. Scalars and arrays
    // of scalars stay whole at any length.
    if (j.is_primitive() || inlineForm.size() + static_cast<size_t>(indent) <= kLineLimit ||
        IsPlainNumberArray(j)) {
        out += inlineForm;
        return;
    }
    const std::string pad(static_cast<size_t>(indent + 2), ' ');
    if (j.is_object()) {
        out += "{\n";
        size_t i = 0;
        for (const auto& [key, value] : j.items()) {
            out += pad + Json(key).dump() + ": ";
            Write(value, indent + 2, out);
            // The increment comes first, so i is the number of members written so far and the last
            // one gets no comma.
            out += (++i < j.size() ? ",\n" : "\n");
        }
        out += std::string(static_cast<size_t>(indent), ' ') + "}";
        return;
    }
    out += "[\n";
    for (size_t i = 0; i < j.size(); ++i) {
        out += pad;
        Write(j[i], indent + 2, out);
        out += (i + 1 < j.size() ? ",\n" : "\n");
    }
    out += std::string(static_cast<size_t>(indent), ' ') + "]";
}

}  // namespace

Part Sphere(std::string name, std::string color, Vec3 pos, Vec3 scale, int segments, int rings) {
    Part p = Make(std::move(name), "sphere", std::move(color), pos, scale);
    p.segments = segments;
    p.rings = rings;
    return p;
}

Part Cylinder(std::string name, std::string color, Vec3 pos, Vec3 scale, int segments) {
    Part p = Make(std::move(name), "cylinder", std::move(color), pos, scale);
    p.segments = segments;
    return p;
}

Part Cone(std::string name, std::string color, Vec3 pos, Vec3 scale, int segments) {
    Part p = Make(std::move(name), "cone", std::move(color), pos, scale);
    p.segments = segments;
    return p;
}

Part Cube(std::string name, std::string color, Vec3 pos, Vec3 scale) {
    return Make(std::move(name), "box", std::move(color), pos, scale);
}

Part RoundedCube(std::string name, std::string color, Vec3 pos, Vec3 scale, float radius) {
    Part p = Make(std::move(name), "roundedbox", std::move(color), pos, scale);
    p.radius = radius;
    // Fixed at one step rather than offered as a parameter, so rounded boxes made here share the
    // same corner detail.
    p.steps = 1;
    return p;
}

Part Capsule(std::string name, std::string color, Vec3 pos, Vec3 scale, int segments, int rings) {
    Part p = Make(std::move(name), "capsule", std::move(color), pos, scale);
    p.segments = segments;
    p.rings = rings;
    return p;
}

Part Torus(std::string name, std::string color, Vec3 pos, Vec3 scale, float radius, float tube, int segments,
           int sides) {
    Part p = Make(std::move(name), "torus", std::move(color), pos, scale);
    p.radius = radius;
    p.tube = tube;
    p.segments = segments;
    p.sides = sides;
    return p;
}

Part Quad(std::string name, std::string color, Vec3 pos, Vec3 scale) {
    return Make(std::move(name), "quad", std::move(color), pos, scale);
}

Box3 PosedBounds(const Part& part) {
    return Posed(part, {1, 1, 1});
}

Box3 FittedCollider(const Part& part) {
    // A box as wide as a round part would hold it on its corners above the table.
    Vec3 shrink{1, 1, 1};
    // Shapes not named here, boxes and quads among them, keep their full bounds. A sphere shrinks
    // on all three axes; the others keep their full y extent, so an upright cylinder still rests
    // at its true height.
    if (part.shape == "sphere") {
        shrink = {0.88f, 0.88f, 0.88f};
    } else if (part.shape == "cylinder" || part.shape == "capsule" || part.shape == "torus") {
        shrink = {0.92f, 1, 0.92f};
    } else if (part.shape == "cone") {
        shrink = {0.8f, 1, 0.8f};
    }
    return Posed(part, shrink);
}

int TriangleCount(const Part& part) {
    return MeshOf(part)->TriangleCount();
}

// Also tidies floats widened to double: 0.3f arrives as about 0.3000000119 and leaves as 0.3.
double Round(double v) {
    double r = std::round(v * 10000.0) / 10000.0;
    // Negative zero compares equal to 0, so -0.00004, which rounds to -0.0, is returned as plain
    // 0.0.
    return r == 0 ? 0.0 : r;
}

Json Number(double v) {
    const double r = Round(v);
    // The test runs on the rounded value, so 2.00003 becomes the integer 2 and prints without
    // ".0". From a million upwards a whole number stays a double.
    if (r == std::floor(r) && std::abs(r) < 1e6) {
        return static_cast<int64_t>(r);
    }
    return r;
}

Json Vec(Vec3 v) {
    return Json::array({Number(v.x), Number(v.y), Number(v.z)});
}

Json TransformJson(Vec3 pos, Vec3 rot, Vec3 scale) {
    Json t = Json::object();
    // Comparing rounded values drops an offset such as 0.00003, which would otherwise be written
    // as [0, 0, 0].
    if (Round(pos.x) != 0 || Round(pos.y) != 0 || Round(pos.z) != 0) {
        t["position"] = Vec(pos);
    }
    if (Round(rot.x) != 0 || Round(rot.y) != 0 || Round(rot.z) != 0) {
        t["rotation"] = Vec(rot);
    }
    // The neutral scale is 1, so a scale of zero is written out; the birth animation's rings and
    // sparks start that way.
    if (Round(scale.x) != 1 || Round(scale.y) != 1 || Round(scale.z) != 1) {
        t["scale"] = Vec(scale);
    }
    // Node tests for this null to leave the "transform" key out.
    return t.empty() ? Json() : t;
}

Json MeshRendererJson(const Part& part) {
    Json mesh;
    // These shapes are written as a bare name, the rest as an object with their detail values.
    // Values are copied as they stand, so an unset segment count appears as 0.
    if (part.shape == "box" || part.shape == "quad" || part.shape == "plane") {
        mesh = part.shape;
    } else {
        mesh = Json::object();
        mesh["shape"] = part.shape;
        if (part.shape == "roundedbox") {
            mesh["radius"] = Number(part.radius);
            mesh["steps"] = part.steps;
        } else {
            mesh["segments"] = part.segments;
        }
        if (part.shape == "sphere" || part.shape == "capsule") {
            mesh["rings"] = part.rings;
        }
        if (part.shape == "torus") {
            mesh["sides"] = part.sides;
            mesh["radius"] = Number(part.radius);
            mesh["tube"] = Number(part.tube);
        }
    }
    Json material = Json::object();
    if (part.unlit) {
        material["shader"] = "Unlit";
    }
    material["color"] = part.color;
    Json renderer = Json::object();
    renderer["type"] = "MeshRenderer";
    renderer["mesh"] = mesh;
    renderer["material"] = material;
    return renderer;
}

// The box is in the units of the node that carries it, before that node's scale. Wall's board is
// 0.6 high, so its 8-unit wall is passed as size 8 / 0.6 = 13.3333 with centre y 3.7 / 0.6 =
// 6.1667.
Json BoxColliderJson(const Box3& box, bool trigger) {
    Json c = Json::object();
    c["type"] = "BoxCollider";
    if (Round(box.center.x) != 0 || Round(box.center.y) != 0 || Round(box.center.z) != 0) {
        c["center"] = Vec(box.center);
    }
    c["size"] = Vec(box.size);
    if (trigger) {
        c["isTrigger"] = true;
    }
    return c;
}

// Json keeps insertion order, so the order of these assignments is the order in the file. Empty
// parts are left out, so code that edits a finished node can index "components" only if it passed
// some.
Json Node(const std::string& name, const std::string& layer, Vec3 pos, Vec3 rot, Vec3 scale, Json components,
          Json children) {
    Json node = Json::object();
    node["name"] = name;
    if (!layer.empty()) {
        node["layer"] = layer;
    }
    if (Json t = TransformJson(pos, rot, scale); !t.is_null()) {
        node["transform"] = t;
    }
    if (!components.empty()) {
        node["components"] = std::move(components);
    }
    if (!children.empty()) {
        node["children"] = std::move(children);
    }
    return node;
}

// Writes only the renderer: `solid` is not looked at here, and a collider has to be added
// separately.
Json PartNode(const Part& part, const std::string& layer) {
    return Node(part.name, layer, part.pos, part.rot, part.scale, Json::array({MeshRendererJson(part)}));
}

namespace {

// One track: the path (omitted when empty: the animated object itself), the property, the easing
// (omitted when empty: the player's default) and the key rows, time first.
template <class Rows>
Json Track(const std::string& path, const std::string& property, const std::string& ease, const Rows& keys) {
    Json track = Json::object();
    if (!path.empty()) {
        track["path"] = path;
    }
    track["property"] = property;
    if (!ease.empty()) {
        track["ease"] = ease;
    }
    Json rows = Json::array();
    for (const auto& key : keys) {
        Json row = Json::array();
        // Times are rounded like the values. Rows keep their own length, which lets one template
        // serve both the four-number Keys and the variable UiKeys.
        for (float v : key) {
            row.push_back(Number(v));
        }
        rows.push_back(row);
    }
    track["keys"] = rows;
    return track;
}

}  // namespace

Json TrackJson(const std::string& path, const std::string& property, const Keys& keys) {
    return Track(path, property, "", keys);
}

Json UiTrackJson(const std::string& path, const std::string& property, const UiKeys& keys,
                 const std::string& ease) {
    return Track(path, property, ease, keys);
}

// Starts at indent 0, so a value of up to 100 characters becomes a single line. The text ends with
// a newline.
std::string Format(const Json& value) {
    std::string out;
    Write(value, 0, out);
    return out + "\n";
}

}  // namespace toys
