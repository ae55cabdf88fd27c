// Camera: what the renderer draws the scene from, and the game's projections between world,
// screen and viewport. Screen points are pixels with the origin at the bottom-left (as Input
// gives them) and z = distance in front of the camera in world units; viewport points are 0..1
// over the camera's rect. The camera looks along its Transform's forward (+z), up is its +y.
// Cameras draw in ascending depth into the screen or their target texture. Game thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec.h"

namespace eng {

struct RenderTexture;

struct Ray {
    Vec3 origin;
    Vec3 direction;  // Unit length.
    Vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

struct ViewportRect {
    float x = 0, y = 0, width = 1, height = 1;  // Fractions of the target, origin bottom-left.
};

enum class CameraClear { SolidColor, DepthOnly, Nothing };

class Camera final : public Component {
public:
    bool orthographic = true;
    float orthographicSize = 5;  // Half the view height in world units.
    float fieldOfView = 60;      // Vertical, degrees (perspective only).
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    CameraClear clearFlags = CameraClear::SolidColor;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    ViewportRect rect;
    float depth = 0;                               // Lower draws first.
    uint32_t cullingMask = ~0u;                    // Layers it draws (1 << layer).
    std::shared_ptr<RenderTexture> targetTexture;  // Null: the screen.

    // The blur filter: when on, what this camera draws is blurred (a backdrop behind a pop-up).
    bool IsBlurEnabled() const { return blurEnabled_; }
    void SetBlurEnabled(bool enabled) { blurEnabled_ = enabled; }
    float blurRadiusPx = 6;  // Gaussian radius in target pixels.

    // The target's size in pixels (the screen, or targetTexture) and the camera's part of it.
    Vec2 TargetSize() const;
    ScreenRect PixelRect() const;  // Pixels of the target, origin bottom-left.
    float Aspect() const;          // Pixel rect width / height.

    Mat4 WorldToCameraMatrix() const;  // View: camera at the origin looking along +z.
    Mat4 ProjectionMatrix() const;     // GL clip space; near maps to -1, far to +1.

    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;  // screen.z: distance in front of the camera.
    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    Vec3 ViewportToScreenPoint(Vec3 viewport) const;
    // From the near plane through the screen point: along forward when orthographic, else from the eye.
    Ray ScreenPointToRay(Vec2 screen) const;

    // The enabled camera tagged "MainCamera", else the first enabled camera; null when none.
    // Valid for this frame only.
    static Camera* Main();
    // Enabled cameras in draw order (depth, then enabling order). Valid until a camera is toggled.
    static std::vector<Camera*> AllCameras();

    // Fields: orthographic, orthographicSize, fieldOfView, near, far, clearFlags ("SolidColor",
    // "Depth", "Nothing"), backgroundColor, rect [x, y, w, h], depth, cullingMask, blur, blurRadius.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    bool blurEnabled_ = false;
    uint64_t enableOrder_ = 0;
    int listSlot_ = -1;
};

}  // namespace eng
