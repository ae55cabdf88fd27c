// Model: what the toy generator builds templates from. A part is one procedural mesh with a pose
// and a colour; a toy is a list of parts plus the boxes physics sees. The helpers turn them into
// template JSON in the engine's format (engine/resources/Template.h), so the catalogue below reads
// as shapes and colours rather than JSON. Used only by brightlake-toys.
#pragma once

#include <array>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/Vec.h"

namespace toys {

using Json = nlohmann::ordered_json;
using eng::Vec3;

struct Part {
    std::string name;
    std::string shape;  // A mesh name of eng::Meshes::ByName: "sphere", "cylinder", "quad", ...
    Vec3 pos{};
    Vec3 rot{};  // Euler degrees, applied Z, X, Y as the engine does.
    Vec3 scale{1, 1, 1};
    std::string color;  // "#RRGGBB".
    int segments = 0;   // Mesh detail; 0 keeps the shape's default.
    int rings = 0;
    int sides = 0;
    int steps = 0;
    float radius = -1;  // Torus ring and rounded-box corner radius; < 0: the default.
    float tube = -1;    // Torus tube radius.
    bool unlit = false;
    bool solid = false;  // Gets a box collider fitted to it (toys without explicit colliders).

    Part& R(float x, float y, float z) {
        rot = {x, y, z};
        return *this;
    }
    Part& Solid() {
        solid = true;
        return *this;
    }
    Part& Unlit() {
        unlit = true;
        return *this;
    }
};

// Lean defaults: a toy has a few hundred triangles at most, because a software renderer pays for
// every one of them on 150 toys.
Part Sphere(std::string name, std::string color, Vec3 pos, Vec3 scale, int segments = 10, int rings = 6);
Part Cylinder(std::string name, std::string color, Vec3 pos, Vec3 scale, int segments = 12);
Part Cone(std::string name, std::string color, Vec3 pos, Vec3 scale, int segments = 10);
Part Cube(std::string name, std::string color, Vec3 pos, Vec3 scale);
Part RoundedCube(std::string name, std::string color, Vec3 pos, Vec3 scale, float radius = 0.2f);
Part Capsule(std::string name, std::string color, Vec3 pos, Vec3 scale, int segments = 10, int rings = 2);
Part Torus(std::string name, std::string color, Vec3 pos, Vec3 scale, float radius, float tube,
           int segments = 12, int sides = 4);
Part Quad(std::string name, std::string color, Vec3 pos, Vec3 scale);  // One-sided, faces -z unrotated.

// Rotations that turn a quad (facing -z) to face along an axis, for decals on box faces.
inline constexpr Vec3 kFaceUp{90, 0, 0};
inline constexpr Vec3 kFaceDown{-90, 0, 0};
inline constexpr Vec3 kFaceFront{0, 180, 0};  // +z
inline constexpr Vec3 kFaceBack{0, 0, 0};     // -z
inline constexpr Vec3 kFaceRight{0, -90, 0};  // +x
inline constexpr Vec3 kFaceLeft{0, 90, 0};    // -x

struct Box3 {
    Vec3 center;
    Vec3 size;
};

// Axis-aligned bounds of the posed part's mesh in its parent's frame.
Box3 PosedBounds(const Part& part);
// The collider fitted to a solid part: its posed bounds, pulled in on rounded sides so that a ball
// rests on the table instead of hanging on a box corner.
Box3 FittedCollider(const Part& part);
// Triangles of the part's mesh, counted on the engine's own mesh.
int TriangleCount(const Part& part);

// Template JSON.
double Round(double v);  // 4 decimals, no negative zero: keeps the files stable and readable.
Json Number(double v);   // Rounded; whole numbers are written without a fraction.
Json Vec(Vec3 v);
Json TransformJson(Vec3 pos, Vec3 rot, Vec3 scale);  // Null when the pose is the identity.
Json MeshRendererJson(const Part& part);
Json BoxColliderJson(const Box3& box, bool trigger = false);
// An object node: name, layer (omitted when empty), transform, components, children.
Json Node(const std::string& name, const std::string& layer, Vec3 pos = {}, Vec3 rot = {},
          Vec3 scale = {1, 1, 1}, Json components = Json::array(), Json children = Json::array());
Json PartNode(const Part& part, const std::string& layer);
// An Animation clip track (engine/anim/Animation.h): keys are {time, x, y, z}; an empty path is
// the animated object itself.
using Keys = std::vector<std::array<float, 4>>;
Json TrackJson(const std::string& path, const std::string& property, const Keys& keys);
// An Animator track of a screen element: keys are {time, value} for scale and alpha, {time, x, y}
// for position offsets, eased between them.
using UiKeys = std::vector<std::vector<float>>;
Json UiTrackJson(const std::string& path, const std::string& property, const UiKeys& keys,
                 const std::string& ease = "InOutSine");

// The compact, stable text of a JSON value: short objects and arrays of numbers stay on one line.
std::string Format(const Json& value);

}  // namespace toys
