// InputField: a one-line text box. A tap focuses it (the platform shows the keyboard through
// TextInput); typed text, Chinese included, goes in up to characterLimit code points; Backspace
// removes the last one; Return or a tap elsewhere ends the edit. It shows its value in a child Text
// and, while empty, a placeholder Text. While focused it shows where the typing goes: a blinking
// caret after the text, and the field's own Image outlined in focusColor.
#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace eng {

class InputField final : public Selectable {
public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    int characterLimit = 0;  // Code points; 0: no limit.
    ObjRef<Text> textComponent;
    ObjRef<Text> placeholder;
    Color focusColor{1.0f, 0.541f, 0.122f, 1};      // The focused field's outline (#FF8A1F).
    static constexpr float kCaretBlinkSec = 0.53f;  // On, then off, for this long each.

    const std::string& GetText() const { return text_; }
    void SetText(std::string text);  // Cut to the limit; raises onValueChanged when it changed.
    bool IsFocused() const;
    void Focus();
    void EndEdit();  // Raises onEndEdit when focused.
    void OnPointerClick(const PointerEventData& e) override;

    // The caret, made in Awake under the text (null without one): shown while focused, blinking.
    GameObject* Caret() const;

    // Fields: interactable, text, characterLimit, textComponent and placeholder (child paths),
    // focusColor.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void Refresh();
    void ShowFocus(bool focused);  // The outline and the caret.
    void PlaceCaret();
    std::string text_;
    ObjRef<GameObject> caret_;
    ObjRef<Image> frame_;  // The field's own Image, outlined while focused.
    Color frameOutline_;
    float frameOutlineWidth_ = 0;
    double caretSince_ = 0;  // When the caret last came on (focus, typing).
    std::string textPath_ = "Text";
    std::string placeholderPath_ = "Placeholder";
};

}  // namespace eng
