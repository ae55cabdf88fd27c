// Mesh: triangle geometry with normals, and the procedural shapes that the toys and the table are
// built from. Meshes are immutable once built and shared by every renderer that shows them, so a
// shape is built once per set of parameters and the renderer uploads it once. Game thread only.
// Winding: seen from outside, cross(b - a, c - a) points along the outward normal.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Vec.h"

namespace eng {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;  // Unit length.
    Vec2 uv;
};

struct Mesh {
    std::string name;  // "box", "sphere(12,8)": for logs and the renderer's batch key.
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;  // Three per triangle.
    Vec3 boundsMin;
    Vec3 boundsMax;

    int TriangleCount() const { return static_cast<int>(indices.size() / 3); }
    void RecomputeBounds();
};

// The shared shapes. Every call with the same arguments returns the same Mesh until the process
// ends. Sizes are for a unit object: scale them with the Transform.
namespace Meshes {
std::shared_ptr<const Mesh> Box();                                      // 1 x 1 x 1, 12 triangles.
std::shared_ptr<const Mesh> Plane();                                    // 1 x 1 in x-z, facing +y.
std::shared_ptr<const Mesh> Quad();                                     // 1 x 1 in x-y, facing -z.
std::shared_ptr<const Mesh> Sphere(int segments = 16, int rings = 10);  // Diameter 1.
std::shared_ptr<const Mesh> Cylinder(int segments = 16);                // Diameter 1, height 1 along y.
std::shared_ptr<const Mesh> Cone(int segments = 16);                    // Base diameter 1 at y = -0.5.
// Height 2 along y, diameter 1 (as Unity's); the caps are half spheres of `rings` rings each.
std::shared_ptr<const Mesh> Capsule(int segments = 16, int rings = 4);
// Ring of radius `radius` around y, tube radius `tube`.
std::shared_ptr<const Mesh> Torus(float radius = 0.35f, float tube = 0.15f, int segments = 16, int sides = 8);
// 1 x 1 x 1 box whose edges are rounded with `radius` (0..0.5), `steps` segments per quarter circle.
std::shared_ptr<const Mesh> RoundedBox(float radius = 0.15f, int steps = 2);
// Looks a shape up by the names templates use ("box", "sphere", "cylinder", "capsule", "cone",
// "torus", "roundedbox", "plane", "quad"); null for any other name.
std::shared_ptr<const Mesh> ByName(const std::string& name);
}  // namespace Meshes

}  // namespace eng
