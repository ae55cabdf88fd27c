// The guide overlay opened through UIManager on its shipped template, headless: which explanation
// panel each guide type shows, the finger offset scaled to the screen, the fingertip within tap
// reach, the mask's own material following the target, and the tap rule (within 100 pixels of the
// target the action runs; a tap on the mask elsewhere does nothing, not even to what lies under it).
#include "game/battlefront/GuideUI.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/app/Headless.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/ProcessReset.h"
#include "engine/render/Material.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/storage/PlayerPrefs.h"
#include "engine/ui/Canvas.h"
#include "game/battlefront/BattleComponents.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

using eng::Vec2;

class Guide : public ::testing::Test {
protected:
    explicit Guide(int width = 750, int height = 1334)
        : app_({.screenWidth = width, .screenHeight = height}) {}
    void SetUp() override {
        ASSERT_TRUE(eng::PlayerPrefs::Open(":memory:"));
        eng::Audio::Init(true);
        eng::RegisterEngineComponents();
        RegisterBattleComponents();
    }
    void TearDown() override {
        eng::ProcessReset::All();
        eng::PlayerPrefs::Close();
    }

    // A control on a canvas under the guide, its pivot at the screen point `at`; a tap that
    // reaches it counts in `underTaps_`.
    eng::Transform* Control(Vec2 at) {
        auto* canvas = eng::GameObject::Create("SceneCanvas")->AddComponent<eng::Canvas>();
        auto* rect =
            eng::GameObject::Create("target", canvas->GetTransform())->AddComponent<eng::RectTransform>();
        rect->anchorMin = rect->anchorMax = {0, 0};
        rect->sizeDelta = {160, 90};
        rect->anchoredPosition = at / canvas->ScaleFactor();
        rect->GetGameObject()->AddComponent<eng::Image>();
        rect->GetGameObject()->AddComponent<eng::Button>()->onClick.AddListener([this] { ++underTaps_; });
        return rect->GetTransform();
    }
    GuideUI* Open() {
        auto* guide = UIManager::instance()->Show<GuideUI>(eUIType::GuideUI);
        EXPECT_NE(guide, nullptr) << "GuideUI opens on its template";
        return guide;
    }
    static std::vector<std::string> ShownPanelParts(GuideUI* guide) {
        std::vector<std::string> shown;
        eng::Transform* panel = guide->mesRoot.Get();
        if (panel == nullptr || !panel->GetGameObject()->ActiveInHierarchy()) {
            return shown;
        }
        for (int i = 0; i < panel->ChildCount(); ++i) {
            if (panel->GetChild(i)->GetGameObject()->ActiveInHierarchy()) {
                shown.push_back(panel->GetChild(i)->GetGameObject()->Name());
            }
        }
        return shown;
    }

    eng::Headless app_;
    int underTaps_ = 0;
};

struct PanelCase {
    const char* name;
    GuideType type;
    std::vector<std::string> shown;  // The explanation panel's children that show, in order.
};
// clang-format off
const PanelCase kPanelCases[] = {
    {"NoneShowsNoPanel", GuideType::none, {}},
    {"FingerShowsTheTutorialText", GuideType::finger, {"bg", "finger"}},
    {"QiandaoShowsTheSignInText", GuideType::qiandao, {"bg", "qiandao"}},
    {"ToyShowsTheToyRoomText", GuideType::toy, {"bg", "toy"}},
    {"EndlessShowsTheEndlessText", GuideType::endless, {"bg", "endless"}},
};
// clang-format on

class GuidePanels : public Guide, public ::testing::WithParamInterface<PanelCase> {};

TEST_P(GuidePanels, ShowTheBackgroundAndTheTextOfTheType) {
    GuideUI* guide = Open();
    ASSERT_NE(guide, nullptr);
    guide->SetData(Control({375, 300}), false, {50, 50}, false, GuideType::qiandao);  // A panel first.
    guide->SetData(Control({375, 300}), false, {50, 50}, false, GetParam().type);
    EXPECT_EQ(ShownPanelParts(guide), GetParam().shown);
}
INSTANTIATE_TEST_SUITE_P(Types, GuidePanels, ::testing::ValuesIn(kPanelCases),
                         [](const auto& info) { return std::string(info.param.name); });

class GuideOnATallPhone : public Guide {
protected:
    GuideOnATallPhone() : Guide(1080, 2160) {}
};

TEST_F(GuideOnATallPhone, ScalesTheFingerOffsetFromThe960By1920Screen) {
    GuideUI* guide = Open();
    ASSERT_NE(guide, nullptr);
    guide->SetData(Control({540, 400}), true, {50, 50}, false, GuideType::none);
    EXPECT_FLOAT_EQ(guide->fingeroffset.x, 56.25f);
    EXPECT_FLOAT_EQ(guide->fingeroffset.y, 56.25f);
    app_.StepFrames(1);
    // The fingertip stands at the target plus the offset (the finger mimes taps towards it).
    const Vec2 tip = guide->signFinger->GetComponent<eng::RectTransform>()->ScreenCenter();
    EXPECT_NEAR(tip.x - 540, tip.y - 400, 0.5f) << "on the line from the target along the offset";
    EXPECT_GE(tip.x - 540, 56.25f - 0.5f);
    EXPECT_LE(tip.x - 540, 56.25f + 10 * 1.44f + 0.5f);
    EXPECT_FALSE(guide->maskBg->ActiveSelf()) << "removeBg hides the mask";
}

// The offsets the game's guides give: where the finger's tip stands, a tap counts, all through its
// mime; a long offset is cut to the reach along its own line, so the tip cannot rest on the
// neighbouring button (the summary's offset put it on "next level" beside the return button).
struct FingertipCase {
    const char* name;
    Vec2 offset;  // For a 960 x 1920 screen.
};
const FingertipCase kFingertipCases[] = {
    {"TheTutorialsOffset", {70, 70}},
    {"TheMenusOffset", {50, 50}},
    {"TheSummarysLongOffset", {200, 100}},
};

class FingertipOnATallPhone : public GuideOnATallPhone,
                              public ::testing::WithParamInterface<FingertipCase> {};

TEST_P(FingertipOnATallPhone, StandsWhereATapRunsTheAction) {
    const Vec2 target{540, 400};
    eng::Transform* control = Control(target);
    GuideUI* guide = Open();
    ASSERT_NE(guide, nullptr);
    int actions = 0;
    guide->SetData(control, false, GetParam().offset, false, GuideType::none)->clickAction = [&] {
        ++actions;
    };
    const Vec2 dir = guide->fingeroffset * (1 / guide->fingeroffset.Length());
    const int taps = 8;
    for (int i = 0; i < taps; ++i) {
        app_.StepSeconds(0.05f);  // Through the finger's mime, one tap per step.
        const Vec2 tip = guide->signFinger->GetComponent<eng::RectTransform>()->ScreenCenter();
        const Vec2 d = tip - target;
        EXPECT_NEAR(d.x * dir.y - d.y * dir.x, 0, 0.5f) << "on the offset's line";
        EXPECT_GT(d.x * dir.x + d.y * dir.y, 0) << "beside the target, on the offset's side";
        app_.Tap(tip);
    }
    EXPECT_EQ(actions, taps);
}
INSTANTIATE_TEST_SUITE_P(Offsets, FingertipOnATallPhone, ::testing::ValuesIn(kFingertipCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The summary's long offset on phones small and large: the fingertip rests on the button the guide
// shows, not beside it (its reach is scaled with the screen, as the offset is).
struct ScreenCase {
    const char* name;
    int width, height;
};
const ScreenCase kScreenCases[] = {
    {"Small450By800", 450, 800},
    {"Common750By1334", 750, 1334},
    {"Tall1080By2160", 1080, 2160},
};

class TheSummarysFinger : public Guide, public ::testing::WithParamInterface<ScreenCase> {
protected:
    TheSummarysFinger() : Guide(GetParam().width, GetParam().height) {}
};

TEST_P(TheSummarysFinger, RestsOnTheButtonItShows) {
    eng::Transform* control = Control({GetParam().width / 2.0f, GetParam().height / 3.0f});
    GuideUI* guide = Open();
    ASSERT_NE(guide, nullptr);
    guide->SetData(control, true, {200, 100}, false, GuideType::none);
    Vec2 c[4];
    control->GetGameObject()->GetComponent<eng::RectTransform>()->GetWorldCorners(c);
    for (int i = 0; i < 6; ++i) {
        app_.StepSeconds(0.07f);  // Through the finger's mime.
        const Vec2 tip = guide->signFinger->GetComponent<eng::RectTransform>()->ScreenCenter();
        EXPECT_TRUE(tip.x > c[0].x && tip.x < c[2].x && tip.y > c[0].y && tip.y < c[2].y)
            << "tip (" << tip.x << ", " << tip.y << ") outside the button (" << c[0].x << ", " << c[0].y
            << ") - (" << c[2].x << ", " << c[2].y << ")";
    }
}
INSTANTIATE_TEST_SUITE_P(Screens, TheSummarysFinger, ::testing::ValuesIn(kScreenCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Guide, CutsItsHoleThroughItsOwnMaterialAtTheTarget) {
    GuideUI* first = Open();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->mat);
    EXPECT_EQ(first->mat->Shader(), eng::kUiMaskShader);
    first->SetData(Control({200, 900}), false, {70, 70}, false, GuideType::finger);
    app_.StepFrames(1);
    const eng::Vec4 point = first->mat->GetVector("_Point");
    EXPECT_FLOAT_EQ(point.x, 200);
    EXPECT_FLOAT_EQ(point.y, 900);
    auto* image = first->maskBg->GetComponent<eng::Image>();
    EXPECT_EQ(image->SharedMaterial(), first->mat) << "the mask draws through the guide's material";

    // A second guide built from the same template has its hole elsewhere.
    first->DestroySelf();
    GuideUI* second = Open();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->mat, nullptr);
    second->SetData(Control({500, 300}), false, {70, 70}, false, GuideType::none);
    app_.StepFrames(1);
    EXPECT_FLOAT_EQ(second->mat->GetVector("_Point").x, 500);
}

struct TapCase {
    const char* name;
    Vec2 fromTarget;  // Where the tap lands, pixels from the target's position.
    int actions;      // How often the click action runs.
};
// clang-format off
const TapCase kTapCases[] = {
    {"At99PixelsRunsTheAction", {99, 0}, 1},
    {"At100PixelsDoesNot", {100, 0}, 0},
    {"Diagonally99PixelsAwayRunsIt", {70, 70}, 1},  // 98.99 px.
    {"OnTheMaskFarAwayDoesNothing", {250, 400}, 0},
};
// clang-format on

class GuideTaps : public Guide, public ::testing::WithParamInterface<TapCase> {};

TEST_P(GuideTaps, RunTheActionOnlyNearTheTarget) {
    const Vec2 target{300, 500};
    eng::Transform* control = Control(target);
    GuideUI* guide = Open();
    ASSERT_NE(guide, nullptr);
    int actions = 0;
    guide->SetData(control, false, {70, 70}, false, GuideType::none)->clickAction = [&] { ++actions; };
    app_.StepFrames(1);
    app_.Tap(target + GetParam().fromTarget);
    EXPECT_EQ(actions, GetParam().actions);
    EXPECT_EQ(underTaps_, 0) << "the mask keeps every tap from the control under it";
}
INSTANTIATE_TEST_SUITE_P(Taps, GuideTaps, ::testing::ValuesIn(kTapCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Guide, ATapOnTheMaskWithNothingUnderItDoesNothing) {
    GuideUI* guide = Open();
    ASSERT_NE(guide, nullptr);
    int actions = 0;
    guide->SetData(Control({100, 100}), false, {70, 70}, false, GuideType::finger)->clickAction = [&] {
        ++actions;
    };
    app_.StepFrames(1);
    for (Vec2 p : {Vec2{600, 1200}, Vec2{375, 667}, Vec2{700, 100}}) {
        app_.Tap(p);
    }
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(UIManager::instance()->GetShowInstance(eUIType::GuideUI), guide) << "the guide stays open";
}

}  // namespace
}  // namespace game
