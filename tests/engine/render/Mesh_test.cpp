// Tests for the procedural meshes: lean triangle counts, unit normals that point outwards, winding
// that agrees with the normals (back-face culling depends on it), bounds, and sharing.
#include "engine/render/Mesh.h"

#include <cmath>
#include <functional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace eng {
namespace {

// The mesh comes from a function so that it is built inside the test and not while the static
// table is set up. The triangle limits are inclusive.
struct ShapeCase {
    const char* name;
    std::function<std::shared_ptr<const Mesh>()> make;
    int minTriangles;
    int maxTriangles;
    Vec3 halfExtent;
    // The surface point a normal must point away from (the centre, or the torus's ring).
    std::function<Vec3(Vec3)> inside;
};

Vec3 Centre(Vec3) {
    return {};
}
// Moves the point to the nearest height on the core segment: the cap's top (0, 1, 0) gives (0,
// 0.5, 0), and a side point (0.5, 0.2, 0) gives (0, 0.2, 0).
Vec3 AxisPoint(Vec3 p) {
    return {0, std::clamp(p.y, -0.5f, 0.5f), 0};
}  // Capsule core.
// The tube's centre line has radius 0.35, and the tube's 0.15 brings the outside to 0.5. The
// origin would not do: at (0.2, 0, 0), inside the hole, the outward normal points towards the
// axis.
Vec3 RingPoint(Vec3 p) {
    Vec3 flat{p.x, 0, p.z};
    return flat.Normalized() * 0.35f;
}

const ShapeCase kShapes[] = {
    {"Box", [] { return Meshes::Box(); }, 12, 12, {0.5f, 0.5f, 0.5f}, Centre},
    {"Sphere", [] { return Meshes::Sphere(); }, 200, 400, {0.5f, 0.5f, 0.5f}, Centre},
    {"Cylinder", [] { return Meshes::Cylinder(); }, 60, 100, {0.5f, 0.5f, 0.5f}, Centre},
    {"Cone", [] { return Meshes::Cone(); }, 30, 64, {0.5f, 0.5f, 0.5f}, Centre},
    {"Capsule", [] { return Meshes::Capsule(); }, 100, 400, {0.5f, 1.0f, 0.5f}, AxisPoint},
    {"Torus", [] { return Meshes::Torus(); }, 200, 400, {0.5f, 0.15f, 0.5f}, RingPoint},
    {"RoundedBox", [] { return Meshes::RoundedBox(); }, 100, 400, {0.5f, 0.5f, 0.5f}, Centre},
};

class ProceduralMesh : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ProceduralMesh, IsLeanClosedAndWoundOutwards) {
    const ShapeCase& c = GetParam();
    std::shared_ptr<const Mesh> mesh = c.make();
    ASSERT_NE(mesh, nullptr);
    EXPECT_GE(mesh->TriangleCount(), c.minTriangles);
    EXPECT_LE(mesh->TriangleCount(), c.maxTriangles);
    // Fatal, because the loop below reads the indices three at a time.
    ASSERT_EQ(mesh->indices.size() % 3, 0u);
    for (const MeshVertex& v : mesh->vertices) {
        EXPECT_NEAR(v.normal.Length(), 1.0f, 1e-4f);
        EXPECT_GT(Vec3::Dot(v.normal, v.position - c.inside(v.position)), -1e-4f)
            << "normal points inwards at " << v.position.x << "," << v.position.y << "," << v.position.z;
    }
    int wrongWinding = 0;
    for (size_t i = 0; i < mesh->indices.size(); i += 3) {
        for (int k = 0; k < 3; ++k) {
            // Has to stop the test before the lines below use the index to read a vertex.
            ASSERT_LT(mesh->indices[i + k], mesh->vertices.size());
        }
        const MeshVertex& a = mesh->vertices[mesh->indices[i]];
        const MeshVertex& b = mesh->vertices[mesh->indices[i + 1]];
        const MeshVertex& d = mesh->vertices[mesh->indices[i + 2]];
        // The cross product of two edges points to the side from which the triangle is wound. For
        // edges (0, 0, 1) and (1, 0, 0) it is (0, 1, 0), which agrees with upward normals.
        Vec3 face = Vec3::Cross(b.position - a.position, d.position - a.position);
        // Zero counts as wrong too, so a triangle without area is also caught.
        if (Vec3::Dot(face, a.normal + b.normal + d.normal) <= 0) {
            ++wrongWinding;
        }
    }
    EXPECT_EQ(wrongWinding, 0);
    const float tol = 1e-4f;
    // Looser in x and z, since a round shape made of straight segments need not have a vertex
    // exactly on each axis.
    EXPECT_NEAR(mesh->boundsMax.x, c.halfExtent.x, 0.02f);
    EXPECT_NEAR(mesh->boundsMax.y, c.halfExtent.y, tol);
    EXPECT_NEAR(mesh->boundsMin.y, -c.halfExtent.y, tol);
    EXPECT_NEAR(mesh->boundsMax.z, c.halfExtent.z, 0.02f);
}

TEST_P(ProceduralMesh, IsBuiltOnceAndShared) {
    // Both shared pointers live until the comparison is done, so equal addresses cannot come from
    // a freed mesh whose memory was used again.
    EXPECT_EQ(GetParam().make().get(), GetParam().make().get());
}
INSTANTIATE_TEST_SUITE_P(Shapes, ProceduralMesh, ::testing::ValuesIn(kShapes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshesByName, FindsTheTemplateNamesAndNothingElse) {
    EXPECT_EQ(Meshes::ByName("box"), Meshes::Box());
    EXPECT_EQ(Meshes::ByName("roundedbox"), Meshes::RoundedBox());
    EXPECT_EQ(Meshes::ByName("teapot"), nullptr);
    // Other parameters are other meshes.
    EXPECT_NE(Meshes::Sphere(8, 6), Meshes::Sphere());
    EXPECT_LT(Meshes::Sphere(8, 6)->TriangleCount(), Meshes::Sphere()->TriangleCount());
}

TEST(MeshPlane, FacesUpAndCoversAUnitSquare) {
    std::shared_ptr<const Mesh> plane = Meshes::Plane();
    EXPECT_EQ(plane->TriangleCount(), 2);
    for (const MeshVertex& v : plane->vertices) {
        EXPECT_EQ(v.normal, Vec3::Up());
    }
    // Exact comparison is fine here, as 0.5 has an exact float form.
    EXPECT_EQ(plane->boundsMin, Vec3(-0.5f, 0, -0.5f));
    EXPECT_EQ(plane->boundsMax, Vec3(0.5f, 0, 0.5f));
}

}  // namespace
}  // namespace eng
