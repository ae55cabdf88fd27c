// Tests for building UI from templates: a window with every component type, child lookup by path,
// and bad fields reported with the component and the field.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/resources/ComponentRegistry.h"
#include "engine/resources/Template.h"
#include "tests/engine/ui/UiFixture.h"

namespace eng {
namespace {

// Some components here refer to children by name: the Animator's popUpTarget is "Panel" and the
// Toggle's graphic is "Check". The InputField and the ScrollRect name nothing and rely on children
// called "Text" and "Content". Renaming one of these children means changing its reference, or
// breaks the wiring the test checks.
const char* kWindow = R"({
  "name": "ConfirmUI",
  "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
                 {"type": "Image", "color": "#00000080"},
                 {"type": "CanvasGroup", "alpha": 1},
                 {"type": "Animator", "popUpTarget": "Panel", "defaultState": "PopUpIn"}],
  "children": [{
    "name": "Panel",
    "components": [{"type": "RectTransform", "sizeDelta": [600, 420]},
                   {"type": "Image", "color": "#FFFFFF", "radius": 32, "shadow": true}],
    "children": [
      {"name": "Title", "components": [{"type": "RectTransform", "anchorMin": [0, 1], "anchorMax": [1, 1],
                                        "pivot": [0.5, 1], "sizeDelta": [0, 96]},
                                       {"type": "Image", "gradient": ["#FFB43C", "#FF8A1F"], "radius": 32},
                                       {"type": "Text", "text": "提示", "fontSize": 44, "alignment": "MiddleCenter"}]},
      {"name": "Ok", "components": [{"type": "RectTransform", "anchoredPosition": [0, -120], "sizeDelta": [240, 96]},
                                    {"type": "Image", "gradient": ["#FFD23C", "#FFA31A"], "radius": 48,
                                     "outline": {"width": 4, "color": "#B35C00"}},
                                    {"type": "Button", "pressedScale": 0.9}]},
      {"name": "Agree", "components": [{"type": "RectTransform"}, {"type": "Image"},
                                       {"type": "Toggle", "isOn": true, "graphic": "Check"}],
       "children": [{"name": "Check", "components": [{"type": "Image", "color": "#3FAE2A"}]}]},
      {"name": "Input", "components": [{"type": "RectTransform"}, {"type": "Image"},
                                       {"type": "InputField", "characterLimit": 8, "text": "玩家"}],
       "children": [{"name": "Text", "components": [{"type": "Text"}]}]},
      {"name": "List", "components": [{"type": "RectTransform"}, {"type": "ScrollRect"}],
       "children": [{"name": "Content", "components": [{"type": "RectTransform"}]}]},
      {"name": "Video", "components": [{"type": "RawImage", "uvRect": [0, 0, 1, 1], "raycastTarget": false}]}
    ]
  }]
})";

class UiTemplate : public testui::UiFixture {
protected:
    // Templates name their components by type, so the types must be registered before Instantiate.
    // This runs once for every test in the process, so registering again has to be harmless.
    UiTemplate() { RegisterEngineComponents(); }
};

TEST_F(UiTemplate, BuildsAWindowUnderTheCanvasWithEveryComponentWired) {
    auto tmpl = Template::Parse(kWindow, "ui/ConfirmUI");
    ASSERT_TRUE(tmpl.has_value()) << tmpl.error().message;
    // The result holds a pointer to the template, hence the two stars: one opens the result and
    // the other follows the pointer. The check above has to come first.
    auto built = Instantiate(**tmpl, canvas->GetTransform());
    ASSERT_TRUE(built.has_value()) << built.error().message;
    Transform* root = (*built)->GetTransform();
    EXPECT_TRUE((*built)->GetComponent<Animator>()->IsInState("PopUpIn"));
    // No frame has been stepped since the build, so defaultState has both started PopUpIn and
    // posed the panel at its first scale of 0.6.
    EXPECT_FLOAT_EQ(root->Find("Panel")->LocalScale().x, 0.6f);
    // Paths start below the object they are searched from, so the root's own name isn't part of
    // them.
    auto* ok = root->Find("Panel/Ok")->GetGameObject()->GetComponent<Button>();
    ASSERT_NE(ok, nullptr);
    EXPECT_FLOAT_EQ(ok->pressedScale, 0.9f);
    auto* toggle = root->Find("Panel/Agree")->GetGameObject()->GetComponent<Toggle>();
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(toggle->graphic);
    auto* input = root->Find("Panel/Input")->GetGameObject()->GetComponent<InputField>();
    // The template puts the text on the InputField, while this reads the child's Text component.
    // It shows that the child was found and that the starting text was passed on to it.
    EXPECT_EQ(input->textComponent->text, "玩家");
    EXPECT_TRUE(root->Find("Panel/List")->GetGameObject()->GetComponent<ScrollRect>()->content);
    EXPECT_EQ(root->Find("Panel/Title")->GetGameObject()->GetComponent<Text>()->text, "提示");

    int clicks = 0;
    Connection c = ok->onClick.Subscribe([&] { ++clicks; });
    // Lets the pop-up finish before the tap and the width check. The Title stretches across the
    // 600-wide Panel, so at the first pose of 0.6 it would be drawn only 360 wide.
    app.StepSeconds(0.5f);
    app.Tap(ok->GetGameObject()->GetComponent<RectTransform>()->ScreenCenter());
    EXPECT_EQ(clicks, 1);
    ASSERT_NE(Drawn("Title"), nullptr);
    EXPECT_NEAR(Drawn("Title")->screenRect.width, 600, 0.5f);
}

// One component with a single wrong field. The expected text is just the field's name, or the
// misspelt key itself, so messages can be reworded without touching the table as long as they
// still name the culprit.
struct BadField {
    const char* name;
    const char* component;  // One component object.
    const char* expected;   // In the error message.
};
// clang-format off
const BadField kBadFields[] = {
    {"CanvasMatchOutOfRange", R"({"type": "Canvas", "matchWidthOrHeight": 2})", "matchWidthOrHeight"},
    {"CanvasGroupAlphaNotANumber", R"({"type": "CanvasGroup", "alpha": "half"})", "alpha"},
    {"RectTransformShortVector", R"({"type": "RectTransform", "anchorMin": [0]})", "anchorMin"},
    {"ImageUnknownFillMethod", R"({"type": "Image", "fillMethod": "Spiral"})", "fillMethod"},
    {"ImageFillAmountAboveOne", R"({"type": "Image", "fillAmount": 1.5})", "fillAmount"},
    {"ImageMissingSprite", R"({"type": "Image", "sprite": "ui/no_such_sprite"})", "sprite"},
    {"ImageBadColour", R"({"type": "Image", "color": "orange"})", "color"},
    {"ImageOutlineTypo", R"({"type": "Image", "outline": {"widht": 4}})", "widht"},
    {"RawImageShortUv", R"({"type": "RawImage", "uvRect": [0, 0]})", "uvRect"},
    {"TextUnknownAlignment", R"({"type": "Text", "alignment": "Centre"})", "alignment"},
    {"TextZeroSize", R"({"type": "Text", "fontSize": 0})", "fontSize"},
    {"ButtonUnknownField", R"({"type": "Button", "onClick": "Close"})", "onClick"},
    {"ToggleIsOnNotBool", R"({"type": "Toggle", "isOn": 1})", "isOn"},
    {"InputFieldNegativeLimit", R"({"type": "InputField", "characterLimit": -1})", "characterLimit"},
    {"ScrollRectRateOfOne", R"({"type": "ScrollRect", "decelerationRate": 1})", "decelerationRate"},
    {"AnimatorStateWithoutName", R"({"type": "Animator", "states": [{"length": 1}]})", "name"},
    {"AnimatorUnknownProperty", R"({"type": "Animator", "states": [{"name": "A", "tracks": [{"property": "colour", "keys": [[0, 1]]}]}]})", "property"},
};
// clang-format on

class UiTemplateWithABadField : public UiTemplate, public ::testing::WithParamInterface<BadField> {};

TEST_P(UiTemplateWithABadField, FailsNamingTheComponentAndTheField) {
    // Wraps the component in the smallest valid template. The Canvas row, for example, becomes an
    // object named W whose components array holds just that Canvas.
    std::string text = std::string(R"({"name": "W", "components": [)") + GetParam().component + "]}";
    auto tmpl = Template::Parse(text, "ui/W");
    // Parsing must succeed even with a bad field, because the fields are checked only when the
    // components are built. A failure here would mean broken JSON in the table and not the error
    // under test.
    ASSERT_TRUE(tmpl.has_value()) << tmpl.error().message;
    LogCapture quiet;
    auto built = Instantiate(**tmpl, canvas->GetTransform());
    ASSERT_FALSE(built.has_value());
    EXPECT_THAT(built.error().message, ::testing::HasSubstr(GetParam().expected));
    // The type is read back from the case's own JSON, so the table doesn't have to repeat it and
    // the two can't drift apart.
    std::string type = nlohmann::json::parse(GetParam().component)["type"];
    EXPECT_THAT(built.error().message, ::testing::HasSubstr(type));
}
// The names become part of the test names, so each must be unique and use only letters, digits and
// underscores, or GoogleTest rejects the suite.
INSTANTIATE_TEST_SUITE_P(Fields, UiTemplateWithABadField, ::testing::ValuesIn(kBadFields),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace eng
