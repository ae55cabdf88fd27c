// Tests for the controls beyond Button: Toggle, InputField (typed Chinese, limits, editing keys),
// Text measuring, and ScrollRect dragging, gliding, clamping and clipping.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/TextInput.h"
#include "tests/engine/ui/UiFixture.h"

namespace eng {
namespace {

using ATappedToggle = testui::UiFixture;

TEST_F(ATappedToggle, FlipsRaisesItsValueAndShowsTheCheckmark) {
    Image* box = Panel("agree", {0, 0}, {60, 60});
    Image* check = Panel("check", {0, 0}, {40, 40}, box->GetTransform());
    auto* toggle = box->GetGameObject()->AddComponent<Toggle>();
    toggle->graphic = check;
    // The starting state is set before the subscription, so seen records only what the taps and
    // the last SetIsOn cause.
    toggle->SetIsOn(false, false);
    std::vector<bool> seen;
    Connection c = toggle->onValueChanged.Subscribe([&](bool on) { seen.push_back(on); });
    app.Tap(Center(box));
    EXPECT_TRUE(toggle->IsOn());
    EXPECT_TRUE(check->Enabled());
    // The checkmark now shows and lies over the point tapped, yet the tap must still reach the
    // toggle on its parent.
    app.Tap(Center(box));
    EXPECT_FALSE(toggle->IsOn());
    EXPECT_FALSE(check->Enabled());
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
    toggle->SetIsOn(false);
    EXPECT_EQ(seen.size(), 2u) << "no change, no event";
}

class AnInputField : public testui::UiFixture {
protected:
    // Builds the two Text children before adding the InputField and never assigns them to it. The
    // first test then expects textComponent and placeholder to be set, so the field has to find
    // them itself; keep this order and the child names when changing the tree.
    AnInputField() {
        Image* bg = Panel("name", {0, 0}, {400, 80});
        Node("Text", bg->GetTransform(), {}, {380, 60})->GetGameObject()->AddComponent<Text>();
        Text* hint =
            Node("Placeholder", bg->GetTransform(), {}, {380, 60})->GetGameObject()->AddComponent<Text>();
        hint->text = "请输入名字";
        field = bg->GetGameObject()->AddComponent<InputField>();
        ended = field->onEndEdit.Subscribe([this](const std::string& s) { endText = s; });
    }
    InputField* field = nullptr;
    // Starts as "-" so that an edit ended with empty text can be told from no event at all.
    std::string endText = "-";
    // Declared after endText, which its callback writes to, so it is destroyed first.
    Connection ended;
};

TEST_F(AnInputField, TakesTypedChineseAfterATapAndShowsItInItsText) {
    Text* shown = field->textComponent.Get();
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(field->placeholder.Get(), nullptr);
    TextInput::QueueText("无焦点");
    // Lets a frame pass with text queued and no focus. The later check for exactly "中文" also shows
    // that this early text was dropped, not held back until the tap.
    app.StepFrames(1);
    EXPECT_EQ(field->GetText(), "") << "text typed before focus goes nowhere";

    app.Tap(Center(field));
    EXPECT_TRUE(field->IsFocused());
    EXPECT_TRUE(TextInput::IsActive());
    TextInput::QueueText("中文");
    app.StepFrames(1);
    EXPECT_EQ(field->GetText(), "中文");
    EXPECT_EQ(shown->text, "中文");
    EXPECT_FALSE(field->placeholder->Enabled());

    // Backspace removes a whole character: in UTF-8 "中文" is six bytes, and the three of the last
    // character must go together.
    app.PressKey(KeyCode::Backspace);
    EXPECT_EQ(field->GetText(), "中");
    // Return ends the edit: the field gives up focus, text input stops, and onEndEdit passes on
    // the final text.
    app.PressKey(KeyCode::Return);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(TextInput::IsActive());
    EXPECT_EQ(endText, "中");
}

// With a limit of 3, "ab" leaves room for one more code point, so "中文字" is cut to its first
// character, not refused whole. The result is 3 code points but 5 bytes in UTF-8, so a limit
// counted in bytes would fail here. Two Backspaces then remove "中" and "b".
TEST_F(AnInputField, CutsTypedTextAtTheCharacterLimitInCodePoints) {
    field->characterLimit = 3;
    field->Focus();
    TextInput::QueueText("ab");
    app.StepFrames(1);
    TextInput::QueueText("中文字");
    app.StepFrames(1);
    EXPECT_EQ(field->GetText(), "ab中");
    app.PressKey(KeyCode::Backspace);
    app.PressKey(KeyCode::Backspace);
    EXPECT_EQ(field->GetText(), "a");
}

TEST_F(AnInputField, EndsTheEditWhenThePlayerTapsElsewhere) {
    // A plain Image with no control on it, centred 300 units from the field, which is only 80
    // high, so the tap cannot land on the field.
    Image* other = Panel("other", {0, 300}, {200, 100});
    field->Focus();
    TextInput::QueueText("x");
    app.StepFrames(1);
    app.Tap(Center(other));
    EXPECT_FALSE(field->IsFocused());
    EXPECT_EQ(endText, "x");
}

TEST_F(AnInputField, ShowsABlinkingCaretAfterItsTextAndAFocusedOutlineOnlyWhileFocused) {
    Image* frame = field->GetGameObject()->GetComponent<Image>();
    // The resting outline is read before any focus, so the last check compares with the real
    // starting colour.
    const Color restOutline = frame->outlineColor;
    GameObject* caret = field->Caret();
    ASSERT_NE(caret, nullptr);
    EXPECT_FALSE(caret->ActiveSelf()) << "no caret before the field has the keyboard";
    // With left alignment the start of the text stays put, so the caret moves by the full text
    // width; centred text would move it by half of that.
    field->textComponent->alignment = TextAlign::MiddleLeft;  // As the game's forms are.

    app.Tap(Center(field));
    EXPECT_TRUE(caret->ActiveSelf());
    EXPECT_EQ(frame->outlineColor, field->focusColor);
    auto caretX = [&] { return caret->GetComponent<RectTransform>()->anchoredPosition.x; };
    const float empty = caretX();
    TextInput::QueueText("ab");
    app.StepFrames(1);
    const float afterTwo = caretX();
    EXPECT_NEAR(afterTwo - empty, field->textComponent->PreferredWidth(), 0.5f)
        << "the caret follows the text";

    // The extra 0.05 s puts each later sample just past a switch instead of on it. From the last
    // typing the caret is off after one interval, on after two and off after three.
    app.StepSeconds(InputField::kCaretBlinkSec + 0.05f);
    EXPECT_FALSE(caret->ActiveSelf()) << "it blinks off";
    app.StepSeconds(InputField::kCaretBlinkSec);
    EXPECT_TRUE(caret->ActiveSelf()) << "and on again";
    // The third interval ends in an off phase, so the caret seen after "c" is there because typing
    // restarted the blink.
    app.StepSeconds(InputField::kCaretBlinkSec);
    TextInput::QueueText("c");
    app.StepFrames(1);
    EXPECT_TRUE(caret->ActiveSelf()) << "typing shows it at once";

    app.PressKey(KeyCode::Return);
    EXPECT_FALSE(caret->ActiveSelf());
    EXPECT_EQ(frame->outlineColor, restOutline);
}

using TextMeasure = testui::UiFixture;

TEST_F(TextMeasure, PreferredWidthGrowsWithTheTextAndIgnoresColourTags) {
    Text* t = Node("label", nullptr, {}, {600, 100})->GetGameObject()->AddComponent<Text>();
    t->text = "+1";
    float shortWidth = t->PreferredWidth();
    t->text = "+1000";
    float longWidth = t->PreferredWidth();
    EXPECT_GT(shortWidth, 0);
    EXPECT_GT(longWidth, shortWidth);
    // Same visible characters as the line before, so the width must match exactly; counting the
    // tag would make it far wider.
    t->text = "<color='#FF0000'>+1000</color>";
    EXPECT_FLOAT_EQ(t->PreferredWidth(), longWidth);
    t->text = "恭喜成功提现恭喜成功提现恭喜成功提现恭喜成功提现恭喜成功提现";
    // Measured before wrap is set, so this relies on wrapping being off by default.
    float oneLine = t->PreferredHeight();
    t->wrap = true;
    EXPECT_GT(t->PreferredHeight(), oneLine * 1.5f) << "wrapped at the 600-unit rect";
}

class AScrollList : public testui::UiFixture {
protected:
    // Content is anchored to the top edge of the view and stretched to its width, with its pivot
    // at the top. Its anchoredPosition.y is therefore the distance scrolled: 0 at the top, and
    // 1500 - 500 = 1000 at the end. The 15 rows sit 100 apart and fill the 1500 units.
    AScrollList() {
        RectTransform* view = Node("list", nullptr, {0, 0}, {400, 500});
        scroll = view->GetGameObject()->AddComponent<ScrollRect>();
        content = Node("Content", view->GetTransform(), {0, 0}, {0, 1500}, {0, 1}, {1, 1});
        content->pivot = {0.5f, 1};
        for (int i = 0; i < 15; ++i) {
            RectTransform* row = Node("row" + std::to_string(i), content->GetTransform(),
                                      {0, -50.0f - i * 100}, {0, 90}, {0, 1}, {1, 1});
            row->GetGameObject()->AddComponent<Button>();
            row->GetGameObject()->AddComponent<Image>();
        }
        scroll->content = content;
    }
    // Moves in equal steps with a frame after each, so the scroll sees steady motion and can work
    // out a speed: 200 over 4 steps is 50 per frame. The last step already reaches the end point,
    // so the release adds no movement.
    void Drag(Vec2 from, float dy, int steps) {
        app.PointerDown(from);
        app.StepFrames(1);
        for (int i = 1; i <= steps; ++i) {
            app.PointerMove(from + Vec2{0, dy * i / steps});
            app.StepFrames(1);
        }
        app.PointerUp(from + Vec2{0, dy});
        app.StepFrames(1);
    }
    ScrollRect* scroll = nullptr;
    RectTransform* content = nullptr;
};

TEST_F(AScrollList, DragsGlidesAndStopsAtTheEnd) {
    int clicks = 0;
    Connection c =
        content->GetTransform()->GetChild(0)->GetGameObject()->GetComponent<Button>()->onClick.Subscribe(
            [&] { ++clicks; });
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 1);
    // The view reaches 250 above its centre, so at a canvas scale of 1 this point is 50 below the
    // top edge, on the first row, whose clicks are counted.
    Vec2 start = scroll->GetGameObject()->GetComponent<RectTransform>()->ScreenCenter() + Vec2{0, 200};
    Drag(start, 200, 4);
    EXPECT_EQ(clicks, 0) << "a drag that begins on a row scrolls instead of clicking it";
    float afterDrag = content->anchoredPosition.y;
    // At least 200 rather than exactly 200, because Drag runs one more frame after the release and
    // the glide may already have begun.
    EXPECT_GE(afterDrag, 200);
    EXPECT_GT(scroll->Velocity().y, 0);
    app.StepFrames(10);
    EXPECT_GT(content->anchoredPosition.y, afterDrag) << "inertia carries it on";
    // Far more than the 1000 units there are to scroll, so the list must be brought back to its
    // end and its speed cleared within the frames that follow.
    Drag(start, 4000, 4);
    app.StepFrames(120);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 1000) << "the last row stops at the view's bottom";
    EXPECT_FLOAT_EQ(scroll->VerticalNormalizedPosition(), 0);
    EXPECT_EQ(scroll->Velocity().y, 0);
}

TEST_F(AScrollList, ClipsRowsOutsideTheViewForDrawingAndThePointer) {
    // Drawn looks in the records of the last frame, so one frame has to run first. A clipped row
    // keeps its record and is only marked.
    app.StepFrames(1);
    ASSERT_NE(Drawn("row5"), nullptr);
    EXPECT_TRUE(Drawn("row5")->clipped);
    // Row 5 lies below the view, still on screen: its centre is not hit, though it is laid out there.
    Vec2 hidden =
        content->GetTransform()->GetChild(5)->GetGameObject()->GetComponent<RectTransform>()->ScreenCenter();
    EXPECT_TRUE(EventSystem::RaycastAll(hidden).empty());
    // Normalised position runs from 1 at the top to 0 at the bottom, the opposite way to
    // anchoredPosition.y.
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 1000);
}

}  // namespace
}  // namespace eng
