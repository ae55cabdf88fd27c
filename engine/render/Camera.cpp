// Camera projections. View space is left-handed like the world: x right, y up, z into the screen.
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"
#include "engine/render/detail/RenderLists.h"
#include "engine/resources/detail/TemplateFields.h"

namespace eng {
namespace {

constexpr float kDegToRad = 3.14159265358979f / 180.0f;

struct V4 {
    float x, y, z, w;
};

// The first index of m is the column and the second the row, so m[3] holds the translation and
// m[2][3] feeds z into w. ProjectionMatrix fills its entries in the same layout.
V4 Mul(const Mat4& m, V4 v) {
    return {m.m[0][0] * v.x + m.m[1][0] * v.y + m.m[2][0] * v.z + m.m[3][0] * v.w,
            m.m[0][1] * v.x + m.m[1][1] * v.y + m.m[2][1] * v.z + m.m[3][1] * v.w,
            m.m[0][2] * v.x + m.m[1][2] * v.y + m.m[2][2] * v.z + m.m[3][2] * v.w,
            m.m[0][3] * v.x + m.m[1][3] * v.y + m.m[2][3] * v.z + m.m[3][3] * v.w};
}

// Numbers start at 1 and are not reused, so two cameras never tie in the AllCameras sort.
uint64_t NextEnableOrder() {
    static uint64_t next = 0;
    return ++next;
}

}  // namespace

Vec2 Camera::TargetSize() const {
    if (targetTexture) {
        return {float(targetTexture->width), float(targetTexture->height)};
    }
    return {float(Screen::Width()), float(Screen::Height())};
}

// rect is a fraction of the target: {0.5, 0, 0.5, 1} on 800 x 600 gives x 400, y 0, width 400,
// height 600, and Aspect is then 400 / 600.
ScreenRect Camera::PixelRect() const {
    Vec2 size = TargetSize();
    return {rect.x * size.x, rect.y * size.y, rect.width * size.x, rect.height * size.y};
}

float Camera::Aspect() const {
    ScreenRect r = PixelRect();
    return r.height > 0 ? r.width / r.height : 1.0f;
}

// Inverting the camera's pose puts the camera at the origin looking along +z: with an unrotated
// camera at (0, 0, -10), the world origin lands at (0, 0, 10).
Mat4 Camera::WorldToCameraMatrix() const {
    // Scale never applies to a camera's view (a scaled parent would otherwise squash the picture).
    return Mat4::TRS(GetTransform()->Position(), GetTransform()->Rotation(), Vec3::One()).Inverse();
}

// Both branches map near to -1 and far to 1 after the divide by w. Entries not written here keep
// the value Mat4's constructor gave them.
Mat4 Camera::ProjectionMatrix() const {
    Mat4 p;
    const float n = nearClipPlane;
    const float f = farClipPlane;
    const float aspect = Aspect();
    if (orthographic) {
        // orthographicSize is half the visible height: a view-space y equal to it lands on 1, the
        // top edge.
        p.m[0][0] = 1.0f / (orthographicSize * aspect);
        p.m[1][1] = 1.0f / orthographicSize;
        p.m[2][2] = 2.0f / (f - n);
        p.m[3][2] = -(f + n) / (f - n);
    } else {
        float t = std::tan(fieldOfView * 0.5f * kDegToRad);
        p.m[0][0] = 1.0f / (t * aspect);
        p.m[1][1] = 1.0f / t;
        p.m[2][2] = (f + n) / (f - n);
        // Copies view-space z into w, so the later divide shrinks things with distance. With near
        // 1 and far 3, m[2][2] is 2 and m[3][2] is -3: z = 1 gives -1 / 1 = -1, and z = 3 gives 3
        // / 3 = 1.
        p.m[2][3] = 1.0f;
        p.m[3][2] = -2.0f * f * n / (f - n);
        p.m[3][3] = 0.0f;
    }
    return p;
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Vec3 v = WorldToCameraMatrix().MultiplyPoint(world);
    V4 clip = Mul(ProjectionMatrix(), {v.x, v.y, v.z, 1});
    float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    // z is the view-space distance, not the projected depth, because ViewportToWorldPoint needs
    // that distance to undo this.
    return {(clip.x / w + 1) * 0.5f, (clip.y / w + 1) * 0.5f, v.z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 viewport) const {
    float nx = viewport.x * 2 - 1;
    float ny = viewport.y * 2 - 1;
    float depth = viewport.z;
    Vec3 local;
    if (orthographic) {
        local = {nx * orthographicSize * Aspect(), ny * orthographicSize, depth};
    } else {
        float t = std::tan(fieldOfView * 0.5f * kDegToRad);
        // The visible half-height at a given depth is t * depth. With a 90 degree field of view,
        // aspect 2 and depth 10, viewport (1, 0.5) gives local (20, 0, 10).
        local = {nx * t * Aspect() * depth, ny * t * depth, depth};
    }
    return GetTransform()->Position() + GetTransform()->Rotation() * local;
}

Vec3 Camera::ScreenToViewportPoint(Vec3 screen) const {
    ScreenRect r = PixelRect();
    // An empty rect yields 0 instead of a division by zero. Points outside the rect are not
    // clamped and fall outside 0..1.
    return {r.width > 0 ? (screen.x - r.x) / r.width : 0, r.height > 0 ? (screen.y - r.y) / r.height : 0,
            screen.z};
}

Vec3 Camera::ViewportToScreenPoint(Vec3 viewport) const {
    ScreenRect r = PixelRect();
    return {r.x + viewport.x * r.width, r.y + viewport.y * r.height, viewport.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ScreenPointToRay(Vec2 screen) const {
    // The ray starts on the near plane, not at the camera. In perspective its direction is the
    // line from the camera through that point, which needs a near distance above 0; orthographic
    // rays all run parallel to Forward.
    Vec3 origin = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    Vec3 direction = orthographic ? GetTransform()->Forward() : (origin - GetTransform()->Position());
    return {origin, direction.Normalized()};
}

std::vector<Camera*> Camera::AllCameras() {
    // Sorts a copy, so the registered list keeps its own order.
    std::vector<Camera*> cams = detail::RenderLists::Cameras().Items();
    std::sort(cams.begin(), cams.end(), [](const Camera* a, const Camera* b) {
        // Equal depths fall back to enable order, since std::sort alone does not keep ties in
        // place.
        return a->depth != b->depth ? a->depth < b->depth : a->enableOrder_ < b->enableOrder_;
    });
    return cams;
}

// The tagged camera earliest in AllCameras order wins, even over an untagged one of lower depth.
// Without a tagged one the first camera is used, and null is returned when none is registered.
Camera* Camera::Main() {
    Camera* first = nullptr;
    Camera* tagged = nullptr;
    for (Camera* c : AllCameras()) {
        if (first == nullptr) {
            first = c;
        }
        if (tagged == nullptr && c->GetGameObject()->Tag() == "MainCamera") {
            tagged = c;
        }
    }
    return tagged != nullptr ? tagged : first;
}

void Camera::OnEnable() {
    // A fresh number on each enable moves a re-enabled camera behind others of equal depth.
    enableOrder_ = NextEnableOrder();
    detail::RenderLists::Cameras().Add(this, listSlot_);
}

void Camera::OnDisable() {
    detail::RenderLists::Cameras().Remove(listSlot_);
}

Result<void> Camera::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "Camera", detail::UnknownFields::Allow);
    f.Read("orthographic", orthographic);
    f.Read("orthographicSize", orthographicSize);
    f.Read("fieldOfView", fieldOfView);
    f.Read("near", nearClipPlane);
    f.Read("far", farClipPlane);
    f.Read("backgroundColor", backgroundColor);
    f.Read("depth", depth);
    f.ReadLayerMask("cullingMask", cullingMask);
    f.Read("blur", blurEnabled_);
    f.Read("blurRadius", blurRadiusPx);
    // Seeded with the current rect, so writing r back changes nothing if Read leaves it alone.
    Vec4 r{rect.x, rect.y, rect.width, rect.height};
    f.Read("rect", r);
    rect = {r.x, r.y, r.z, r.w};
    std::string clear;
    f.Read("clearFlags", clear);
    if (clear == "SolidColor") {
        clearFlags = CameraClear::SolidColor;
    } else if (clear == "Depth") {
        clearFlags = CameraClear::DepthOnly;
    } else if (clear == "Nothing") {
        clearFlags = CameraClear::Nothing;
    } else if (!clear.empty()) {
        // An empty string keeps the current clearFlags; other names must match exactly, including
        // case.
        f.Error("clearFlags", fmt::format("'{}'; expected SolidColor, Depth or Nothing", clear));
    }
    // The range checks run only while no earlier error was recorded. Equal near and far would make
    // f - n zero in ProjectionMatrix, and the negated test also rejects NaN.
    if (f.Ok() && !(nearClipPlane > 0 && farClipPlane > nearClipPlane)) {
        f.Error("near", fmt::format("{} with far {}; expected 0 < near < far", nearClipPlane, farClipPlane));
    }
    if (f.Ok() && orthographicSize <= 0) {
        f.Error("orthographicSize", fmt::format("{}; expected > 0", orthographicSize));
    }
    return f.Finish();
}

}  // namespace eng
