// Screenshot tests of the GL renderer in an offscreen window (SDL's offscreen driver over EGL and
// Mesa; no X server needed): a table with toys and a loading label, a camera drawing into a render
// texture shown by a raw image, and the blur filter. PNGs go to <build>/artifacts/ for a person to
// look at. With no GL context at all the tests fail: a renderer that cannot start is a failure.
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/app/Screen.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/render/Renderer.h"
#include "engine/render/Text.h"
#include "engine/render/Texture.h"
#include "tests/render/support/Pixels.h"
#include "tests/support/PhoneScreen.h"

namespace eng {
namespace {

// The tests recognise objects in a picture by colour alone, so the scene colours must stay further
// apart than the tolerances passed to CountNear. FromHex's result is dereferenced unchecked, so
// each string has to be a well-formed colour.
const Color kTable = *Color::FromHex("#F3D9A4");
const Color kSky = *Color::FromHex("#7FD3FF");
const Color kPanel = *Color::FromHex("#5A3A1A");
const Color kToys[] = {*Color::FromHex("#FF3B30"), *Color::FromHex("#3FAE2A"), *Color::FromHex("#4A9BF0"),
                       *Color::FromHex("#7A5CFF")};

using eng::test::CountNear;
using eng::test::Region;

// The tests build a scene, add any immediate UI shapes, take a shot and count pixels in regions of
// it. Regions are in screen pixels with y growing upwards from the bottom edge.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen_ = test::OpenPhoneScreen(450, 800);
        ASSERT_TRUE(screen_.Ready()) << "nothing can be drawn: " << screen_.error;
    }

    // The battle view: an orthographic camera above the table looking straight down, lit from
    // straight above at a strength where a face towards the light shows its own colour.
    Camera* MakeCamera() {
        // The tagged camera is the one the tests expect from Camera::Main() when they turn world
        // points into pixels. The pitch of 90 degrees maps world x to screen x and world z to
        // screen y.
        GameObject* obj = GameObject::Create("Main Camera");
        obj->SetTag("MainCamera");
        obj->GetTransform()->SetPosition({0, 20, 0});
        obj->GetTransform()->SetEulerAngles({90, 0, 0});
        Camera* cam = obj->AddComponent<Camera>();
        // This is half the visible height, so the view spans 14 units. On an 800 px high screen a
        // unit is about 57 px, the scale behind the pixel counts below.
        cam->orthographicSize = 7;
        cam->backgroundColor = kSky;
        GameObject* sun = GameObject::Create("Sun");
        sun->GetTransform()->SetEulerAngles({90, 0, 0});
        Light* light = sun->AddComponent<Light>();
        // The light shares the camera's direction, so upward faces get the full 0.6, and the
        // ambient 0.4 brings them to 1.0. Changing one without the other shifts the colours that
        // the tests count.
        light->intensity = 0.6f;
        RenderSettings::SetAmbientLight({0.4f, 0.4f, 0.4f, 1});
        return cam;
    }

    MeshRenderer* MakeShape(std::shared_ptr<const Mesh> mesh, Color color, Vec3 pos, Vec3 scale,
                            const char* shader = "Standard") {
        GameObject* obj = GameObject::Create("shape");
        obj->GetTransform()->SetPosition(pos);
        obj->GetTransform()->SetLocalScale(scale);
        auto* r = obj->AddComponent<MeshRenderer>();
        r->SetMesh(std::move(mesh));
        // A new material per shape keeps a colour or property set on one from reaching the others.
        // The renderer is returned so that a caller can adjust it further, as the outlined toy
        // does.
        auto mat = std::make_shared<Material>(shader);
        mat->SetMainColor(color);
        r->SetSharedMaterial(mat);
        return r;
    }

    // Members are destroyed in reverse order, so the screen goes before the app it was opened
    // under.
    Headless app;
    test::PhoneScreen screen_;
};

TEST_F(RenderTest, TableToysAndLoadingTextAreDrawn) {
    MakeCamera();
    MakeShape(Meshes::Plane(), kTable, {0, 0, 0}, {30, 1, 30});
    // With a scale of 1.5 and a centre at y = 0.75 the toy stands on the table, and its top is at
    // y = 1.5, the height projected for the rim check.
    MakeShape(Meshes::Box(), kToys[0], {-2.5f, 0.75f, 2}, {1.5f, 1.5f, 1.5f});
    MakeShape(Meshes::RoundedBox(), kToys[1], {2.5f, 0.75f, 2}, {1.5f, 1.5f, 1.5f});
    MeshRenderer* rim =
        MakeShape(Meshes::Box(), kToys[2], {-2.5f, 0.75f, -2}, {1.5f, 1.5f, 1.5f}, "My/ToonRim");
    // The wanted 0.05 world units are divided by the toy's scale, giving about 0.033, so a change
    // of the scale has to be repeated here.
    rim->GetMaterial()->SetFloat("_Outline", 0.05f / 1.5f);
    MakeShape(Meshes::Cylinder(), kToys[3], {2.5f, 0.75f, -2}, {1.5f, 1.5f, 1.5f});

    const int w = Screen::Width(), h = Screen::Height();
    ASSERT_GT(w, 0);
    UiRect panel{w * 0.2f, h * 0.05f, w * 0.6f, 80};
    // The shape is submitted before the text so that the glyphs lie over it. Its top and bottom
    // colours are equal, which leaves a flat fill that a tolerance of 6 can count.
    screen_.renderer->Ui().Rect({.rect = panel,
                                 .radius = 24,
                                 .top = kPanel,
                                 .bottom = kPanel,
                                 .shadow = {{0, -6}, 12, {0, 0, 0, 0.25f}}});
    TextStyle style{.size = 40, .color = Color::White()};
    screen_.renderer->Ui().Text("加载中99%", panel, style);

    CapturedImage img = screen_.Shoot("table_toys_text.png");
    ASSERT_EQ(img.width, w);
    EXPECT_GT(CountNear(img, kTable, 6), w * h / 4) << "the table colour should fill much of the view";
    for (Color toy : kToys) {
        // A toy 1.5 units wide covers about 86 x 86 px at 800 px height, some 7300 pixels, so 1500
        // leaves room for shaded edges and the round shapes.
        EXPECT_GT(CountNear(img, toy, 8), 1500) << "toy colour " << toy.r << "," << toy.g << "," << toy.b;
    }
    // A box's outline shows as a darker rim around the outlined toy.
    Vec3 rimScreen = Camera::Main()->WorldToScreenPoint({-2.5f, 1.5f, -2});
    // The rim is expected at a quarter of the toy's colour: #4A9BF0 is 74, 155, 240, which gives
    // about 18, 39, 60.
    Color dark{kToys[2].r * 0.25f, kToys[2].g * 0.25f, kToys[2].b * 0.25f, 1};
    // Half the toy's width in pixels plus a margin for the outline: 1.5 / 14 * 800 * 0.5 is 42
    // after truncation, and 6 more makes 48.
    int half = static_cast<int>(1.5f / 14.0f * h * 0.5f) + 6;
    Region around{int(rimScreen.x) - half, int(rimScreen.y) - half, int(rimScreen.x) + half,
                  int(rimScreen.y) + half};
    EXPECT_GT(CountNear(img, dark, 12, around), 50);

    Region text{int(panel.x), int(panel.y), int(panel.x + panel.width), int(panel.y + panel.height)};
    EXPECT_TRUE(TextLayout::HasFont());
    EXPECT_GT(CountNear(img, Color::White(), 40, text), 250) << "white glyph pixels on the panel";
    EXPECT_GT(CountNear(img, kPanel, 6, text), 1000) << "the panel itself";
    EXPECT_GT(screen_.renderer->LastFrameStats().drawCalls, 0);
    // Instanced and batched, not one per object.
    EXPECT_LT(screen_.renderer->LastFrameStats().drawCalls, 12);
}

TEST_F(RenderTest, ACameraRendersIntoATextureThatARawImageShows) {
    MakeCamera();
    MakeShape(Meshes::Plane(), kTable, {0, 0, 0}, {30, 1, 30});
    GameObject* obj = GameObject::Create("toy camera");
    // At x = 100 the sphere is far outside the main camera's view, so its red can reach the
    // picture only through the texture. The unlit shader keeps that red independent of the sun.
    obj->GetTransform()->SetPosition({100, 0, -10});
    Camera* toyCam = obj->AddComponent<Camera>();
    toyCam->backgroundColor = kToys[1];
    toyCam->targetTexture = RenderTexture::Create(256, 256).value();
    MakeShape(Meshes::Sphere(), kToys[0], {100, 0, 0}, {4, 4, 4}, "Unlit");

    const int w = Screen::Width(), h = Screen::Height();
    UiRect box{w * 0.25f, h * 0.4f, 200, 200};
    // The image takes the same texture handle that the camera draws into, so the shot has to
    // render the toy camera before the UI.
    screen_.renderer->Ui().Image({.rect = box, .renderTexture = toyCam->targetTexture});
    CapturedImage img = screen_.Shoot("render_texture.png");
    Region inside{int(box.x), int(box.y), int(box.x + box.width), int(box.y + box.height)};
    EXPECT_GT(CountNear(img, kToys[1], 8, inside), 2000) << "the texture camera's background";
    EXPECT_GT(CountNear(img, kToys[0], 8, inside), 2000) << "the sphere it sees";
    // GL reserves texture name 0, so a non-zero id after the shot shows that a real texture backs
    // the target.
    EXPECT_NE(toyCam->targetTexture->textureId, 0u);
    // Comparing the whole picture with the image's box catches a toy camera that clears or draws
    // to the window; ten stray pixels are tolerated.
    EXPECT_LT(CountNear(img, kToys[1], 8), CountNear(img, kToys[1], 8, inside) + 10)
        << "only inside the image";
}

TEST_F(RenderTest, TheBlurFilterSoftensHardEdgesAndSwitchesOff) {
    Camera* cam = MakeCamera();
    MakeShape(Meshes::Plane(), kTable, {0, 0, 0}, {30, 1, 30});
    for (int i = -3; i <= 3; ++i) {
        // Stripes 0.7 wide at a spacing of 1.5 are about 40 px with 46 px gaps, narrow enough for
        // a 10 px blur to reach a good part of both.
        MakeShape(Meshes::Box(), kToys[2], {float(i) * 1.5f, 0.5f, 0}, {0.7f, 1, 12}, "Unlit");
    }
    CapturedImage sharp = screen_.Shoot("blur_off.png");
    cam->SetBlurEnabled(true);
    cam->blurRadiusPx = 10;
    CapturedImage blurred = screen_.Shoot("blur_on.png");
    // Sharp stripes are all table or all toy; blurred ones are mostly in between.
    int sharpPure = CountNear(sharp, kTable, 6) + CountNear(sharp, kToys[2], 6);
    int blurredPure = CountNear(blurred, kTable, 6) + CountNear(blurred, kToys[2], 6);
    EXPECT_GT(sharpPure, sharp.width * sharp.height * 9 / 10);
    EXPECT_LT(blurredPure, sharpPure * 3 / 4);
    cam->SetBlurEnabled(false);
    CapturedImage again = screen_.Shoot("blur_off_again.png");
    // Nothing in the scene moves, so switching the filter off must give back exactly the first
    // count, with no tolerance.
    EXPECT_EQ(CountNear(again, kToys[2], 6), CountNear(sharp, kToys[2], 6));
}

TEST_F(RenderTest, LinesAndParticleBurstsDrawOverTheTable) {
    MakeCamera();
    MakeShape(Meshes::Plane(), kTable, {0, 0, 0}, {30, 1, 30});
    auto* line = GameObject::Create("guide")->AddComponent<LineRenderer>();
    line->points = {{-3, 0.5f, 4}, {3, 0.5f, 4}};
    line->SetWidth(0.4f);
    line->SetColor(kToys[0]);
    GameObject* burstObj = GameObject::Create("merge burst");
    burstObj->GetTransform()->SetPosition({0, 1, -2});
    auto* burst = burstObj->AddComponent<ParticleBurst>();
    burst->count = 40;
    burst->color = kToys[3];
    // Equal start and end colours keep the dots countable whatever their age.
    burst->endColor = kToys[3];
    burst->size = 0.6f;
    app.StepFrames(6);  // Start plays the burst; a tenth of a second spreads it out.
    ASSERT_TRUE(burst->IsPlaying());
    CapturedImage img = screen_.Shoot("line_particles.png");
    Vec3 a = Camera::Main()->WorldToScreenPoint({-3, 0.5f, 4});
    Vec3 b = Camera::Main()->WorldToScreenPoint({3, 0.5f, 4});
    // The band is 30 px high, slightly more than the line, and the line's roughly 7800 pixels
    // leave slack above the 5000 required.
    Region band{int(a.x), int(a.y) - 15, int(b.x), int(a.y) + 15};
    // 0.4 units is about 23 px tall along a 340 px line.
    EXPECT_GT(CountNear(img, kToys[0], 8, band), 5000);
    Vec3 c = Camera::Main()->WorldToScreenPoint({0, 1, -2});
    Region cloud{int(c.x) - 150, int(c.y) - 150, int(c.x) + 150, int(c.y) + 150};
    EXPECT_GT(CountNear(img, kToys[3], 10, cloud), 300) << "the burst's dots";
}

TEST_F(RenderTest, UiShapesRoundTheirCornersAndFillRadially) {
    const int w = Screen::Width(), h = Screen::Height();
    GameObject* obj = GameObject::Create("ui camera");
    Camera* cam = obj->AddComponent<Camera>();
    cam->backgroundColor = Color::Black();
    UiRect rect{w * 0.1f, h * 0.6f, 200, 120};
    screen_.renderer->Ui().Rect({.rect = rect,
                                 .radius = 40,
                                 .top = *Color::FromHex("#FFD23C"),
                                 .bottom = *Color::FromHex("#FFA31A"),
                                 .outlineWidth = 4,
                                 .outlineColor = *Color::FromHex("#B35C00")});
    UiRect ring{w * 0.55f, h * 0.6f, 160, 160};
    screen_.renderer->Ui().Image({.rect = ring,
                                  .color = kToys[0],
                                  .radius = 80,
                                  .fill = FillMethod::Radial360,
                                  .fillAmount = 0.25f,
                                  .fillOrigin = FillOrigin::Top});
    CapturedImage img = screen_.Shoot("ui_shapes.png");
    // The rounded corner stays background; the centre is the gradient's middle colour.
    Region corner{int(rect.x), int(rect.y + rect.height) - 6, int(rect.x) + 6, int(rect.y + rect.height)};
    EXPECT_EQ(CountNear(img, Color::Black(), 4, corner), 36);
    // The strip lies within the 4 px outline on the straight part of the bottom edge, clear of
    // both corners; it holds 80 x 2 = 160 pixels.
    Region edge{int(rect.x) + 60, int(rect.y) + 1, int(rect.x) + 140, int(rect.y) + 3};
    EXPECT_GT(CountNear(img, *Color::FromHex("#B35C00"), 12, edge), 100);
    // A quarter from the top, clockwise: the upper-right quadrant only.
    int cx = int(ring.x + 80), cy = int(ring.y + 80);
    // The sample is 40 x 40 = 1600 pixels. Its far corner is about 71 px from the centre, inside
    // the radius of 80, and the 10 px gap keeps the soft edges of the cut out of the count.
    EXPECT_GT(CountNear(img, kToys[0], 8, {cx + 10, cy + 10, cx + 50, cy + 50}), 1500);
    EXPECT_EQ(CountNear(img, kToys[0], 8, {cx - 50, cy + 10, cx - 10, cy + 50}), 0);
    EXPECT_EQ(CountNear(img, kToys[0], 8, {cx + 10, cy - 50, cx + 50, cy - 10}), 0);
}

}  // namespace
}  // namespace eng
