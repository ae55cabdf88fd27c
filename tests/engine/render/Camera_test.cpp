// Tests for Camera: projections and their round trips, the screen-point ray of the top-down battle
// camera, viewport rects and render targets, Camera::Main and the template fields.
#include "engine/render/Camera.h"

#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/app/Headless.h"
#include "engine/app/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/render/Texture.h"

namespace eng {
namespace {

// Each axis is checked on its own and a failure does not end the test, so one run shows which axes
// are off. The tolerance is absolute: callers that compare pixels pass a looser one than callers
// that compare world units.
void ExpectNear(Vec3 got, Vec3 want, float tol = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

class CameraTest : public ::testing::Test {
protected:
    // The battle camera: high above the table, looking straight down, +z at the top of the screen.
    Camera* TopDown(float size = 7) {
        // Leaves the projection mode at the component's default, which the tests below take to be
        // orthographic. The tag is what lets Camera::Main prefer this camera.
        GameObject* obj = GameObject::Create("Main Camera");
        obj->SetTag("MainCamera");
        obj->GetTransform()->SetPosition({0, 20, 0});
        // A pitch of 90 degrees turns the view straight down the y axis, so the table at y = 0
        // lies at a constant depth of 20 from the camera.
        obj->GetTransform()->SetEulerAngles({90, 0, 0});
        Camera* cam = obj->AddComponent<Camera>();
        cam->orthographicSize = size;
        return cam;
    }
    Headless app{{.screenWidth = 750, .screenHeight = 1334}};
};

TEST_F(CameraTest, TopDownOrthographicMapsTheScreenCentreAndEdgesToTheTable) {
    Camera* cam = TopDown();
    // The view is 2 * 7 units tall over 1334 pixels.
    const float unitsPerPixel = 14.0f / 1334.0f;
    // The third coordinate of a screen point is the depth in front of the camera, so 20 selects
    // the table plane.
    ExpectNear(cam->ScreenToWorldPoint({375, 667, 20}), {0, 0, 0});
    ExpectNear(cam->ScreenToWorldPoint({375 + 100, 667, 20}), {100 * unitsPerPixel, 0, 0});
    // Screen y grows upwards: row 1334 is 667 pixels above the centre, and 667 * 14 / 1334 is 7
    // units.
    ExpectNear(cam->ScreenToWorldPoint({375, 1334, 20}), {0, 0, 7});
    ExpectNear(cam->WorldToScreenPoint({0, 0, -7}), {375, 0, 20});
}

TEST_F(CameraTest, RayThroughAScreenPointHitsThePointBelowIt) {
    Camera* cam = TopDown();
    for (Vec2 screen : {Vec2{375, 667}, Vec2{10, 20}, Vec2{700, 1300}}) {
        Ray ray = cam->ScreenPointToRay(screen);
        // Under an orthographic projection the rays are parallel, so the direction is the same for
        // each pixel and only the origin moves.
        ExpectNear(ray.direction, {0, -1, 0}, 1e-5f);
        // Solves origin.y + t * direction.y = 0 for t. With a direction of (0, -1, 0) this is
        // simply the height of the origin.
        float toTable = ray.origin.y / -ray.direction.y;  // The table is the plane y = 0.
        Vec3 hit = ray.GetPoint(toTable);
        Vec3 back = cam->WorldToScreenPoint(hit);
        EXPECT_NEAR(back.x, screen.x, 1e-2f);
        EXPECT_NEAR(back.y, screen.y, 1e-2f);
        // The table is parallel to the image plane, so the depth is 20 whichever pixel was chosen.
        EXPECT_NEAR(back.z, 20, 1e-3f);
    }
}

struct ProjectionCase {
    const char* name;
    bool orthographic;
    Vec3 cameraPosition;
    Vec3 cameraEuler;
};
// Both projections are crossed with a straight-down and a tilted pose. Names become test name
// suffixes, so keep them unique and alphanumeric.
const ProjectionCase kProjectionCases[] = {
    {"OrthographicTopDown", true, {0, 20, 0}, {90, 0, 0}},
    {"OrthographicTilted", true, {3, 12, -8}, {50, 20, 5}},
    {"PerspectiveTopDown", false, {0, 20, 0}, {90, 0, 0}},
    {"PerspectiveTilted", false, {-2, 6, -10}, {25, -15, 0}},
};

class CameraRoundTrip : public ::testing::TestWithParam<ProjectionCase> {
protected:
    Headless app{{.screenWidth = 750, .screenHeight = 1334}};
};

TEST_P(CameraRoundTrip, WorldToScreenAndBackIsTheSamePoint) {
    const ProjectionCase& c = GetParam();
    GameObject* obj = GameObject::Create("cam");
    obj->GetTransform()->SetPosition(c.cameraPosition);
    obj->GetTransform()->SetEulerAngles(c.cameraEuler);
    Camera* cam = obj->AddComponent<Camera>();
    cam->orthographic = c.orthographic;
    // A perspective projection divides by depth, so a point added here should lie in front of each
    // camera in the table.
    for (Vec3 world : {Vec3{0, 0, 0}, Vec3{1.5f, 0.5f, -2}, Vec3{-3, 1, 4}}) {
        Vec3 screen = cam->WorldToScreenPoint(world);
        ExpectNear(cam->ScreenToWorldPoint(screen), world);
        Vec3 viewport = cam->WorldToViewportPoint(world);
        ExpectNear(cam->ViewportToWorldPoint(viewport), world);
        // Looser than the world checks because scaling a viewport fraction by up to 1334 pixels
        // also scales its rounding error.
        ExpectNear(cam->ViewportToScreenPoint(viewport), screen, 1e-2f);
        // The ray through the point's pixel passes through the point.
        Ray ray = cam->ScreenPointToRay({screen.x, screen.y});
        Vec3 toPoint = world - ray.origin;
        // Removes the part of toPoint that runs along the ray, leaving the perpendicular offset.
        // For direction (0, -1, 0) and toPoint (0.5, -20, 0) the dot product is 20 and the offset
        // is (0.5, 0, 0). This holds only for a unit direction.
        Vec3 off = toPoint - ray.direction * Vec3::Dot(toPoint, ray.direction);
        EXPECT_LT(off.Length(), 1e-3f);
    }
    // Near maps to clip depth -1 and far to +1, as GL's depth range wants.
    Mat4 proj = cam->ProjectionMatrix();
    for (auto [z, ndc] : {std::pair{cam->nearClipPlane, -1.0f}, std::pair{cam->farClipPlane, 1.0f}}) {
        // Multiplies (0, 0, z, 1) by the depth and w rows of a matrix indexed as m[column][row].
        // The distances go in as positive z, so view space looks along +z here.
        float clipZ = proj.m[2][2] * z + proj.m[3][2];
        float clipW = proj.m[2][3] * z + proj.m[3][3];
        EXPECT_NEAR(clipZ / clipW, ndc, 1e-4f);
    }
}
INSTANTIATE_TEST_SUITE_P(Cameras, CameraRoundTrip, ::testing::ValuesIn(kProjectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CameraTest, ViewportRectAndTargetTextureChooseThePixels) {
    Camera* cam = TopDown();
    cam->rect = {0.5f, 0, 0.5f, 1};
    // The right half starts at pixel 375 and is 375 wide, so its centre is 375 + 187.5 = 562.5,
    // which is 750 * 0.75.
    ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {750 * 0.75f, 667, 20});
    EXPECT_NEAR(cam->Aspect(), 375.0f / 1334.0f, 1e-6f);

    // Goes back to the full rect first: with the right half still set, the centre on the texture
    // would be 768 instead of 512.
    cam->rect = {};
    cam->targetTexture = RenderTexture::Create(1024, 1024).value();
    EXPECT_EQ(cam->TargetSize(), Vec2(1024, 1024));
    ExpectNear(cam->WorldToScreenPoint({0, 0, 0}), {512, 512, 20});
    EXPECT_FLOAT_EQ(cam->Aspect(), 1.0f);
}

TEST_F(CameraTest, MainIsTheEnabledTaggedCameraElseTheFirst) {
    EXPECT_EQ(Camera::Main(), nullptr);
    Camera* ui = GameObject::Create("ui")->AddComponent<Camera>();
    EXPECT_EQ(Camera::Main(), ui);
    Camera* main = TopDown();
    // The tagged camera wins although the untagged one was created earlier.
    EXPECT_EQ(Camera::Main(), main);
    main->SetEnabled(false);
    EXPECT_EQ(Camera::Main(), ui);
    // Enabled again before it is destroyed, so that the last fallback to the untagged camera is
    // due to the destruction and not to the disabled state.
    main->SetEnabled(true);
    Object::Destroy(main->GetGameObject());
    app.StepFrames(1);
    EXPECT_EQ(Camera::Main(), ui);
}

TEST_F(CameraTest, AllCamerasDrawInDepthOrder) {
    Camera* a = GameObject::Create("a")->AddComponent<Camera>();
    Camera* b = GameObject::Create("b")->AddComponent<Camera>();
    // The depths run against the order of creation, so a list left in creation order would fail.
    a->depth = 2;
    b->depth = -1;
    EXPECT_THAT(Camera::AllCameras(), ::testing::ElementsAre(b, a));
}

TEST_F(CameraTest, LoadReadsTheFieldsAndNamesABadOne) {
    Camera* cam = GameObject::Create("c")->AddComponent<Camera>();
    auto fields = nlohmann::json::parse(R"({"orthographic": false, "fieldOfView": 40, "near": 1, "far": 50,
        "backgroundColor": "#F3D9A4", "clearFlags": "Depth", "rect": [0, 0, 0.5, 1], "depth": 3,
        "blur": true})");
    ASSERT_TRUE(cam->Load(fields).has_value());
    EXPECT_FALSE(cam->orthographic);
    EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
    EXPECT_EQ(cam->clearFlags, CameraClear::DepthOnly);
    EXPECT_EQ(cam->backgroundColor, *Color::FromHex("#F3D9A4"));
    EXPECT_FLOAT_EQ(cam->rect.width, 0.5f);
    EXPECT_TRUE(cam->IsBlurEnabled());
    cam->SetBlurEnabled(false);
    EXPECT_FALSE(cam->IsBlurEnabled());

    struct Bad {
        const char* fields;
        const char* names;
    };
    // One wrong type, one unknown enum name, one pair of values that are wrong only together, and
    // one unknown layer.
    for (Bad bad : {Bad{R"({"orthographicSize": "7"})", "orthographicSize"},
                    Bad{R"({"clearFlags": "Sky"})", "clearFlags"}, Bad{R"({"near": 5, "far": 1})", "near"},
                    Bad{R"({"cullingMask": ["NoSuchLayer"]})", "cullingMask"}}) {
        // A new camera for each case keeps fields set by one failed load from affecting the next.
        Result<void> loaded =
            GameObject::Create("c")->AddComponent<Camera>()->Load(nlohmann::json::parse(bad.fields));
        ASSERT_FALSE(loaded.has_value()) << bad.fields;
        EXPECT_THAT(loaded.error().message, ::testing::HasSubstr(bad.names));
    }
}

}  // namespace
}  // namespace eng
