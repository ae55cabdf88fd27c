// BattleUI: the battle screen over the battle scene. It builds the battle for the player's stage
// when it is enabled, hosts the battle's routines and effects, steps the battle once per frame
// (unless a window pauses it) and shows its clock and counters. Laid out on "ui/BattleUI".
// It takes the pointer wherever no control does (a clear panel under the whole window): a press
// picks the toy under the finger in the pile, a drag carries it inside the drag area, a release
// throws it back or hands it to the slots; a lock on a slot sells that slot for a rewarded video,
// and the item buttons are found by name under the pointer. Game thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Transform.h"
#include "engine/math/Vec.h"
#include "engine/ui/EventSystem.h"
#include "game/shell/UIBase.h"

namespace eng {
class Text;
class Image;
class Button;
class CanvasGroup;
}  // namespace eng

namespace game {

class BattleBase;

class BattleUI : public UIBase, public eng::PointerHandler {
public:
    // Children of the template, found in Awake (null when the template lacks them).
    eng::ObjRef<eng::Text> composeCountTxt;
    eng::ObjRef<eng::Text> timeTxt;
    eng::ObjRef<eng::Transform> starRoot;
    eng::ObjRef<eng::Transform> goldRoot;
    eng::ObjRef<eng::Transform> redRoot;
    eng::ObjRef<eng::Text> goldTxt;
    eng::ObjRef<eng::Text> combText;
    eng::ObjRef<eng::Transform> skillRoot;
    eng::ObjRef<eng::Transform> center;
    eng::ObjRef<eng::Image> freezeImg;
    eng::ObjRef<eng::Text> stage;
    eng::ObjRef<eng::Transform> battleRoot;  // The scene object "battle".
    eng::ObjRef<eng::Button> PauseButton;
    eng::ObjRef<eng::Image> skillImg;          // The banner of the last skill fired.
    eng::ObjRef<eng::CanvasGroup> comboGroup;  // Fades the combo badge.

    // The drag area in screen pixels (origin bottom-left): x left, y top, z right, w bottom.
    eng::Vec4 safeRect;
    std::vector<eng::ObjRef<eng::GameObject>> locks;  // One per slot not yet unlocked.
    std::vector<eng::ObjRef<eng::Text>> btnTexts;     // The count labels of the battle's item buttons.

    std::shared_ptr<BattleBase> battleData;
    eng::ObjRef<eng::GameObject> selectObj;  // The held toy, or none.
    bool haveDrag = false;                   // The current touch has moved.
    eng::Vec2 dragVector;                    // Smoothed movement per drag event, pixels.
    eng::Vec2 predragPos;                    // Pointer at the previous drag event, pixels.
    int precombo = 0;                        // The combo count last shown.
    float shakeTime = 5;                     // Seconds to the next periodic refresh.

    // The battle for the player's mode and stage: the endless run in endless mode, else a gold
    // stage, the tutorial at stage 1, or a normal battle.
    static std::shared_ptr<BattleBase> GetBattleData();
    // Shows the merge count.
    virtual void UpdateUI(bool shake);
    // The banner of a skill that fired: its icon "skillicon/" + id, opaque for three seconds, gone
    // during the fourth. Id 0, or a skill without an icon, shows nothing.
    void ShowSkillImg(int itemid);
    // The look of a scene theme: the table's material and the two side pictures of the top bar.
    void ShowScene(int theme);
    // The canvas position (canvas units from the bottom-left) of a node's centre.
    static eng::Vec3 CanvasPosition(const eng::Transform* t);

    // The pointer, from the event system (whatever no control takes).
    void OnPointerDown(const eng::PointerEventData& e) override;
    void OnPointerUp(const eng::PointerEventData& e) override;
    void OnDrag(const eng::PointerEventData& e) override;
    void OnBeginDrag(const eng::PointerEventData& e) override;

    // Rebuilds the locks on the slots from RestoreCount on (a revival that unlocks a slot calls it too).
    void CreateGrid();
    // A lock was picked: a rewarded video buys one more slot.
    void ClickLock();
    // Lets the held toy go: constraints off, back on the pick layer, nothing held.
    void ClearSeleObj();
    // Opens the pause dialog while a level is in play.
    virtual void PauseButtonClicked();
    // The clock: the battle's time, red with one warning sound once the last 30 seconds begin.
    virtual void TimeTextChange();

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void RefreshHud();
    // The item buttons' badges: the count the player owns, or at 0 the video mark (a use then asks
    // for a video). Checked every frame, so a use or a purchase shows at once.
    void RefreshItemBadges();

    std::vector<int> shownItemNums_;  // The counts the badges show; -1 until first shown.
};

}  // namespace game
