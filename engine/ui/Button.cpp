// Buttons and toggles.
#include "engine/ui/Button.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/resources/detail/TemplateFields.h"
#include "engine/ui/Canvas.h"

namespace eng {
namespace {

// A function-local static is built on first use, so a hook can be set from another file's static
// initializer.
std::function<void(Button&)>& ClickSoundHook() {
    static std::function<void(Button&)> hook;
    return hook;
}

}  // namespace

// Walks from this object up to the root, so a group on the control itself counts too. Disabled
// groups are ignored, and one enabled group that refuses is enough. Nothing is cached, so a
// group's change takes effect at the next call.
bool Selectable::IsInteractable() const {
    if (!interactable) {
        return false;
    }
    for (const Transform* t = GetTransform(); t != nullptr; t = t->Parent()) {
        for (CanvasGroup* g : t->GetGameObject()->GetComponents<CanvasGroup>()) {
            if (g->Enabled() && !g->interactable) {
                return false;
            }
        }
    }
    return true;
}

void Selectable::OnPointerDown(const PointerEventData&) {
    // Decided once, at the press: a control that stops being interactable while held stays pressed
    // until the pointer is released or the component is disabled.
    pressed_ = IsInteractable();
}

void Selectable::OnPointerUp(const PointerEventData&) {
    pressed_ = false;
}

void Selectable::ReadSelectableFields(detail::TemplateFields& f) {
    f.Read("interactable", interactable);
    f.Read("pressedScale", pressedScale);
    if (f.Ok() && !(pressedScale > 0)) {
        f.Error("pressedScale", fmt::format("{}; expected > 0", pressedScale));
    }
}

// ---- Button ---------------------------------------------------------------------------------------

void Button::SetClickSoundHook(std::function<void(Button&)> hook) {
    ClickSoundHook() = std::move(hook);
}

void Button::OnPointerClick(const PointerEventData&) {
    Click();
}

void Button::Click() {
    if (!IsActiveAndEnabled() || !IsInteractable()) {
        return;
    }
    // The hook is tested first because calling an empty std::function throws.
    if (playClickSound && ClickSoundHook()) {
        ClickSoundHook()(*this);
    }
    onClick.Invoke();
}

Result<void> Button::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "Button");
    ReadSelectableFields(f);
    f.Read("playClickSound", playClickSound);
    return f.Finish();
}

// ---- Toggle ---------------------------------------------------------------------------------------

void Toggle::SetIsOn(bool on, bool notify) {
    // Compare before isOn_ is overwritten. Refresh runs even without a change, and listeners are
    // told last, so they see the new value and checkmark.
    bool changed = on != isOn_;
    isOn_ = on;
    Refresh();
    if (changed && notify) {
        onValueChanged.Invoke(on);
    }
}

void Toggle::OnPointerClick(const PointerEventData&) {
    // The check sits here rather than in SetIsOn, so code can still set a toggle the player cannot
    // press.
    if (IsInteractable()) {
        SetIsOn(!isOn_);
    }
}

void Toggle::Awake() {
    if (!graphicPath_.empty()) {
        if (Transform* t = GetTransform()->Find(graphicPath_)) {
            graphic = t->GetGameObject()->GetComponent<Graphic>();
        }
        if (!graphic) {
            ENG_LOG_WARN("ui", "Toggle '{}': graphic '{}' is not a child with a graphic", Name(),
                         graphicPath_);
        }
    }
    // Shows the loaded isOn value without raising onValueChanged.
    Refresh();
}

void Toggle::Refresh() {
    if (Graphic* g = graphic.Get()) {
        g->SetEnabled(isOn_);
    }
}

Result<void> Toggle::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "Toggle");
    ReadSelectableFields(f);
    f.Read("isOn", isOn_);
    f.Read("graphic", graphicPath_);
    return f.Finish();
}

}  // namespace eng
