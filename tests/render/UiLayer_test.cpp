// The screen kept between frames: when neither the scene nor the UI under its first live quad (a
// raw image) changed, the renderer copies that part back instead of drawing it. Each case changes
// one thing after two equal frames, and the frame must match, pixel for pixel, the same frame drawn
// in full; whether the kept screen was used says the key noticed what matters and only that.
#include <algorithm>
#include <cstdlib>
#include <string>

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
#include "engine/render/Renderer.h"
#include "engine/render/Text.h"
#include "engine/render/Texture.h"
#include "tests/support/PhoneScreen.h"

namespace eng {
namespace {

// What a frame shows; each case changes one field.
struct Look {
    Color panel = *Color::FromHex("#FFF4DE");
    float badgeX = 60;         // A small shape drawn after the raw image: live.
    Vec3 toyInView{0, 0, 0};   // Seen by the texture's camera.
    Vec3 toyOnTable{2, 1, 0};  // Seen by the screen's camera.
};

struct Case {
    const char* name;
    Look start, changed;
    bool presentBefore;  // The frame before was shown: the back buffer holds nothing known.
    bool reused;
};

class UiLayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        screen_ = test::OpenPhoneScreen(450, 800);
        ASSERT_TRUE(screen_.Ready()) << "nothing can be drawn: " << screen_.error;
        GameObject* cam = GameObject::Create("Main Camera");
        cam->GetTransform()->SetPosition({0, 20, 0});
        cam->GetTransform()->SetEulerAngles({90, 0, 0});
        cam->AddComponent<Camera>()->orthographicSize = 7;
        GameObject* sun = GameObject::Create("Sun");
        sun->GetTransform()->SetEulerAngles({60, 30, 0});
        sun->AddComponent<Light>()->intensity = 0.6f;
        table_ = Shape(Meshes::Box(), *Color::FromHex("#3FAE2A"), {2, 1, 0});
        GameObject* viewCam = GameObject::Create("view camera");
        viewCam->GetTransform()->SetPosition({100, 0, -10});
        view_ = viewCam->AddComponent<Camera>();
        view_->backgroundColor = Color::Clear();
        view_->targetTexture = RenderTexture::Create(256, 256, 24).value();
        inView_ = Shape(Meshes::Sphere(), *Color::FromHex("#FF3B30"), {100, 0, 0});
    }

    Transform* Shape(std::shared_ptr<const Mesh> mesh, Color color, Vec3 pos) {
        GameObject* obj = GameObject::Create("shape");
        obj->GetTransform()->SetPosition(pos);
        obj->GetTransform()->SetLocalScale({3, 3, 3});
        auto* r = obj->AddComponent<MeshRenderer>();
        r->SetMesh(std::move(mesh));
        auto mat = std::make_shared<Material>("Standard");
        mat->SetMainColor(color);
        r->SetSharedMaterial(mat);
        return obj->GetTransform();
    }

    // A dimmed backdrop and a panel (kept), the raw image, a badge and a label over it (live).
    // `fresh` adds an invisible quad in a new place under everything, so the frame is drawn whole.
    void Record(const Look& look, bool fresh) {
        table_->SetPosition(look.toyOnTable);
        inView_->SetPosition(Vec3{100, 0, 0} + look.toyInView);
        UiDrawList& ui = screen_.renderer->Ui();
        if (fresh) {
            ui.Rect(
                {.rect = {float(++freshCount_), 0, 10, 10}, .top = Color::Clear(), .bottom = Color::Clear()});
        }
        const Color dim{0, 0, 0, 0.6f};
        ui.Rect({.rect = {0, 0, 450, 800}, .top = dim, .bottom = dim});
        ui.Rect({.rect = {25, 150, 400, 500},
                 .radius = 30,
                 .top = look.panel,
                 .bottom = look.panel,
                 .shadow = {{0, -8}, 16, {0, 0, 0, 0.3f}}});
        ui.Image({.rect = {75, 250, 300, 300}, .renderTexture = view_->targetTexture});
        ui.Rect({.rect = {look.badgeX, 520, 60, 60},
                 .radius = 30,
                 .top = *Color::FromHex("#C05CF0"),
                 .bottom = *Color::FromHex("#C05CF0")});
        ui.Text("x10", {look.badgeX, 520, 60, 60}, {.size = 28, .color = Color::White()});
    }

    CapturedImage Draw(const Look& look, bool fresh, bool present = false) {
        Record(look, fresh);
        screen_.renderer->RenderFrame();
        Result<CapturedImage> img = screen_.renderer->ReadPixels();
        EXPECT_TRUE(img.has_value());
        if (present) {
            screen_.renderer->Present();
        }
        return img ? std::move(*img) : CapturedImage{};
    }

    Headless app_;
    test::PhoneScreen screen_;
    Transform* table_ = nullptr;
    Transform* inView_ = nullptr;
    Camera* view_ = nullptr;
    int freshCount_ = 0;
};

int Differing(const CapturedImage& a, const CapturedImage& b) {
    if (a.rgba.size() != b.rgba.size()) {
        return -1;
    }
    int n = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        n += a.rgba[i] != b.rgba[i] || a.rgba[i + 1] != b.rgba[i + 1] || a.rgba[i + 2] != b.rgba[i + 2];
    }
    return n;
}

int MaxDifference(const CapturedImage& a, const CapturedImage& b) {
    if (a.rgba.size() != b.rgba.size()) {
        return 256;
    }
    int most = 0;
    for (size_t i = 0; i < a.rgba.size(); i += 4) {
        for (size_t c = 0; c < 3; ++c) {
            most = std::max(most, std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])));
        }
    }
    return most;
}

TEST_F(UiLayerTest, AFrameOverTheKeptScreenMatchesTheFrameDrawnWhole) {
    const Look base;
    auto with = [&](auto change) {
        Look l = base;
        change(l);
        return l;
    };
    const Look away = with([](Look& l) { l.toyOnTable = {0, 1, 300}; });
    const Case cases[] = {
        {"nothing changed", base, base, false, true},
        {"the view's camera sees its toy move", base, with([](Look& l) {
             l.toyInView = {1.5f, 1, 0};
         }),
         false, true},
        {"a live badge moved off its old place", base, with([](Look& l) { l.badgeX = 300; }), false, true},
        {"the badge moved after a shown frame", base, with([](Look& l) { l.badgeX = 300; }), true, true},
        {"the panel under the view changed colour", base,
         with([](Look& l) { l.panel = *Color::FromHex("#FDE7F3"); }), false, false},
        {"a toy on the screen's table moved", base, with([](Look& l) {
             l.toyOnTable = {-2, 1, 0};
         }),
         false, false},
        {"a toy moved out of the screen's sight", base, away, false, false},
        {"a toy out of sight moved further", away, with([](Look& l) {
             l.toyOnTable = {0, 1, 320};
         }),
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Draw(c.start, false);
        Draw(c.start, false, c.presentBefore);  // The second equal frame keeps the screen.
        const CapturedImage got = Draw(c.changed, false);
        EXPECT_EQ(screen_.renderer->LastFrameStats().uiLayerReused, c.reused);
        const CapturedImage whole = Draw(c.changed, true);
        ASSERT_FALSE(screen_.renderer->LastFrameStats().uiLayerReused);
        EXPECT_EQ(Differing(got, whole), 0);
    }
}

TEST_F(UiLayerTest, FramesInARowOverTheKeptScreenEachMatchTheirWholeFrame) {
    // The live part moves every frame: each frame must wipe where the last one drew.
    for (int i = 0; i < 4; ++i) {
        Look l;
        l.badgeX = 40.0f + 90.0f * float(i);
        l.toyInView = {0.5f * float(i), 0, 0};
        Draw(l, false);
    }
    Look l;
    l.badgeX = 10;
    const CapturedImage got = Draw(l, false);
    EXPECT_TRUE(screen_.renderer->LastFrameStats().uiLayerReused);
    EXPECT_EQ(Differing(got, Draw(l, true)), 0);
}

// A raw image draws only the cells of its texture its camera drew into (the rest is clear); the
// picture must be the one it gives drawn whole, but for a rounding step. A line anywhere in the camera's
// layers makes the renderer treat the texture as drawn everywhere, which gives the whole image to compare
// with.
TEST_F(UiLayerTest, ARawImageDrawnWhereItsCameraDrewLooksAsItDoesDrawnWhole) {
    struct Shown {
        const char* name;
        UiRect rect;
        UiRect uv;
    };
    const Shown shown[] = {
        {"larger than the texture", {20, 300, 410, 410}, {0, 0, 1, 1}},
        {"a band of it, as the coin view shows", {40, 60, 370, 190}, {0, 0.2f, 1, 0.5f}},
        {"far smaller than the texture", {300, 700, 60, 60}, {0, 0, 1, 1}},
    };
    auto frame = [&](const Shown& s) {
        const Color cream = *Color::FromHex("#FFF4DE");
        screen_.renderer->Ui().Rect({.rect = {0, 0, 450, 800}, .top = cream, .bottom = cream});
        screen_.renderer->Ui().Image({.rect = s.rect, .renderTexture = view_->targetTexture, .uv = s.uv});
        screen_.renderer->RenderFrame();
        Result<CapturedImage> img = screen_.renderer->ReadPixels();
        EXPECT_TRUE(img.has_value());
        return img ? std::move(*img) : CapturedImage{};
    };
    inView_->SetPosition({101, 0.5f, 0});
    for (const Shown& s : shown) {
        SCOPED_TRACE(s.name);
        const CapturedImage parts = frame(s);
        GameObject* lineObj = GameObject::Create("line");
        auto* line = lineObj->AddComponent<LineRenderer>();
        line->points = {{0, 0, -500}, {1, 0, -500}};
        const CapturedImage whole = frame(s);
        Object::Destroy(lineObj);
        app_.StepFrames(1);
        // The parts take their texture places from their own corners, which can round a filtered
        // texel to the next step now and then: never more.
        EXPECT_LE(MaxDifference(parts, whole), 1);
    }
}

}  // namespace
}  // namespace eng
