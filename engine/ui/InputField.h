// InputField: a one-line text box. A tap focuses it (the platform shows the keyboard through
// TextInput); typed text, Chinese included, goes in up to characterLimit code points; Backspace
// removes the last one; Return or a tap elsewhere ends the edit. It shows its value in a child Text
// and, while empty, a placeholder Text.
#pragma once

#include <string>

#include "engine/core/Event.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace eng {

class InputField final : public Selectable {
public:
    Event<const std::string&> onValueChanged;
    Event<const std::string&> onEndEdit;
    int characterLimit = 0;  // Code points; 0: no limit.
    ObjRef<Text> textComponent;
    ObjRef<Text> placeholder;

    const std::string& GetText() const { return text_; }
    void SetText(std::string text);  // Cut to the limit; raises onValueChanged when it changed.
    bool IsFocused() const;
    void Focus();
    void EndEdit();  // Raises onEndEdit when focused.
    void OnPointerClick(const PointerEventData& e) override;

    // Fields: interactable, text, characterLimit, textComponent and placeholder (child paths).
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;

private:
    void Refresh();
    std::string text_;
    std::string textPath_ = "Text";
    std::string placeholderPath_ = "Placeholder";
};

}  // namespace eng
