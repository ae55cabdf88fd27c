// One-line text input.
#include "engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Time.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/TextInput.h"
#include "engine/resources/detail/TemplateFields.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/detail/Dispatch.h"

namespace eng {
namespace {

// Edits one line of UTF-8 text for the field that holds the shared Focused() reference. Focus()
// claims that reference and starts TextInput; Update() then turns typed text and Backspace into
// SetText() calls, which store the value, refresh the labels and raise onValueChanged. EndEdit(),
// reached from Return, OnDisable() or a press elsewhere through EndEditUnless(), gives the
// reference up before it raises onEndEdit. Awake() finds the child Text and builds the caret that
// ShowFocus() and PlaceCaret() work on.
constexpr float kCaretWidth = 3;         // Canvas units.
constexpr float kCaretGap = 3;           // Between the last character and the caret.
constexpr float kFocusOutlineWidth = 4;  // At least this outline while focused.

// One reference for the whole program, so at most one field is focused at a time.
ObjRef<InputField>& Focused() {
    static ObjRef<InputField> focused;
    return focused;
}

bool IsContinuation(unsigned char c) {
    // UTF-8 continuation bytes have the top bits 10: 0xB8 & 0xC0 is 0x80, while the lead byte 0xE4
    // gives 0xC0.
    return (c & 0xC0) == 0x80;
}

size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) {
        n += IsContinuation(c) ? 0 : 1;
    }
    return n;
}

// The byte length of the first `limit` code points.
size_t PrefixBytes(const std::string& s, size_t limit) {
    size_t points = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!IsContinuation(static_cast<unsigned char>(s[i]))) {
            // Tested at a lead byte before it is counted, so the cut falls between characters:
            // "a中b" (1 + 3 + 1 bytes) with limit 2 returns 4.
            if (points == limit) {
                return i;
            }
            ++points;
        }
    }
    return s.size();
}

ObjRef<Text> FindText(Transform* root, const std::string& path) {
    Transform* t = path.empty() ? nullptr : root->Find(path);
    return t != nullptr ? t->GetGameObject()->GetComponent<Text>() : nullptr;
}

}  // namespace

namespace uidetail {

void EndEditUnless(const Component* pressed) {
    // A null `pressed` differs from any live field, so a press on nothing ends the edit too.
    if (InputField* field = Focused().Get(); field != nullptr && field != pressed) {
        field->EndEdit();
    }
}

}  // namespace uidetail

void InputField::SetText(std::string text) {
    if (characterLimit > 0) {
        text.resize(PrefixBytes(text, static_cast<size_t>(characterLimit)));
    }
    // Compared after the cut, so typing into a full field raises no event.
    if (text == text_) {
        return;
    }
    text_ = std::move(text);
    // The label is brought up to date before listeners run.
    Refresh();
    onValueChanged.Invoke(text_);
}

GameObject* InputField::Caret() const {
    return caret_.Get();
}

bool InputField::IsFocused() const {
    return Focused().Get() == this;
}

void InputField::Focus() {
    if (IsFocused() || !IsInteractable()) {
        return;
    }
    // The old field must finish first: its EndEdit() calls TextInput::Stop(), which would
    // otherwise undo the Start() below.
    uidetail::EndEditUnless(this);
    Focused() = this;
    TextInput::Start();
    ShowFocus(true);
}

void InputField::EndEdit() {
    if (!IsFocused()) {
        return;
    }
    // Released before the event, so a listener sees IsFocused() false and a nested EndEdit()
    // returns at the guard.
    Focused().Reset();
    TextInput::Stop();
    ShowFocus(false);
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(const PointerEventData&) {
    Focus();
}

void InputField::Awake() {
    // A reference set beforehand wins over the path.
    if (!textComponent) {
        textComponent = FindText(GetTransform(), textPath_);
    }
    if (!placeholder) {
        placeholder = FindText(GetTransform(), placeholderPath_);
    }
    if (Image* frame = GetGameObject()->GetComponent<Image>()) {
        frame_ = frame;
        // The frame's own look, kept so that ShowFocus(false) can restore it.
        frameOutline_ = frame->outlineColor;
        frameOutlineWidth_ = frame->outlineWidth;
    }
    if (Text* t = textComponent.Get()) {
        GameObject* caret = GameObject::Create("Caret", t->GetTransform());
        auto* rect = caret->AddComponent<RectTransform>();
        rect->sizeDelta = {kCaretWidth, t->fontSize * 1.1f};
        Image* bar = caret->AddComponent<Image>();
        bar->color = t->color;
        bar->raycastTarget = false;
        caret->SetActive(false);
        caret_ = caret;
    }
    Refresh();
    // Covers a Focus() that came before the caret existed.
    ShowFocus(IsFocused());
}

void InputField::Update() {
    if (!IsFocused()) {
        return;
    }
    std::string typed = TextInput::FrameText();
    if (!typed.empty()) {
        if (characterLimit > 0) {
            // With a limit of 10 and 8 characters stored, room is 2. The min() keeps the unsigned
            // subtraction from wrapping when the stored text is longer than the limit.
            size_t room =
                static_cast<size_t>(characterLimit) - std::min(CodePoints(text_), size_t(characterLimit));
            typed.resize(PrefixBytes(typed, room));
        }
        SetText(text_ + typed);
    }
    // Runs after the typed text is added, so both in one frame remove the newest character.
    if (Input::GetKeyDown(KeyCode::Backspace) && !text_.empty()) {
        size_t last = text_.size() - 1;
        while (last > 0 && IsContinuation(static_cast<unsigned char>(text_[last]))) {
            --last;  // Back to the lead byte of the last character.
        }
        std::string shorter = text_.substr(0, last);
        SetText(std::move(shorter));
    }
    if (Input::GetKeyDown(KeyCode::Return)) {
        EndEdit();
        // Going on would let the blink below show the caret that EndEdit() has just hidden.
        return;
    }
    if (GameObject* caret = caret_.Get()) {
        const double on = Time::UnscaledElapsed() - caretSince_;
        // One period is 1.06 s: at 0.8 s the caret is off, at 1.2 s (0.14 into the next period) it
        // is on.
        caret->SetActive(std::fmod(on, 2.0 * kCaretBlinkSec) < kCaretBlinkSec);
    }
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    EndEdit();
}

void InputField::Refresh() {
    if (Text* t = textComponent.Get()) {
        t->text = text_;
    }
    if (Text* p = placeholder.Get()) {
        p->SetEnabled(text_.empty());
    }
    caretSince_ = Time::UnscaledElapsed();  // Typing shows the caret at once.
    PlaceCaret();
}

void InputField::ShowFocus(bool focused) {
    if (Image* frame = frame_.Get()) {
        frame->outlineColor = focused ? focusColor : frameOutline_;
        // A frame whose own outline is thicker than the focus outline keeps its width.
        frame->outlineWidth = focused ? std::max(frameOutlineWidth_, kFocusOutlineWidth) : frameOutlineWidth_;
    }
    caretSince_ = Time::UnscaledElapsed();
    if (GameObject* caret = caret_.Get()) {
        caret->SetActive(focused);
    }
    PlaceCaret();
}

// After the last character, on the text's line: the text's alignment says where its run starts.
void InputField::PlaceCaret() {
    GameObject* caret = caret_.Get();
    Text* t = textComponent.Get();
    if (caret == nullptr || t == nullptr) {
        return;
    }
    auto* rect = caret->GetComponent<RectTransform>();
    if (rect == nullptr) {
        return;  // Going away with the window.
    }
    const float width = text_.empty() ? 0.0f : t->PreferredWidth();
    // For a run 100 wide, x is 103 from the left edge, 53 from the centre or 3 past the right
    // edge, where right-aligned text ends.
    float anchorX = 0, x = width + kCaretGap;
    switch (t->alignment) {
        case TextAlign::UpperCenter:
        case TextAlign::MiddleCenter:
        case TextAlign::LowerCenter:
            anchorX = 0.5f;
            x = width / 2 + kCaretGap;
            break;
        case TextAlign::UpperRight:
        case TextAlign::MiddleRight:
        case TextAlign::LowerRight:
            anchorX = 1;
            x = kCaretGap;
            break;
        default:
            break;
    }
    rect->anchorMin = {anchorX, 0.5f};
    rect->anchorMax = {anchorX, 0.5f};
    rect->anchoredPosition = {x, 0};
    if (Image* bar = caret->GetComponent<Image>()) {
        bar->color = t->color;
    }
}

Result<void> InputField::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "InputField");
    ReadSelectableFields(f);
    // Written straight to the member, so loading raises no onValueChanged; Refresh() puts it in
    // the label.
    f.Read("text", text_);
    f.Read("characterLimit", characterLimit);
    f.Read("textComponent", textPath_);
    f.Read("placeholder", placeholderPath_);
    f.Read("focusColor", focusColor);
    if (f.Ok() && characterLimit < 0) {
        f.Error("characterLimit", fmt::format("{}; expected >= 0 (0: no limit)", characterLimit));
    }
    return f.Finish();
}

}  // namespace eng
