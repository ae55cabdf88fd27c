// Screenshot test of the UI toolkit through the GL renderer in an offscreen window: a pop-up panel
// in the game's look (white rounded panel, orange header band, title, body text, a primary and a
// secondary button) built from components and drawn by the canvas walk. The PNG goes to
// <build>/artifacts/ui_panel.png for a person to look at.
#include <string>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"
#include "tests/render/support/Pixels.h"
#include "tests/support/PhoneScreen.h"

namespace eng {
namespace {

using eng::test::CountNear;
using eng::test::Hex;
using eng::test::Region;
using eng::test::RegionOf;

// Builds a small widget tree by hand, steps the app one frame, captures the screen and counts
// pixels near the expected colours inside each widget's own region. Node places a rectangle, and
// Label and PillButton add their graphics on top of it. The fixture's app must exist before the
// screen is opened, and the whole tree must stand before the frame is stepped, since the picture
// shows what that frame recorded. Most checks are lower bounds on a pixel count, so small changes
// in glyph edges do not break them.
class UiPanelScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        screen_ = test::OpenPhoneScreen();
        ASSERT_TRUE(screen_.Ready()) << screen_.error;
    }

    // With the default anchors, both at the parent's centre, size is the plain width and height.
    // With anchors apart it is added to the parent's extent, so zero fills the parent and a
    // negative value leaves a margin.
    RectTransform* Node(const char* name, Transform* parent, Vec2 pos, Vec2 size, Vec2 aMin = {0.5f, 0.5f},
                        Vec2 aMax = {0.5f, 0.5f}) {
        auto* rt = GameObject::Create(name, parent)->AddComponent<RectTransform>();
        rt->anchorMin = aMin;
        rt->anchorMax = aMax;
        rt->anchoredPosition = pos;
        rt->sizeDelta = size;
        return rt;
    }
    Text* Label(const char* name, Transform* parent, const char* text, float size, Color color) {
        RectTransform* rt = Node(name, parent, {}, {}, {0, 0}, {1, 1});
        Text* t = rt->GetGameObject()->AddComponent<Text>();
        t->text = text;
        t->fontSize = size;
        t->color = color;
        return t;
    }
    Image* PillButton(const char* name, Transform* parent, Vec2 pos, const char* top, const char* bottom,
                      const char* outline, const char* label) {
        // The radius set below is half of the 96 height, which makes both ends full half circles.
        RectTransform* rt = Node(name, parent, pos, {240, 96});
        Image* img = rt->GetGameObject()->AddComponent<Image>();
        img->color = Hex(top);
        img->gradient = true;
        img->gradientBottom = Hex(bottom);
        img->radius = 48;
        img->outlineWidth = 4;
        img->outlineColor = Hex(outline);
        img->SetDropShadow();
        rt->GetGameObject()->AddComponent<Button>();
        Text* t = Label("label", rt->GetTransform(), label, 36, Color::White());
        t->bold = true;
        t->outlineWidth = 3;
        t->outlineColor = Hex(outline);
        return img;
    }

    // Declared before screen_, so it is constructed first and destroyed last.
    Headless app{{.screenWidth = 750, .screenHeight = 1334}};
    test::PhoneScreen screen_;
};

TEST_F(UiPanelScreenshot, APopUpPanelDrawsInTheGamesLook) {
    Camera* cam = GameObject::Create("Main Camera")->AddComponent<Camera>();
    cam->backgroundColor = Hex("#4A9BF0");
    Canvas* canvas = GameObject::Create("Canvas")->AddComponent<Canvas>();
    Transform* root = canvas->GetTransform();

    Image* sky = Node("sky", root, {}, {}, {0, 0}, {1, 1})->GetGameObject()->AddComponent<Image>();
    sky->color = Hex("#7FD3FF");
    sky->gradient = true;
    sky->gradientBottom = Hex("#4A9BF0");
    // Created after the sky and before the panel: it has to darken the first and leave the second
    // untouched.
    Image* backdrop = Node("backdrop", root, {}, {}, {0, 0}, {1, 1})->GetGameObject()->AddComponent<Image>();
    backdrop->color = {0, 0, 0, 0.5f};

    RectTransform* panelRt = Node("panel", root, {0, 40}, {620, 520});
    // No colour is set here; the white that the checks count is the Image default.
    Image* panel = panelRt->GetGameObject()->AddComponent<Image>();
    panel->radius = 32;
    panel->SetDropShadow();
    RectTransform* headerRt = Node("header", panelRt->GetTransform(), {}, {0, 100}, {0, 1}, {1, 1});
    // Pivot and anchors both sit on the top edge, so the band hangs 100 down inside the panel
    // instead of straddling its edge.
    headerRt->pivot = {0.5f, 1};
    Image* header = headerRt->GetGameObject()->AddComponent<Image>();
    header->color = Hex("#FFB43C");
    header->gradient = true;
    header->gradientBottom = Hex("#FF8A1F");
    header->radius = 32;
    Text* title = Label("title", headerRt->GetTransform(), "提示", 44, Color::White());
    title->bold = true;
    title->outlineWidth = 3;
    title->outlineColor = Hex("#B35C00");

    // Stretched across the 620 wide panel less 72, the text is 548 wide with a margin of 36 on
    // each side.
    RectTransform* bodyRt = Node("body", panelRt->GetTransform(), {0, 30}, {-72, 200}, {0, 0.5f}, {1, 0.5f});
    Text* body = bodyRt->GetGameObject()->AddComponent<Text>();
    body->text = "体力不足啦！观看一段视频即可获得<color='#FF8A1F'>5点体力</color>，继续挑战本关。";
    body->fontSize = 30;
    body->color = Hex("#5A3A1A");
    body->wrap = true;
    body->lineSpacing = 1.2f;

    Image* ok =
        PillButton("ok", panelRt->GetTransform(), {-140, -170}, "#FFD23C", "#FFA31A", "#B35C00", "确定");
    // The label's leading spaces leave room for the icon placed at -76.
    Image* video = PillButton("video", panelRt->GetTransform(), {140, -170}, "#7ED957", "#3FAE2A", "#1F6E12",
                              "    看视频");
    // The video camera icon left of the label: a body and a lens wedge in white.
    RectTransform* icon = Node("icon", video->GetTransform(), {-76, 0}, {30, 24});
    Image* iconBody = icon->GetGameObject()->AddComponent<Image>();
    iconBody->radius = 6;
    // The lens spans 14 to 24 from the icon's centre and the body ends at 15, so they overlap by 1
    // and show no gap.
    Image* lens =
        Node("lens", icon->GetTransform(), {19, 0}, {10, 16})->GetGameObject()->AddComponent<Image>();
    lens->radius = 3;

    app.StepFrames(1);  // The canvas walk records into the renderer's list at the end of the frame.
    const CapturedImage img = screen_.Shoot("ui_panel.png");
    ASSERT_GT(img.width, 0);

    Region p = RegionOf(panel);
    Region b = RegionOf(body);
    Region h = RegionOf(header);
    EXPECT_GT(CountNear(img, Color::White(), 4, b), (b.x1 - b.x0) * (b.y1 - b.y0) / 2)
        << "white panel behind the body";
    EXPECT_GT(CountNear(img, Hex("#5A3A1A"), 40, b), 400) << "body glyphs";
    // The colour is the middle of the header's gradient: green runs from 180 to 138, middle 159
    // (9F). Both ends lie within 21 of it, so a tolerance of 30 takes in the whole band.
    EXPECT_GT(CountNear(img, Hex("#FF9F2D"), 30, h), (h.x1 - h.x0) * (h.y1 - h.y0) / 2) << "orange header";
    EXPECT_GT(CountNear(img, Color::White(), 30, h), 300) << "title glyphs";
    Region okR = RegionOf(ok), videoR = RegionOf(video);
    // Again the gradient's middle colour, as for the green button below; the wider tolerance of 40
    // covers both ends.
    EXPECT_GT(CountNear(img, Hex("#FFBB2B"), 40, okR), 6000) << "yellow primary button";
    EXPECT_GT(CountNear(img, Hex("#5FC441"), 40, videoR), 6000) << "green secondary button";
    EXPECT_GT(CountNear(img, Color::White(), 30, okR), 150) << "the button label";
    // Outside the panel the sky shows darkened by the 50 % backdrop.
    Region corner{0, 0, 40, 40};
    EXPECT_EQ(CountNear(img, Hex("#4A9BF0"), 8, corner), 0);
    // Dividing by 510 halves each channel of the sky's bottom colour, as black at alpha 0.5 does:
    // 0x4A, 74, becomes 37. The corner holds 1600 pixels, so nearly all must match.
    EXPECT_GT(CountNear(img, {0x4A / 510.0f, 0x9B / 510.0f, 0xF0 / 510.0f, 1}, 10, corner), 1500);
    (void)p;
}

}  // namespace
}  // namespace eng
