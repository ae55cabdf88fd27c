// BattleUI: the battle screen over the battle scene. It builds the battle for the player's stage
// when it is enabled, hosts the battle's routines and effects, steps the battle once per frame
// (unless a window pauses it) and shows its clock and counters. Laid out on "ui/BattleUI".
// Touch picking, the slot locks, the item buttons and the pause window come with the rest of the
// screen. Game thread only.
#pragma once

#include <memory>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Transform.h"
#include "engine/math/Vec.h"
#include "game/shell/UIBase.h"

namespace eng {
class Text;
class Image;
}  // namespace eng

namespace game {

class BattleBase;

class BattleUI : public UIBase {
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

    std::shared_ptr<BattleBase> battleData;
    eng::ObjRef<eng::GameObject> selectObj;  // The held toy, or none.

    // The battle for the player's stage and mode (gold, normal; the tutorial and endless battles
    // come with their own work and play as normal battles until then).
    static std::shared_ptr<BattleBase> GetBattleData();
    // Shows the merge count.
    void UpdateUI(bool shake);
    // The canvas position (canvas units from the bottom-left) of a node's centre.
    static eng::Vec3 CanvasPosition(const eng::Transform* t);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void RefreshHud();
};

}  // namespace game
