// BattleBase: the state of one timed level of the matching game (clock, freeze, combo, gold, the
// pile and the slots) and its rules: the pile is dealt by CreateObjs, picked toys line up in the
// slots (SetObjectStat), three of a kind merge in the per-frame step, and Result runs the end of
// the level. A plain object shared through GlobalData::battleInfo; its routines run on the battle
// screen (BattleHelper::battleUI) and stop with it. Game thread only.
#pragma once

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

class BattleBase : public std::enable_shared_from_this<BattleBase> {
public:
    explicit BattleBase(int stage);
    virtual ~BattleBase();
    BattleBase(const BattleBase&) = delete;
    BattleBase& operator=(const BattleBase&) = delete;

    using ToyRef = eng::ObjRef<eng::GameObject>;

    int specialToyNum = 0;
    float oneBattleTime = 0;
    bool WatchSettleVideo = false;
    eng::Vec3 restoreStartPos;
    eng::Vec3 restoreOffPos;
    bool haveBirthNeed = false;
    int reStartGameCount = 0;
    std::vector<ToyRef> restoreObjs;             // Slot order: index = slot number.
    std::optional<std::vector<ToyRef>> allObjs;  // Absent until the pile is built.
    std::set<std::string> composeIDs;
    ToyRef birthObj;
    int birthObjNums = 0;
    float gold = 0;
    ToyRef lastSkillObj;
    int _composeCount = 0;
    int _maxComposeCount = 0;
    int extrComposeCount = 0;
    int extrGold = 0;
    float time = 0;
    float freezeTime = 0;
    int comboCount = 0;
    float comboProgress = 0;
    Configs::stageItem stageCfg;
    std::vector<int> UseItemCount;
    std::vector<int> UseItemsID;
    std::vector<int> UseItemMax;
    std::string needBirthID;
    ToyRef birthroot;
    eng::Quat storeRot;
    std::set<std::string> composeIngIDs;
    std::set<std::string> composeEffects;
    int unindex = 0;
    std::map<std::string, int> skillnums;
    ToyLedger ledger;
    // The slot toys while the full-slots animation holds them aside (restoreObjs is empty then, so
    // the slot animation leaves them alone); empty otherwise.
    std::vector<ToyRef> slotsHeldAside;

    int composeCount() const { return _composeCount; }
    void SetComposeCount(int value) { _composeCount = value; }
    int maxComposeCount() const { return _maxComposeCount; }
    void SetMaxComposeCount(int value);  // Only ever raises it.

    int Gold() const;        // gold + extrGold, rounded.
    bool playing() const;    // Clock running and a pile that is not empty.
    float Progress() const;  // Merges / kinds.
    int StarNum() const;     // Best combo + extra stars + 20.
    float freezeProgress() const { return freezeTime / 10; }
    bool Win() const;
    bool TimeEnd() const { return time <= 0; }

    // ---- the session -----------------------------------------------------------------------
    // One frame: pile upkeep, slot animation and merges, then the clock. selectObj: the held toy.
    void StepFrame(eng::GameObject* selectObj);
    void Result(bool win);  // Starts _Result on the battle screen.
    // Resumes a lost level: more time, one more continue used, the slot toys thrown back.
    void ReContinue(float addtime);
    void AddTime(float value);
    void AddFreezeTime(float value);
    std::string GetTimeStr() const;  // "mm:ss" of the time left.
    void Clear();                    // Destroys every toy of the battle; the battle is done.

    // ---- the pile --------------------------------------------------------------------------
    virtual eng::Routine CreateObjs();
    virtual eng::GameObject* GetBirthObj(std::vector<std::shared_ptr<const eng::Template>>& birthObjs,
                                         int index, float scale);
    void NeedOneSpecialToy(std::vector<std::shared_ptr<const eng::Template>>& birthObjs);
    void PlayBirthAni();
    static bool IsSpecialObj(const eng::GameObject* obj);
    static void AddRimShader(eng::GameObject* obj);
    eng::Routine Shuffle(bool tocenter, bool haveRotation, float lerpScale);

    // ---- the slots and merging -------------------------------------------------------------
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

    // ---- skills and items ------------------------------------------------------------------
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
};

}  // namespace game
