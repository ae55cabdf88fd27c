// GuideUI: the guide overlay. A dark mask with a soft hole that follows one target (a control of a
// window, or a toy in the scene), a pointing finger beside it, an optional explanation panel chosen
// by guide type, and a click action that runs only when the player taps on the target. Opened with
// UIManager::Show(eUIType::GuideUI) by the tutorial level, the main menu and the level summary;
// the caller sets the target (SetData), then clickAction, and closes it (Close). Laid out on
// "ui/GuideUI": maskBg, signFinger, mesRoot with one child per guide type plus "bg".
// Game thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/core/ObjRef.h"
#include "engine/core/Transform.h"
#include "engine/math/Vec.h"
#include "engine/ui/EventSystem.h"
#include "game/shell/UIBase.h"

namespace eng {
class Material;
}

namespace game {

enum class GuideType : int32_t {
    none = 0,     // No explanation (main menu guides; the tutorial's last three toys).
    finger = 1,   // The tutorial's first three toys.
    qiandao = 2,  // The daily sign-in (summary at level 2).
    wind = 3,
    shop = 4,
    quest = 5,
    toy = 6,      // The toy room (summary at level 10).
    endless = 7,  // Endless mode (summary at level 15).
};

// The type's name as the explanation panel's children are named ("qiandao"); "" for no such type.
const char* GuideTypeName(GuideType type);

class GuideUI final : public UIBase, public eng::PointerHandler {
public:
    // A tap counts as on the target when it lies closer than this to the target's screen point
    // (pixels; the depth of the target is part of the length).
    static constexpr float kClickReachPx = 100;
    // The fingertip stands at the target plus the offset, but never farther from it than this
    // (units of the 960 x 1920 screen, scaled as the offset; and always inside the tap reach), so
    // a long offset cannot leave it on a neighbouring button and a tap where it points counts.
    static constexpr float kFingertipReach = 80;
    // Finger offsets are given for a screen of this size and scaled to the real one.
    static constexpr float kDesignWidth = 960;
    static constexpr float kDesignHeight = 1920;

    std::map<GuideType, std::string> guideDesc;  // Developer descriptions ("手指引导").
    std::function<void()> clickAction;           // Set by the caller after SetData; may be empty.
    eng::ObjRef<eng::Transform> guideObj;        // The target, or none.
    eng::ObjRef<eng::GameObject> maskBg;         // The dark full-screen mask.
    eng::ObjRef<eng::GameObject> signFinger;     // The finger; its pivot is the fingertip.
    std::shared_ptr<eng::Material> mat;          // The mask's own material ("_Point").
    eng::Vec2 fingeroffset;                      // Pixels on this screen, from the target.
    eng::ObjRef<eng::Transform> mesRoot;         // The explanation panel.
    bool is3d = false;                           // The target is a scene object (main camera).

    // Points the overlay at `t`: removeBg hides the mask (the finger alone, taps go through);
    // offset is for a 960 x 1920 screen; is3d says how to find t on screen; the type chooses the
    // explanation (none: no panel). Returns this window.
    GuideUI* SetData(eng::Transform* t, bool removeBg, eng::Vec2 offset, bool is3d, GuideType guideType);

    // The target's screen point: x, y in pixels (origin bottom-left) and its depth (the camera
    // depth of a scene target, the z of a control's position). Zero without a target.
    eng::Vec3 TargetScreenPoint() const;

    // A tap on the overlay: within kClickReachPx of the target it runs clickAction; elsewhere,
    // on the mask, nothing happens.
    void OnPointerClick(const eng::PointerEventData& e) override;

protected:
    void Awake() override;
    void LateUpdate() override;

private:
    void Follow();
    void PlacePanel();
    float bobSec_ = 0;
};

}  // namespace game
