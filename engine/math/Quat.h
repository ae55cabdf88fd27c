// Unit quaternions for rotations; Euler angles are in degrees, applied Z, then X, then Y (the order
// that the templates and the game's design assume).
#pragma once

#include "engine/math/Vec.h"

namespace eng {

struct Quat {
    float x = 0, y = 0, z = 0, w = 1;

    static constexpr Quat Identity() { return {0, 0, 0, 1}; }
    static Quat Euler(Vec3 degrees);
    static Quat AngleAxis(float degrees, Vec3 axis);
    static Quat Slerp(Quat a, Quat b, float t);
    Vec3 EulerAngles() const;  // Degrees, each in [0, 360).
    Quat Inverse() const { return {-x, -y, -z, w}; }
    Quat operator*(Quat o) const;
    Vec3 operator*(Vec3 v) const;  // Rotates v.
    bool operator==(const Quat&) const = default;
};

}  // namespace eng
