// GuideBattleStage1: the player's very first level, a scripted tutorial. The toys are laid out
// neatly on the marks under the battle scene's "stage1" node instead of dropped in a heap, and the
// guide overlay (GuideUI) walks the player through six toys, one by one: the three of the first
// kind under the dark mask with the explanation, the three of the second kind with the finger
// alone. After the sixth the level plays like any other. Game thread only.
#pragma once

#include <vector>

#include "engine/core/ObjRef.h"
#include "engine/core/Transform.h"
#include "game/battle/BattleBase.h"

namespace game {

class GuideUI;

class GuideBattleStage1 final : public BattleBase {
public:
    explicit GuideBattleStage1(int stage) : BattleBase(stage) {}

    std::vector<eng::ObjRef<eng::Transform>> birthpos;  // The layout marks, in layout order.
    std::vector<ToyRef> guideObjs;                      // Toys still to be guided, in order.
    eng::ObjRef<GuideUI> guideUI;                       // The open overlay, or none.
    ToyRef guideObj;                                    // The toy the guide points at, or none.

    // The layout and the guide: copy i of kind k on mark 3k + i, half a unit up, unrotated; the
    // first two kinds are guided. No spawn animation, no pauses, no task count, no upgrades.
    eng::Routine CreateObjs() override;
    // The base rule; then, when the toy is the guide's target, the guide moves on (or closes
    // after the last guided toy).
    void SetObjectStat(eng::GameObject* obj, bool inSlot) override;
    // Points the guide at the next guided toy still in the pile, skipping those gone; closes it
    // when none is left. Nothing without an open guide.
    void SetGuide();
    // Closes the guide and forgets the guided toys (the battle itself never calls it).
    void ClearGuide();

    // The nodes under `stage1` (the node itself excluded), ordered by name, ties by z.
    static std::vector<eng::ObjRef<eng::Transform>> LayoutMarks(const eng::Transform* stage1);

private:
    // Whether a guided toy has left the pile: gone, in the slots, or taken by a skill.
    bool LeftThePile(const eng::GameObject* toy) const;
    void CloseGuide();
    // Each frame while the guide is open: a target that left the pile some other way than by
    // SetObjectStat (the bomb pulls it away) moves the guide on in the same frame.
    eng::Routine _FollowGuideTarget();
};

}  // namespace game
