// Column-major 4x4 matrices for world transforms and cameras (m[column][row], as GL wants them).
#pragma once

#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace eng {

struct Mat4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

    static Mat4 Identity() { return {}; }
    static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
    Mat4 operator*(const Mat4& o) const;
    Vec3 MultiplyPoint(Vec3 p) const;
    Vec3 MultiplyVector(Vec3 v) const;
    Mat4 Inverse() const;  // General inverse; a singular matrix gives the identity.
    Vec3 Translation() const { return {m[3][0], m[3][1], m[3][2]}; }
};

}  // namespace eng
