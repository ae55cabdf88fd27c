// Controls: Button (a click Event, a pressed look, a disabled look, a click sound) and Toggle (a
// check box). Both are Selectables: interactable unless they, or a CanvasGroup above them, say no;
// a control that cannot be pressed still stops the pointer. They take the pointer on their own
// object and on graphics below it (a label, an icon).
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/ObjRef.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"

namespace eng {

namespace detail {
class TemplateFields;
}

class Selectable : public Component, public PointerHandler {
public:
    bool interactable = true;
    float pressedScale = 0.95f;  // Scale of the object while held (the look's press answer).

    // interactable, and every CanvasGroup above allows it.
    bool IsInteractable() const;
    bool IsPressed() const { return pressed_; }
    void OnPointerDown(const PointerEventData& e) override;
    void OnPointerUp(const PointerEventData& e) override;

protected:
    void ReadSelectableFields(detail::TemplateFields& f);  // interactable, pressedScale.
    void OnDisable() override { pressed_ = false; }

private:
    bool pressed_ = false;
};

class Button final : public Selectable {
public:
    Event<> onClick;
    bool playClickSound = true;

    // Called on every click of a button with playClickSound, before onClick: the game plays its
    // click sound here (the engine knows no sounds). Empty by default; set it once at start-up.
    static void SetClickSoundHook(std::function<void(Button&)> hook);
    void OnPointerClick(const PointerEventData& e) override;
    void Click();  // As a tap would, if interactable (tests, keyboard, guides).

    // Fields: interactable, pressedScale, playClickSound.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;
};

class Toggle final : public Selectable {
public:
    Event<bool> onValueChanged;
    ObjRef<Graphic> graphic;  // The checkmark: enabled while on.

    bool IsOn() const { return isOn_; }
    // Raises onValueChanged when the value changes and notify is true.
    void SetIsOn(bool on, bool notify = true);
    void OnPointerClick(const PointerEventData& e) override;

    // Fields: interactable, isOn, graphic (the checkmark's child path).
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Awake() override;

private:
    void Refresh();
    bool isOn_ = false;
    std::string graphicPath_;
};

}  // namespace eng
