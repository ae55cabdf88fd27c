// BattleBase: the state of one timed level of the matching game (the clock, the combo, what it has
// earned, the slots, the pile, the items) and its rules: the pile is dealt by CreateObjs, picked toys line up
// in the slots (SetObjectStat), three of a kind merge in the per-frame step, and Result runs the end of the
// level. A plain object shared through GlobalData::battleInfo; its routines run on the battle screen
// (BattleHelper::battleUI) and stop with it. Game thread only.
#pragma once

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"
#include "game/gamedata/Configs.h"

namespace eng {
class Template;
}

namespace game {

// Where one toy of the level is. Every spawned toy is in exactly one of these until it is
// destroyed; the battle counts destroyed toys by the way they went (ToyLedger).
enum class ToyState { Pile, Held, Slot, Merging, Pulled };

// Carried by every toy the battle deals: its kind and its state. The battle screen sets Held and
// back to Pile; the battle sets every other state.
class Toy final : public eng::Component {
public:
    int id = 0;  // The toy row's key; the object's name while it is not merging.
    ToyState state = ToyState::Pile;
};

// How many toys the level dealt and how they left it.
struct ToyLedger {
    int spawned = 0;
    int merged = 0;  // Destroyed by a merge in the slots.
    int pulled = 0;  // Destroyed at the end of a skill's pull (counted by AddSkillPart).
};

// ---- the battle's state, in groups ---------------------------------------------------------------
// Plain data that the battle, its screen, the settlement and the tests read and write directly.
// Times are seconds of game time (eng::Time::DeltaTime: scaled, paused with the battle screen);
// positions are world units.

// The clock of a level.
struct BattleClock {
    float time = 0;           // Seconds left; the level is lost by time-out when it reaches 0.
    float freezeTime = 0;     // Seconds of freeze left; while above 0 the clock and the combo bar stand.
    float oneBattleTime = 0;  // Seconds the clock has run in this battle (frozen time not counted).
};

// The combo bar and the merge counts that the stars are made of.
struct BattleCombo {
    int comboCount = 0;       // Merges in the current run.
    float comboProgress = 0;  // Fill of the bar, 0 to 1: 1 after a merge, drained by 1 / interval per second.
    int composeCount = 0;     // Merges completed in this battle.
    int maxComposeCount = 0;  // The longest run; only ever raised (CountMerge).

    // One merge: the run grows, the bar refills, the counts go up.
    void CountMerge() {
        comboCount += 1;
        maxComposeCount = std::max(maxComposeCount, comboCount);
        composeCount += 1;
        comboProgress = 1;
    }
};

// What the battle has earned so far; the settlement pays it.
struct BattleEarnings {
    float gold = 0;            // Gold of merges and combo runs; the coins add fractions of one.
    int extrGold = 0;          // Gold from gold skills and the settlement's bonuses.
    int extrComposeCount = 0;  // Stars from star skills, endless trophies and the settlement's bonus.
    int specialToyNum = 0;     // Complete groups of skill toys (toy effect > 0) collected.
};

// The row of collection slots. Slot i lies at restoreStartPos + i * restoreOffPos (SlotPosition);
// the geometry spans storeMaxNum slots whether or not all are usable.
struct BattleSlots {
    std::vector<eng::ObjRef<eng::GameObject>> restoreObjs;  // In slot order: index = slot number.
    eng::Vec3 restoreStartPos;                              // World position of slot 0.
    eng::Vec3 restoreOffPos;                                // World step from one slot to the next.
    eng::Quat storeRot;                                     // The rotation toys take in the slots.
    std::set<std::string> composeIDs;      // Kinds whose three are complete, waiting to start merging.
    std::set<std::string> composeIngIDs;   // Merge groups (MergeGroupName) whose merge is running.
    std::set<std::string> composeEffects;  // Merge groups whose "compose" effect has started.
    int unindex = 0;                       // Counts started merges; its last digit names the group.
    // The slot toys while the full-slots animation holds them aside (restoreObjs is empty then, so
    // the slot animation leaves them alone); empty otherwise.
    std::vector<eng::ObjRef<eng::GameObject>> heldAside;

    eng::Vec3 SlotPosition(size_t slot) const {
        return restoreStartPos + restoreOffPos * static_cast<float>(slot);
    }
    // The name of the next group of `kind` that starts to merge (advances unindex).
    std::string NewMergeGroup(std::string_view kind);
};

// The pile on the table.
struct BattlePile {
    // Every spawned toy not yet in a complete group of three; absent until the pile is built. The
    // level is won when it becomes empty.
    std::optional<std::vector<eng::ObjRef<eng::GameObject>>> allObjs;
    eng::ObjRef<eng::GameObject> birthObj;   // The spawn point (the scene child "birth").
    eng::ObjRef<eng::GameObject> birthroot;  // The parent of every toy of the pile.
    int birthObjNums = 0;                    // Toy kinds in the level; the pile holds three of each.
    ToyLedger ledger;
};

// Where the slot row's node sits in the battle scene: under a node at the tray, so the loss
// animation, which lifts it towards that parent's x and z, lifts and grows the row in place.
inline constexpr std::string_view kRestorePath = "slotRow/restore";

// The item buttons of the level, in button order.
struct BattleItems {
    std::vector<int> UseItemsID;    // Item ids offered (the stage's items).
    std::vector<int> UseItemMax;    // Most uses per battle of each item (the stage's useNumber).
    std::vector<int> UseItemCount;  // Uses so far in this battle.
};

// What the running skills share.
struct BattleSkillState {
    // The effect object of the skill that is running; while it exists the combo bar does not drain.
    eng::ObjRef<eng::GameObject> lastSkillObj;
    std::map<std::string, int> skillnums;  // Toys a skill took away, per kind, not yet counted as a merge.
};

// Merge groups. When three toys of a kind start to merge they are renamed to the kind followed by
// one digit (a counter modulo 10). The slot rules, RestoreIsMax and the skills compare toys by
// name, so the merging three form a group of their own: a new toy of the kind starts a run of its
// own instead of joining them. The Toy component keeps the kind (Toy::id).
std::string MergeGroupName(std::string_view kind, int digit);
std::string_view MergeGroupKind(std::string_view group);  // The group name without its digit.

class BattleBase : public std::enable_shared_from_this<BattleBase> {
public:
    explicit BattleBase(int stage);
    virtual ~BattleBase();
    // A battle without a stage row (endless mode): empty lists, the slot rotation, nothing reported.
    struct NoStage {};
    explicit BattleBase(NoStage);
    BattleBase(const BattleBase&) = delete;
    BattleBase& operator=(const BattleBase&) = delete;

    using ToyRef = eng::ObjRef<eng::GameObject>;

    Configs::stageItem stageCfg;  // The stage row of this battle.
    BattleClock clock;
    BattleCombo combo;
    BattleEarnings earned;
    BattleSlots slots;
    BattlePile pile;
    BattleItems items;
    BattleSkillState skills;
    int reStartGameCount = 0;       // Continues used after a loss (ReContinue).
    bool WatchSettleVideo = false;  // The settlement's reward video was watched.

    int Gold() const;        // gold + extrGold, rounded.
    bool playing() const;    // Clock running and a pile that is not empty.
    float Progress() const;  // Merges / kinds.
    int StarNum() const;     // Best combo + extra stars + 20.
    float freezeProgress() const { return clock.freezeTime / 10; }
    bool Win() const;
    bool TimeEnd() const { return clock.time <= 0; }

    // ---- the session (BattleBase.cpp) ------------------------------------------------------
    // One frame: pile upkeep, slot animation and merges, then the clock. selectObj: the held toy.
    void StepFrame(eng::GameObject* selectObj);
    void Result(bool win);  // Starts _Result on the battle screen.
    // Resumes a lost level: more time, one more continue used, the slot toys thrown back.
    void ReContinue(float addtime);
    void AddTime(float value);
    void AddFreezeTime(float value);
    std::string GetTimeStr() const;  // "mm:ss" of the time left.
    void Clear();                    // Destroys every toy of the battle; the battle is done.

    // ---- the pile (BattleBase.cpp) ---------------------------------------------------------
    virtual eng::Routine CreateObjs();
    virtual eng::GameObject* GetBirthObj(std::vector<std::shared_ptr<const eng::Template>>& birthObjs,
                                         int index, float scale);
    void NeedOneSpecialToy(std::vector<std::shared_ptr<const eng::Template>>& birthObjs);
    // Whether a toy row belongs to the stage (its group is among the stage's toyGroup).
    bool IsStageToy(const Configs::toiesItem& row) const;
    // The template "items/<id>"; null, with the warning "该id物品还没有资源:<id>", when it cannot load.
    static std::shared_ptr<const eng::Template> LoadToyTemplate(int id);
    void PlayBirthAni();
    static bool IsSpecialObj(const eng::GameObject* obj);
    static void AddRimShader(eng::GameObject* obj);
    // The scale a toy is drawn at in a slot (special toys, larger in the pile, smaller here).
    static float SlotScale(const eng::GameObject* toy);
    eng::Routine Shuffle(bool tocenter, bool haveRotation, float lerpScale);

    // ---- the slots and merging (BattleBase.cpp) --------------------------------------------
    virtual void SetObjectStat(eng::GameObject* obj, bool inSlot);
    bool CheckCompose(const std::string& name);
    bool RestoreIsMax() const;
    int GetFirstIndex(bool head);
    virtual void ComposeObj(eng::Vec3 screenPos, bool bomb);
    virtual void CreateComposeMoveObj(eng::Vec3 screenPos, bool bomb);
    virtual void UpdateComboTime();
    virtual void ComboClear();
    void ObjTailgate(const std::set<std::string>& names, eng::GameObject* root, float delay, float time,
                     float lerpscale);

    // ---- skills and items (BattleBaseSkills.cpp) -------------------------------------------
    bool UseItemIsMax(int index) const;
    void UseItem(int index);
    bool UseSkill(const std::string& name, eng::Vec3 screenPos);
    virtual bool UseSkill(int itemid, int skillid, int num, int value, eng::Vec2 srcScreen, bool isbtn);
    void MiracleSkill();
    virtual void CreateBomb(eng::Vec3 worldPos, bool toscene, float delay);
    void AddSkillPart(const std::string& name, eng::Vec3 position);

protected:
    virtual eng::Routine _Result(bool win);
    eng::Routine ResultAni(eng::ObjRef<eng::Transform> root, eng::Vec3 size, bool scene3d);
    void StartOfPlay(std::vector<ToyRef> toys);
    void OpenSettleUI();
    void ShowAddValue(int addvalue, eng::ObjRef<eng::GameObject> parent);
    eng::Routine _ShowAddValue(int addvalue, eng::ObjRef<eng::GameObject> parent);
    eng::Routine _ObjTailgate(ToyRef root, ToyRef obj, ToyRef tail, float tailsize, float delay, float time,
                              float lerpscale);
    // The item button's completion: the task count, the skill, then the bookkeeping of a use.
    eng::Routine _UseItem(int index, eng::Vec2 pointer, bool sub, float waitSec);
    eng::Routine _CreateBomb(eng::Vec3 worldPos, bool toscene, float delay);
    eng::Routine _AddSkillPart(std::string name, eng::Vec3 position);
    // The blast of a bomb that went off at `at`: the push, then every toy of the kinds it hit.
    void BombBlast(eng::Vec3 at, bool toscene);
    // The effect object "skill/<itemid>" at `offset` under skillRoot, animated by the clip
    // "skill/<skillid>"; returns the object of its collider, or null when it cannot be made.
    eng::GameObject* CreateSkillObj(int itemid, int skillid, eng::Vec3 offset, eng::Transform* skillRoot);
    // Phase 2 of StepFrame; true when a merge completed (the rest of the frame is skipped).
    bool StepSlots(float dt);
    static void SetState(eng::GameObject* toy, ToyState state);
    static bool IsInList(const std::vector<ToyRef>& list, const eng::GameObject* obj);
    static int ToyId(std::string_view name);  // -1 when not a decimal toy id.
    eng::GameObject* BattleRoot() const;      // The scene object "battle".
    // Starts a routine on the battle screen; false (routine dropped) without one.
    static bool Run(eng::Routine routine);

    int coinsInFlight_ = 0;  // Gold coins on their way to the counter, paid when they land.
};

}  // namespace game
