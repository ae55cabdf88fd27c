// One-line text input.
#include "engine/ui/InputField.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/input/TextInput.h"
#include "engine/resources/detail/TemplateFields.h"
#include "engine/ui/detail/Dispatch.h"

namespace eng {
namespace {

// Edits a UTF-8 string for a text box, with at most one field in focus, held in a static reference
// shared by all instances. Focus ends the other field's edit and starts TextInput; Update then
// applies typed text, Backspace and Return until EndEdit gives the focus up. Edits go through
// SetText, which trims, refreshes the child texts and then notifies.
ObjRef<InputField>& Focused() {
    static ObjRef<InputField> focused;
    return focused;
}

bool IsContinuation(unsigned char c) {
    // UTF-8 bytes after the first look like 10xxxxxx. In E4 B8 AD, one Chinese character, only E4
    // fails this test and is counted.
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
            // Stops at the lead byte of the first character over the limit, so no character is
            // split.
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
    if (InputField* field = Focused().Get(); field != nullptr && field != pressed) {
        field->EndEdit();
    }
}

}  // namespace uidetail

void InputField::SetText(std::string text) {
    // Trimming comes before the comparison: with limit 3, adding "d" to "abc" gives "abc" again
    // and raises no event.
    if (characterLimit > 0) {
        text.resize(PrefixBytes(text, static_cast<size_t>(characterLimit)));
    }
    if (text == text_) {
        return;
    }
    text_ = std::move(text);
    Refresh();
    onValueChanged.Invoke(text_);
}

bool InputField::IsFocused() const {
    return Focused().Get() == this;
}

void InputField::Focus() {
    if (IsFocused() || !IsInteractable()) {
        return;
    }
    // Must precede TextInput::Start, because the other field's EndEdit calls Stop.
    uidetail::EndEditUnless(this);
    Focused() = this;
    TextInput::Start();
}

void InputField::EndEdit() {
    if (!IsFocused()) {
        return;
    }
    // Focus is cleared before the event, so a listener that calls EndEdit again returns at the
    // check above.
    Focused().Reset();
    TextInput::Stop();
    onEndEdit.Invoke(text_);
}

void InputField::OnPointerClick(const PointerEventData&) {
    Focus();
}

void InputField::Awake() {
    // A reference set in code before Awake wins over the path.
    if (!textComponent) {
        textComponent = FindText(GetTransform(), textPath_);
    }
    if (!placeholder) {
        placeholder = FindText(GetTransform(), placeholderPath_);
    }
    Refresh();
}

void InputField::Update() {
    if (!IsFocused()) {
        return;
    }
    std::string typed = TextInput::FrameText();
    if (!typed.empty()) {
        if (characterLimit > 0) {
            // The min keeps the unsigned subtraction from wrapping: limit 5 with 7 characters,
            // possible as Load does not trim, gives 0.
            size_t room =
                static_cast<size_t>(characterLimit) - std::min(CodePoints(text_), size_t(characterLimit));
            typed.resize(PrefixBytes(typed, room));
        }
        SetText(text_ + typed);
    }
    if (Input::GetKeyDown(KeyCode::Backspace) && !text_.empty()) {
        size_t last = text_.size() - 1;
        while (last > 0 && IsContinuation(static_cast<unsigned char>(text_[last]))) {
            --last;  // Back to the lead byte of the last character.
        }
        std::string shorter = text_.substr(0, last);
        SetText(std::move(shorter));
    }
    // Comes last, so onEndEdit includes text typed in the same frame.
    if (Input::GetKeyDown(KeyCode::Return)) {
        EndEdit();
    }
}

void InputField::OnDisable() {
    Selectable::OnDisable();
    // A disabled field must not keep the focus and the text input session.
    EndEdit();
}

void InputField::Refresh() {
    if (Text* t = textComponent.Get()) {
        t->text = text_;
    }
    if (Text* p = placeholder.Get()) {
        p->SetEnabled(text_.empty());
    }
}

Result<void> InputField::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "InputField");
    ReadSelectableFields(f);
    // Stored directly, with no event; Awake shows it through Refresh.
    f.Read("text", text_);
    f.Read("characterLimit", characterLimit);
    f.Read("textComponent", textPath_);
    f.Read("placeholder", placeholderPath_);
    if (f.Ok() && characterLimit < 0) {
        f.Error("characterLimit", fmt::format("{}; expected >= 0 (0: no limit)", characterLimit));
    }
    return f.Finish();
}

}  // namespace eng
