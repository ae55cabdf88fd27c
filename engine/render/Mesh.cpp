// The procedural shapes. Every shape is a grid of (u, v) samples of a surface function; triangles
// are wound from the normals, so no shape has to get its winding right by hand.
#include "engine/render/Mesh.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include <fmt/format.h>

#include "engine/core/Log.h"

namespace eng {
namespace {

// Builds primitive meshes in memory and hands them out as shared, read-only objects. A shape
// function limits its segment counts, forms a key and asks Cached for it; on a miss a MeshBuilder
// samples the surface through Grid or Disc, which add vertices first and then triangles that index
// them. Shapes made of several patches append to one builder, and Finish computes the bounds and
// gives the mesh up. Later requests with the same key get the same object.
constexpr float kPi = 3.14159265358979f;

class MeshBuilder {
public:
    explicit MeshBuilder(std::string name) { mesh_.name = std::move(name); }

    // Returns the index of the new vertex. The normal is brought to unit length here, so a surface
    // function need only get its direction right.
    uint16_t Vertex(Vec3 p, Vec3 n, Vec2 uv) {
        // Tested before the push, so the highest index handed out is 65534 and the cast below
        // cannot wrap.
        ENG_ASSERT(mesh_.vertices.size() < 65535, "mesh '{}' outgrew 16-bit indices", mesh_.name);
        mesh_.vertices.push_back({p, n.Normalized(), uv});
        return static_cast<uint16_t>(mesh_.vertices.size() - 1);
    }

    // Skips slivers (the poles of a sphere) and winds the rest so the face agrees with its normals.
    void Triangle(uint16_t a, uint16_t b, uint16_t c) {
        const auto& v = mesh_.vertices;
        Vec3 face = Vec3::Cross(v[b].position - v[a].position, v[c].position - v[a].position);
        // The cross product is twice the triangle's area, so this drops areas below 5e-7. Only the
        // indices are skipped; the vertices stay in the mesh.
        if (face.SqrLength() < 1e-12f) {
            return;
        }
        Vec3 n = v[a].normal + v[b].normal + v[c].normal;
        // Exchanging two corners reverses the cross product, so one swap is enough to turn the
        // face outward.
        if (Vec3::Dot(face, n) < 0) {
            std::swap(b, c);
        }
        mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
    }

    // A (cols x rows) grid of quads over surface(u, v) with u, v in [0, 1]; surface writes the
    // point and its normal.
    void Grid(int cols, int rows, const std::function<void(float, float, Vec3&, Vec3&)>& surface) {
        // Taken before any vertex is added, so a second patch in the same mesh indexes its own
        // samples and not those of the first.
        auto base = static_cast<uint16_t>(mesh_.vertices.size());
        // Both loops include the end, giving (cols + 1) * (rows + 1) vertices. On a closed shape
        // the columns at u = 0 and u = 1 share positions but keep separate texture coordinates, so
        // the texture does not run backwards across the seam.
        for (int r = 0; r <= rows; ++r) {
            for (int c = 0; c <= cols; ++c) {
                float u = float(c) / float(cols);
                float v = float(r) / float(rows);
                Vec3 p, n;
                surface(u, v, p, n);
                Vertex(p, n, {u, v});
            }
        }
        // Row-major index: with base 0 and cols 1, at(0, 1) is 2 and at(1, 1) is 3.
        auto at = [&](int c, int r) { return static_cast<uint16_t>(base + r * (cols + 1) + c); };
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                Triangle(at(c, r), at(c + 1, r), at(c + 1, r + 1));
                Triangle(at(c, r), at(c + 1, r + 1), at(c, r + 1));
            }
        }
    }

    // A flat disc at height y facing `up` (+1) or down (-1).
    void Disc(int segments, float y, float radius, float up) {
        // The disc has its own vertices even where its rim meets a side wall, because the flat
        // normal here differs from the wall's and a shared vertex would smooth the edge.
        uint16_t centre = Vertex({0, y, 0}, {0, up, 0}, {0.5f, 0.5f});
        auto first = static_cast<uint16_t>(mesh_.vertices.size());
        for (int i = 0; i <= segments; ++i) {
            float a = 2 * kPi * float(i) / float(segments);
            Vertex({radius * std::cos(a), y, radius * std::sin(a)}, {0, up, 0},
                   {0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
        }
        for (int i = 0; i < segments; ++i) {
            Triangle(centre, static_cast<uint16_t>(first + i), static_cast<uint16_t>(first + i + 1));
        }
    }

    // Call last and once: the mesh is moved out of the builder. Bounds come first because the
    // result is const.
    std::shared_ptr<const Mesh> Finish() {
        mesh_.RecomputeBounds();
        return std::make_shared<const Mesh>(std::move(mesh_));
    }

private:
    Mesh mesh_;
};

// Unit vector in the XZ plane: angle 0 is +X and a quarter turn is +Z.
Vec3 Ring(float angle) {
    return {std::cos(angle), 0, std::sin(angle)};
}

// One cache for every shape: the key is the mesh name with its parameters.
std::shared_ptr<const Mesh> Cached(const std::string& key,
                                   const std::function<std::shared_ptr<const Mesh>()>& make) {
    // Entries are never removed, so each shape lives until the program exits. The key must hold
    // every parameter that changes the result, or two different shapes would share one mesh.
    static std::map<std::string, std::shared_ptr<const Mesh>> cache;
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.emplace(key, make()).first;
    }
    return it->second;
}

std::shared_ptr<const Mesh> MakeBox(const std::string& name) {
    MeshBuilder b(name);
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    // Six separate patches give 24 vertices and 12 triangles, so each face keeps its own flat
    // normal. The other two axes follow by rotation: for Y, t is Z and s is X. Opposite faces use
    // the same t and s, and Triangle corrects the winding.
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            Vec3 n = axes[axis] * sign;
            Vec3 t = axes[(axis + 1) % 3];
            Vec3 s = axes[(axis + 2) % 3];
            b.Grid(1, 1, [&](float u, float v, Vec3& p, Vec3& nn) {
                p = n * 0.5f + t * (u - 0.5f) + s * (v - 0.5f);
                nn = n;
            });
        }
    }
    return b.Finish();
}

}  // namespace

void Mesh::RecomputeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = {};
        return;
    }
    // Starts from a real vertex, not zero, so a mesh away from the origin does not get bounds
    // stretched to include it.
    boundsMin = boundsMax = vertices.front().position;
    for (const MeshVertex& v : vertices) {
        boundsMin = {std::min(boundsMin.x, v.position.x), std::min(boundsMin.y, v.position.y),
                     std::min(boundsMin.z, v.position.z)};
        boundsMax = {std::max(boundsMax.x, v.position.x), std::max(boundsMax.y, v.position.y),
                     std::max(boundsMax.z, v.position.z)};
    }
}

namespace Meshes {

std::shared_ptr<const Mesh> Box() {
    return Cached("box", [] { return MakeBox("box"); });
}

std::shared_ptr<const Mesh> Plane() {
    return Cached("plane", [] {
        MeshBuilder b("plane");
        b.Grid(1, 1, [](float u, float v, Vec3& p, Vec3& n) {
            p = {u - 0.5f, 0, v - 0.5f};
            n = Vec3::Up();
        });
        return b.Finish();
    });
}

std::shared_ptr<const Mesh> Quad() {
    return Cached("quad", [] {
        MeshBuilder b("quad");
        b.Grid(1, 1, [](float u, float v, Vec3& p, Vec3& n) {
            p = {u - 0.5f, v - 0.5f, 0};
            n = -Vec3::Forward();
        });
        return b.Finish();
    });
}

std::shared_ptr<const Mesh> Sphere(int segments, int rings) {
    // Limited before the key is built, so Sphere(1, 1) and Sphere(3, 2) share one cache entry.
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    return Cached(fmt::format("sphere({},{})", segments, rings), [=] {
        MeshBuilder b(fmt::format("sphere({},{})", segments, rings));
        b.Grid(segments, rings, [](float u, float v, Vec3& p, Vec3& n) {
            // Latitude runs from -90 degrees at v = 0 to +90 at v = 1. All columns meet at each
            // pole, where Triangle drops one of the two triangles per quad.
            float lat = kPi * (v - 0.5f);
            n = Ring(2 * kPi * u) * std::cos(lat) + Vec3::Up() * std::sin(lat);
            p = n * 0.5f;
        });
        return b.Finish();
    });
}

std::shared_ptr<const Mesh> Cylinder(int segments) {
    segments = std::max(segments, 3);
    return Cached(fmt::format("cylinder({})", segments), [=] {
        MeshBuilder b(fmt::format("cylinder({})", segments));
        b.Grid(segments, 1, [](float u, float v, Vec3& p, Vec3& n) {
            n = Ring(2 * kPi * u);
            p = n * 0.5f + Vec3::Up() * (v - 0.5f);
        });
        // The wall spans y from -0.5 to 0.5, so the caps sit exactly on its two rims.
        b.Disc(segments, 0.5f, 0.5f, 1);
        b.Disc(segments, -0.5f, 0.5f, -1);
        return b.Finish();
    });
}

std::shared_ptr<const Mesh> Cone(int segments) {
    segments = std::max(segments, 3);
    return Cached(fmt::format("cone({})", segments), [=] {
        MeshBuilder b(fmt::format("cone({})", segments));
        // The side's normal leans up by atan(radius / height) = atan(0.5).
        const float lean = std::atan(0.5f);
        b.Grid(segments, 1, [=](float u, float v, Vec3& p, Vec3& n) {
            Vec3 ring = Ring(2 * kPi * u);
            n = ring * std::cos(lean) + Vec3::Up() * std::sin(lean);
            // The apex row is a ring of radius ~0 so each side keeps its own apex normal.
            p = ring * (0.5f * (1 - v) + 1e-4f * v) + Vec3::Up() * (v - 0.5f);
        });
        // Only the base needs a disc; the side closes itself at the tip.
        b.Disc(segments, -0.5f, 0.5f, -1);
        return b.Finish();
    });
}

std::shared_ptr<const Mesh> Capsule(int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    return Cached(fmt::format("capsule({},{})", segments, rings), [=] {
        MeshBuilder b(fmt::format("capsule({},{})", segments, rings));
        const float radius = 0.5f;
        const float half = 0.5f;  // Centre of each cap.
        // Latitude 0 is the rim where a cap meets the wall, and there the normal is horizontal
        // like the wall's, so shading runs smoothly across the join. The poles land at y = 1 and y
        // = -1, making the capsule 2 high and 1 wide.
        auto capsule = [&](float u, float lat, float centreY, Vec3& p, Vec3& n) {
            n = Ring(2 * kPi * u) * std::cos(lat) + Vec3::Up() * std::sin(lat);
            p = n * radius + Vec3::Up() * centreY;
        };
        b.Grid(segments, rings,
               [&](float u, float v, Vec3& p, Vec3& n) { capsule(u, 0.5f * kPi * v, half, p, n); });
        b.Grid(segments, 1, [&](float u, float v, Vec3& p, Vec3& n) {
            n = Ring(2 * kPi * u);
            p = n * radius + Vec3::Up() * (half * (2 * v - 1));
        });
        b.Grid(segments, rings,
               [&](float u, float v, Vec3& p, Vec3& n) { capsule(u, -0.5f * kPi * v, -half, p, n); });
        return b.Finish();
    });
}

std::shared_ptr<const Mesh> Torus(float radius, float tube, int segments, int sides) {
    segments = std::max(segments, 3);
    sides = std::max(sides, 3);
    std::string name = fmt::format("torus({},{},{},{})", radius, tube, segments, sides);
    return Cached(name, [=] {
        MeshBuilder b(name);
        b.Grid(segments, sides, [=](float u, float v, Vec3& p, Vec3& n) {
            Vec3 ring = Ring(2 * kPi * u);
            float a = 2 * kPi * v;
            n = ring * std::cos(a) + Vec3::Up() * std::sin(a);
            // Steps out to the centre of the tube, then along the normal to its skin. With radius
            // 0.4 and tube 0.1 the outer edge is at 0.5 and the hole's edge at 0.3.
            p = ring * radius + n * tube;
        });
        return b.Finish();
    });
}

std::shared_ptr<const Mesh> RoundedBox(float radius, int steps) {
    // Radius 0 gives a sharp box and 0.5 a sphere, since the inner box then shrinks to a point.
    radius = std::clamp(radius, 0.0f, 0.5f);
    steps = std::clamp(steps, 1, 8);
    std::string name = fmt::format("roundedbox({},{})", radius, steps);
    return Cached(name, [=] {
        MeshBuilder b(name);
        // Each face is a grid whose outer `steps` rows on every side lie in the rounded zone; the
        // flat middle is one row. A face point p moves to inner + radius * dir(p - inner), where
        // inner is p clamped into the box shrunk by radius, which rounds edges and corners alike.
        std::vector<float> ticks;
        // With radius 0.1 and steps 2 the ticks are -0.5, -0.45, -0.4, 0.4, 0.45, 0.5, which makes
        // 5 cells. At radius 0 or 0.5 some ticks coincide, and Triangle discards the empty cells.
        for (int i = 0; i <= steps; ++i) {
            ticks.push_back(-0.5f + radius * float(i) / float(steps));
        }
        for (int i = steps; i >= 0; --i) {
            ticks.push_back(0.5f - radius * float(i) / float(steps));
        }
        const int cells = static_cast<int>(ticks.size()) - 1;
        const float inner = 0.5f - radius;
        const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
        for (int axis = 0; axis < 3; ++axis) {
            for (float sign : {1.0f, -1.0f}) {
                Vec3 f = axes[axis] * sign;
                Vec3 t = axes[(axis + 1) % 3];
                Vec3 s = axes[(axis + 2) % 3];
                b.Grid(cells, cells, [&](float u, float v, Vec3& p, Vec3& n) {
                    // Grid passes evenly spaced u, so it is turned back into a column number to
                    // look up the uneven tick. Rounding matters: u * cells can land just under a
                    // whole number, and truncating would pick the previous tick.
                    float tu = ticks[static_cast<size_t>(std::lround(u * float(cells)))];
                    float tv = ticks[static_cast<size_t>(std::lround(v * float(cells)))];
                    Vec3 onFace = f * 0.5f + t * tu + s * tv;
                    Vec3 core{std::clamp(onFace.x, -inner, inner), std::clamp(onFace.y, -inner, inner),
                              std::clamp(onFace.z, -inner, inner)};
                    // With radius 0.1, the middle of a face has its core at 0.4 and stays at 0.5,
                    // while the corner (0.5, 0.5, 0.5) is pulled in to about 0.458 on each axis.
                    n = (onFace - core).Normalized();
                    // At radius 0 the core equals the face point and there is no direction to
                    // take, so the face normal stands in.
                    if (n.SqrLength() == 0) {
                        n = f;
                    }
                    p = core + n * radius;
                });
            }
        }
        return b.Finish();
    });
}

// Names match exactly, including case, and parametric shapes come with their default arguments. An
// unknown name gives null, which the caller has to check.
std::shared_ptr<const Mesh> ByName(const std::string& name) {
    if (name == "box" || name == "cube") {
        return Box();
    }
    if (name == "sphere") {
        return Sphere();
    }
    if (name == "cylinder") {
        return Cylinder();
    }
    if (name == "capsule") {
        return Capsule();
    }
    if (name == "cone") {
        return Cone();
    }
    if (name == "torus") {
        return Torus();
    }
    if (name == "roundedbox") {
        return RoundedBox();
    }
    if (name == "plane") {
        return Plane();
    }
    if (name == "quad") {
        return Quad();
    }
    return nullptr;
}

}  // namespace Meshes
}  // namespace eng
