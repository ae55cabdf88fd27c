// BattleBase: the session (construction, the per-frame step, the end of the level), the pile
// (dealing, the spawn animation, special toys, shuffling) and the slots (insertion, complete
// groups, the merge animation, gold and combo, the chain pull).
#include "game/battle/BattleBase.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "engine/anim/Animation.h"
#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/battle/BattleHelper.h"
#include "game/battle/BattleReplay.h"
#include "game/battle/Layers.h"
#include "game/battlefront/BattleUI.h"
#include "game/battlefront/UnlockToy.h"
#include "game/features/TaskItem.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/shell/AudioManager.h"
#include "game/shell/AudioNames.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {

using eng::GameObject;
using eng::Quat;
using eng::Transform;
using eng::Vec3;

namespace {

// Runs one battle from the deal to the settlement. CreateObjs() builds the toys and StartOfPlay()
// opens play; SetObjectStat() moves toys between pile and slots, and CheckCompose() takes a
// completed group out of pile.allObjs, so an empty list means a win. StepFrame() drives the frame:
// StepSlots() animates the row and pays finished merges through ComposeObj(), then the combo and
// the clock run down. Result() starts the end sequence, and GlobalData::InBattle keeps it from
// running twice. Routines that use battle state across waits hold the battle through
// shared_from_this().
constexpr int kLastStageWithUnlocks = 274;
// World height below which StepFrame() puts a toy of the pile back at the spawn point.
constexpr float kFallLimitY = -20;
// CreateObjs() gives up the frame after this many template loads, so a stage with many toys does
// not load in one long frame.
constexpr int kTemplatesPerFrame = 20;
constexpr double kMinDealSec = 1.1;

// ---- tuning ----
// Rates are per second: each frame moves a value by rate * dt of the way to its target (clamped
// to all of it), so a move takes the same time at any frame rate and slows as it arrives.

// The battle screen enlarges a held toy to 1.2; once let go it shrinks back by this much per frame
// (about 40 frames), so the player sees which toy they just dropped.
constexpr float kReleasedShrinkPerFrame = 0.005f;
// A toy flies to its slot, turns to the slot rotation and takes its slot size at this rate: about
// a third of a second, quick enough that the row never lags behind a fast player.
constexpr float kSlotRate = 10;
// The outer toys of a merging three close on the middle one at half the slot rate, so the merge
// reads as its own beat after the toy's arrival.
constexpr float kMergePullRate = 5;
// World units. A merge completes when the first toy is this near the middle one; a toy this near
// its slot (horizontally) has arrived and may start its group's merge.
constexpr float kArrivedDist = 0.1f;
// World units, horizontally: a toy flies level until it is this near its slot and then drops in,
// so it never cuts through the toys of the slots it passes.
constexpr float kDropInDist = 1;
// Toys in the slots are drawn at 0.8 so that seven fit the row; special toys, whose art is made
// 1.15 times larger in the pile (kSpecialArtScale), at a further 0.8 so they fit a slot too.
constexpr float kSlotScale = 0.8f;
// 0.8 * 0.8 = 0.64 on the toy's root. The 1.15 art scale sits on its children, so a special toy
// shows at 0.64 * 1.15 = 0.736 of its unenlarged size, against 0.8 for an ordinary one.
constexpr float kSpecialSlotScale = kSlotScale * 0.8f;
constexpr float kSpecialArtScale = 1.15f;

// The loss animation (ResultAni), in seconds from its start: the cause of the loss moves to the
// middle until kLossMoveSec, grows to its given size until kLossGrowSec, snaps back until kLossSec.
constexpr float kLossMoveSec = 0.6f, kLossGrowSec = 0.8f, kLossSec = 1;
// Used as rate * dt like the slot rates: at 60 frames a second the move covers 4 / 60, about 7
// percent, of the remaining way in a frame.
constexpr float kLossMoveRate = 4, kLossGrowRate = 3, kLossSnapRate = 6;
constexpr Vec3 kLossPulseSize{1.5f, 1.5f, 1.5f};

// Dealing. Toys appear on a sphere of this radius (world units) about the spawn point, so they
// do not start inside one another; mass and drag make a pile that settles in about a second.
constexpr float kSpawnRadius = 1.5f;
constexpr float kToyMass = 10, kToyDrag = 1;
// The shine of skill toys (the rim shader's "_SaoGuang") and its outline width in world units.
constexpr float kSkillShine = 0.2f;
constexpr float kRimOutline = 0.05f;
// From stage 3, the chance that one of the player's own special toys joins the level.
constexpr float kOwnedSpecialChance = 0.2f;

// The stir: kShuffleSteps frames; each toy aims at the spawn point scattered by up to 2 units
// and swells by kShuffleGrowPerStep (the per-frame shrink brings it back), so the pile visibly
// bursts and falls back.
constexpr int kShuffleSteps = 10;
constexpr int kShuffleScatterMin = -2, kShuffleScatterEnd = 2;  // Integers -2 to 1.
constexpr float kShuffleGrowPerStep = 0.1f / 30;

// A toy thrown back from the slots is lifted and tossed up and away from the row, so it lands on
// the pile rather than in the next slot.
constexpr Vec3 kThrowBackLift{0, 1, 1};
constexpr Vec3 kThrowBackVelocity{0, 2, 5};

constexpr int kMergeVibrateMs = 50;
constexpr float kCoinStaggerSec = 0.1f;  // Coins of one reward leave one after another.
// The last of at most ten staggered coins lands 1.9 s after the first leaves.
constexpr double kCoinsLandWithinSec = 2.5;

float Clamp01(float f) {
    return f < 0 ? 0 : (f > 1 ? 1 : f);
}
// The clamp keeps a long frame from overshooting: rate 10 with a dt of 0.2 gives f = 2, which is
// cut to 1 and lands exactly on b.
Vec3 Lerp(Vec3 a, Vec3 b, float f) {
    return a + (b - a) * Clamp01(f);
}
// A normalized linear blend of two rotations. It is cheaper than a spherical one and, called again
// each frame with the same target, still closes on it.
Quat NLerp(Quat a, Quat b, float f) {
    f = Clamp01(f);
    // Take the short way: q and -q are the same rotation.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float s = dot < 0 ? -1.0f : 1.0f;
    Quat q{a.x + (s * b.x - a.x) * f, a.y + (s * b.y - a.y) * f, a.z + (s * b.z - a.z) * f,
           a.w + (s * b.w - a.w) * f};
    const float len = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Opposite inputs can cancel to almost zero length, which cannot be normalized; the target is
    // returned instead of dividing by it.
    return len > 1e-6f ? Quat{q.x / len, q.y / len, q.z / len, q.w / len} : b;
}

// Null for an id without a row, so callers test the result. The pointer refers into the config
// table, not to a copy.
const Configs::toiesItem* ToyRow(int id) {
    const auto& toies = Configs::toies();
    const auto it = toies.find(id);
    return it == toies.end() ? nullptr : &it->second;
}

// A special toy: a skill toy other than the gold, gold1 and star toys (effects 11 to 13), whose
// rewards are paid at the settlement rather than felt on the table.
bool IsSpecialRow(const Configs::toiesItem* row) {
    // Effect 5 or 14 passes, 12 does not, and 0 marks a toy without a skill. A null row counts as
    // not special, so callers may pass the result of ToyRow() straight in.
    return row != nullptr && row->effect != 0 && (row->effect <= 10 || row->effect > 13);
}

// The screen point of a world point through the main camera; zero without a camera.
Vec3 ToScreen(Vec3 world) {
    eng::Camera* camera = eng::Camera::Main();
    return camera != nullptr ? camera->WorldToScreenPoint(world) : Vec3{};
}

// Canvas units become pixels by the root canvas's factor: at a factor of 2, (100, 50) becomes
// (200, 100). Without a battle screen or a canvas the factor stays 1.
eng::Vec2 CanvasToScreen(Vec3 canvasPos) {
    float scale = 1;
    if (BattleUI* ui = BattleHelper::battleUI.Get()) {
        if (auto* rt = ui->GetComponent<eng::RectTransform>()) {
            if (eng::Canvas* canvas = rt->RootCanvas()) {
                scale = canvas->ScaleFactor();
            }
        }
    }
    return {canvasPos.x * scale, canvasPos.y * scale};
}

void PulseCounter(const eng::ObjRef<Transform>& counter) {
    if (Transform* t = counter.Get()) {
        t->SetLocalScale({1.3f, 1.3f, 1.3f});
    }
}

void DestroyToy(GameObject* toy) {
    if (toy != nullptr) {
        eng::Object::Destroy(toy);
    }
}

// The settlement and unlock windows belong to other screens; a window that is not built yet
// shows nothing, so the level still moves on.
void ShowWindow(eUIType type) {
    UIManager::instance()->Show(type);
}

}  // namespace

// ---- merge groups -------------------------------------------------------------------------------

std::string MergeGroupName(std::string_view kind, int digit) {
    // The remainder keeps the suffix to one character, which MergeGroupKind() relies on when it
    // cuts it off again: "2308" with digit 4 gives "23084". That still reads as a number, so
    // ToyId() of a group name is not the toy's own id.
    return std::string(kind) + std::to_string(digit % 10);
}

// Removes exactly one character, so it must be given a group name and not a plain kind. The empty
// case is returned early because size() - 1 would wrap.
std::string_view MergeGroupKind(std::string_view group) {
    return group.empty() ? group : group.substr(0, group.size() - 1);
}

std::string BattleSlots::NewMergeGroup(std::string_view kind) {
    // The counter moves on with each group, so two groups of one kind merging at the same time get
    // different names. The digits repeat after ten groups, by which time the earlier name should
    // have left composeIngIDs.
    return MergeGroupName(kind, unindex++ % 10);
}

// ---- construction and properties --------------------------------------------------------------

BattleBase::BattleBase(int stage) {
    slots.storeRot = Quat::Euler({-45, -180, 0});
    const auto& stages = Configs::stage();
    if (const auto it = stages.find(stage); it != stages.end()) {
        stageCfg = it->second;
    } else {
        ENG_LOG_WARN("game", "BattleBase({}): no such stage row; the level has no toys and no time", stage);
    }
    items.UseItemsID = stageCfg.items;
    items.UseItemMax = stageCfg.useNumber;
    clock.time = static_cast<float>(stageCfg.times);
    // One use counter per entry of UseItemsID, at the same index.
    items.UseItemCount.assign(items.UseItemsID.size(), 0);
    clock.oneBattleTime = 0;
    SDKManager::instance().Report(EventName::level_start, ReportParams{{"level_id", PlayerData::Stage()}});
    // The recording covers exactly this battle.
    SDKManager::instance().StopRecord(true);
    SDKManager::instance().StartRecord();
    PlayerData::goldScale = GoldScale::x2;
}

BattleBase::BattleBase(NoStage) {
    slots.storeRot = Quat::Euler({-45, -180, 0});
}

BattleBase::~BattleBase() = default;

int BattleBase::Gold() const {
    // Coins can be worth a fraction, so the sum is rounded once at the end: 12.4 earned plus 3
    // extra gives 15.
    return static_cast<int>(std::lround(earned.gold + static_cast<float>(earned.extrGold)));
}

bool BattleBase::playing() const {
    return clock.time > 0 && pile.allObjs && !pile.allObjs->empty();
}

float BattleBase::Progress() const {
    // Merges made over kinds dealt: 6 of 24 gives 0.25. Before the deal birthObjNums is 0 and the
    // division is skipped.
    return pile.birthObjNums > 0
               ? static_cast<float>(combo.composeCount) / static_cast<float>(pile.birthObjNums)
               : 0;
}

int BattleBase::StarNum() const {
    return combo.maxComposeCount + earned.extrComposeCount + 20;
}

bool BattleBase::Win() const {
    // No list means that nothing has been dealt, which is not a win. Destroyed toys count as gone
    // here, so this can be true while the list still has entries.
    if (!pile.allObjs) {
        return false;
    }
    return std::none_of(pile.allObjs->begin(), pile.allObjs->end(),
                        [](const ToyRef& r) { return static_cast<bool>(r); });
}

// ---- small helpers ------------------------------------------------------------------------------

void BattleBase::SetState(GameObject* toy, ToyState state) {
    if (toy != nullptr) {
        if (Toy* t = toy->GetComponent<Toy>()) {
            t->state = state;
        }
    }
}

// Pass a live object: a null obj would match an entry whose toy has been destroyed.
bool BattleBase::IsInList(const std::vector<ToyRef>& list, const GameObject* obj) {
    return std::any_of(list.begin(), list.end(), [obj](const ToyRef& r) { return r.Get() == obj; });
}

int BattleBase::ToyId(std::string_view name) {
    int id = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    // The whole name must be the number: "2308" gives 2308, while "2308a", an empty name or a
    // value too large for int gives -1. A leading minus does parse, which is why callers test for
    // id >= 0.
    if (ec != std::errc() || end != name.data() + name.size() || name.empty()) {
        return -1;
    }
    return id;
}

// The spawn point's parent is preferred; the search by name serves when the spawn point is unset,
// destroyed or has no parent.
GameObject* BattleBase::BattleRoot() const {
    if (GameObject* birth = pile.birthObj.Get();
        birth != nullptr && birth->GetTransform()->Parent() != nullptr) {
        return birth->GetTransform()->Parent()->GetGameObject();
    }
    return GameObject::Find("battle");
}

// Starts a routine on the battle screen, so it needs that screen to be active. Otherwise the
// routine is dropped and false is returned; a Result() asked for at such a moment has no effect.
bool BattleBase::Run(eng::Routine routine) {
    BattleUI* ui = BattleHelper::battleUI.Get();
    if (ui == nullptr || !ui->IsActiveAndEnabled()) {
        ENG_LOG_WARN("game", "battle routine dropped: no battle screen is showing");
        return false;
    }
    ui->StartRoutine(std::move(routine));
    return true;
}

// ---- the per-frame step -------------------------------------------------------------------------

void BattleBase::StepFrame(GameObject* selectObj) {
    const float dt = eng::Time::DeltaTime();
    if (pile.allObjs) {
        const Vec3 birthPos = pile.birthObj ? pile.birthObj->GetTransform()->Position() : Vec3{};
        for (const ToyRef& ref : *pile.allObjs) {
            GameObject* toy = ref.Get();
            if (toy == nullptr) {
                continue;
            }
            Transform* t = toy->GetTransform();
            // The toy in the player's hand is left enlarged. For the others this undoes both the
            // held size and the swelling from Shuffle(); toys at 1 or below, such as those at slot
            // size, are not touched.
            if (toy != selectObj && t->LocalScale().x > 1) {
                t->SetLocalScale(t->LocalScale() - Vec3{kReleasedShrinkPerFrame, kReleasedShrinkPerFrame,
                                                        kReleasedShrinkPerFrame});
            }
            if (t->Position().y < kFallLimitY) {
                t->SetPosition(birthPos);
                // It fell for a while: without this it would hit the table at full speed.
                if (auto* body = toy->GetComponent<eng::Rigidbody>()) {
                    body->SetVelocity({});
                }
            }
        }
    }
    // True means that a merge was completed and the row has changed, so the rest of the frame is
    // skipped and the clock loses one tick. The row is stepped before the InBattle test, so merges
    // still finish after the level has ended.
    if (StepSlots(dt)) {
        return;
    }
    if (clock.time <= 0 || !GlobalData::InBattle) {
        return;
    }
    // While frozen, neither the combo bar nor the clock nor oneBattleTime moves. A remainder
    // smaller than dt is cut to 0, so the clock starts again on the next frame.
    if (clock.freezeTime > 0) {
        clock.freezeTime = std::max(0.0f, clock.freezeTime - dt);
        return;
    }
    UpdateComboTime();
    clock.time -= dt;
    clock.oneBattleTime += dt;
    if (clock.time <= 0) {
        // Set to exactly 0 because _Result() reads time <= 0 as the cause of the loss, and because
        // the test above then keeps later frames from asking for the result again.
        clock.time = 0;
        Result(false);
    }
}

// Moves the row one frame on. An entry either leads a merging three, handled as a unit, or flies
// to the slot of its index. Returns true as soon as one merge completes.
bool BattleBase::StepSlots(float dt) {
    for (size_t a = 0; a < slots.restoreObjs.size();) {
        GameObject* toy = slots.restoreObjs[a].Get();
        if (toy == nullptr) {
            // A destroyed toy keeps its index for now, so the toys after it are not shifted to
            // other slots in the middle of the pass.
            ++a;
            continue;
        }
        Transform* t = toy->GetTransform();
        const std::string name = toy->Name();
        // Reached at the first toy of a merging three; the other two are the next entries. This
        // relies on SetObjectStat() keeping toys of one name side by side.
        if (slots.composeIngIDs.contains(name) && a + 2 < slots.restoreObjs.size()) {
            GameObject* mid = slots.restoreObjs[a + 1].Get();
            GameObject* last = slots.restoreObjs[a + 2].Get();
            if (mid == nullptr || last == nullptr) {
                ++a;
                continue;
            }
            const Vec3 target = mid->GetTransform()->Position();
            // The set remembers which groups have already shown their effect, so it is created
            // once and not on each frame of the pull.
            if (!slots.composeEffects.contains(name)) {
                slots.composeEffects.insert(name);
                BattleHelper::EffectCreate("compose", mid, {0, 0, 0}, 1);
            }
            t->SetPosition(Lerp(t->Position(), target, kMergePullRate * dt));
            Transform* lt = last->GetTransform();
            lt->SetRotation(NLerp(lt->Rotation(), slots.storeRot, kSlotRate * dt));
            lt->SetPosition(Lerp(lt->Position(), target, kMergePullRate * dt));
            // The first toy alone decides when the merge is done. The middle toy is the fixed
            // target, and whatever distance the last one still has is ignored, as all three are
            // destroyed here.
            if (Vec3::Distance(t->Position(), target) < kArrivedDist) {
                slots.composeEffects.erase(name);
                t->SetPosition(target);
                // Taken while the toys exist; the coins and the skill both start from this screen
                // point.
                const Vec3 screen = ToScreen(target);
                ComposeObj(screen, false);
                // Frees the group name, which can come round again after ten groups.
                slots.composeIngIDs.erase(name);
                for (size_t k = a; k < a + 3 && k < slots.restoreObjs.size(); ++k) {
                    if (GameObject* g = slots.restoreObjs[k].Get()) {
                        DestroyToy(g);
                        ++pile.ledger.merged;
                    }
                }
                slots.restoreObjs.erase(slots.restoreObjs.begin() + static_cast<std::ptrdiff_t>(a),
                                        slots.restoreObjs.begin() + static_cast<std::ptrdiff_t>(a + 3));
                // The skill is looked up by kind, so the suffix goes: "23084" becomes "2308".
                // Returning at once matters because the erase has moved other toys under index a.
                UseSkill(std::string(MergeGroupKind(name)), screen);
                return true;
            }
            // Steps over the whole group, so the branch below does not drag its middle and last
            // toys back to their slots.
            a += 3;
            continue;
        }
        const Vec3 slot = slots.SlotPosition(a);
        const Vec3 pos = t->Position();
        Vec3 flat = pos - slot;
        // Height is left out, so a toy directly above its slot has d = 0 and may drop in.
        flat.y = 0;
        const float d = flat.Length();
        const Vec3 next = Lerp(pos, slot, kSlotRate * dt);
        t->SetRotation(NLerp(t->Rotation(), slots.storeRot, kSlotRate * dt));
        if (d < kDropInDist) {
            const float s = SlotScale(toy);
            t->SetLocalScale(Lerp(t->LocalScale(), Vec3{s, s, s}, kSlotRate * dt));
            t->SetPosition(next);
        } else {
            // Still far away: x and z follow the blend while the height stays as it was.
            t->SetPosition({next.x, pos.y, next.z});
        }
        // The third toy of a complete group starts the merge once it has arrived; the two entries
        // before it must carry the same name. Erasing the kind from composeIDs lets this happen
        // once per completed group.
        if (d < kArrivedDist && a >= 2 && slots.composeIDs.contains(name)) {
            GameObject* b = slots.restoreObjs[a - 1].Get();
            GameObject* c = slots.restoreObjs[a - 2].Get();
            if (b != nullptr && c != nullptr && b->Name() == name && c->Name() == name) {
                slots.composeIDs.erase(name);
                const std::string group = slots.NewMergeGroup(name);
                slots.composeIngIDs.insert(group);
                for (GameObject* g : {c, b, toy}) {
                    // The new name sets these three apart from later toys of the same kind, which
                    // would otherwise be inserted next to them and counted with them. The pull
                    // begins on the next frame, as this pass is already beyond the first toy.
                    g->SetName(group);
                    SetState(g, ToyState::Merging);
                }
            }
        }
        ++a;
    }
    return false;
}

// ---- the end of the level ---------------------------------------------------------------------

void BattleBase::Result(bool win) {
    Run(_Result(win));
}

eng::Routine BattleBase::_Result(bool win) {
    const std::shared_ptr<BattleBase> self = shared_from_this();  // Outlives a cleared screen.
    // The clock, a full row and an emptied pile can each ask for the result. The first routine to
    // get here clears the flag before its first wait, and the later ones stop at this test.
    if (!GlobalData::InBattle) {
        co_return;
    }
    GlobalData::InBattle = false;
    BattleReplay::EndBattle(win);
    if (win) {
        BattleHelper::ReportBattleEnd(false);
        const int oldTheme = stageCfg.theme;
        // Done before the lookups below, so GetRealStage() now speaks of the next stage while
        // stageCfg still holds the finished one.
        PlayerData::SetStage(PlayerData::Stage() + 1);
        // The selected theme moves forward when the next stage has a higher one; an equal or lower
        // theme leaves the player's choice alone.
        if (const auto it = Configs::stage().find(PlayerData::GetRealStage());
            it != Configs::stage().end() && oldTheme < it->second.theme) {
            PlayerData::SetSelectTheme(it->second.theme);
        }
        co_await eng::Wait::Seconds(0.5);
        // Alternates between two effects by stage id: id 7 gives 7 % 2 + 1 = 2, so "success2", and
        // id 8 gives "success1".
        BattleHelper::EffectCreate(fmt::format("success{}", stageCfg.id % 2 + 1), pile.birthObj, {0, 0, -2},
                                   3);
        AudioManager::PlaySound(AudioNames::yanhua);
        co_await eng::Wait::Seconds(1.5);
        // Pays a combo that was still running; the coins it launches are among those waited for
        // below.
        if (combo.comboCount > 0) {
            ComboClear();
        }
        clock.time = 0;
        // The combo's last payout is still flying to the counter, and the summary pays the gold
        // that has landed: wait for the coins (bounded, should an effect be dropped on the way).
        const double giveUpAt = eng::Time::Elapsed() + kCoinsLandWithinSec;
        co_await eng::Wait::Until(
            [this, giveUpAt] { return coinsInFlight_ <= 0 || eng::Time::Elapsed() >= giveUpAt; });
        const int r = PlayerData::GetRealStage();
        std::vector<int> newGroups;
        const auto& stages = Configs::stage();
        const auto now = stages.find(r);
        // Collects the toy groups that the next stage has and the one before it lacks: {1, 2, 5}
        // after {1, 2} gives {5}. Without an earlier row all of them are new. The second find
        // keeps a group listed twice from being shown twice.
        const auto before = stages.find(r - 1);
        if (now != stages.end()) {
            for (int g : now->second.toyGroup) {
                const bool old = before != stages.end() &&
                                 std::find(before->second.toyGroup.begin(), before->second.toyGroup.end(),
                                           g) != before->second.toyGroup.end();
                if (!old && std::find(newGroups.begin(), newGroups.end(), g) == newGroups.end()) {
                    newGroups.push_back(g);
                }
            }
        }
        if (newGroups.empty() || PlayerData::Stage() > kLastStageWithUnlocks) {
            OpenSettleUI();
            co_return;
        }
        // The window may outlive the battle. A weak pointer lets its callback do nothing then,
        // instead of keeping the battle alive.
        std::weak_ptr<BattleBase> weak = self;
        auto open = [weak] {
            if (auto battle = weak.lock()) {
                battle->OpenSettleUI();
            }
        };
        if (auto* unlock = UIManager::instance()->Show<UnlockToy>(eUIType::UnlockToy)) {
            unlock->SetData(newGroups, open);
        } else {
            open();  // No unlock window yet: straight on to the summary.
        }
        co_return;
    }
    eng::ObjRef<Transform> root;
    bool scene3d = false;
    // Picks what the loss animation shows: the timer's parent when time ran out, otherwise the row
    // of slots in the scene. Without either, the animation is skipped and the window still opens.
    if (clock.time <= 0) {
        if (BattleUI* ui = BattleHelper::battleUI.Get(); ui != nullptr && ui->timeTxt) {
            root = ui->timeTxt->GetTransform()->Parent();
        }
    } else if (GameObject* battle = BattleRoot()) {
        root = battle->GetTransform()->Find(kRestorePath);
        scene3d = true;
    }
    if (root) {
        co_await ResultAni(root, kLossPulseSize, scene3d);
    }
    AudioManager::PlaySound(AudioNames::lose);
    // A level that has already been continued once gets the other failure window.
    ShowWindow(reStartGameCount > 0 ? eUIType::SettleFailEndUI : eUIType::SettleFailUI);
}

void BattleBase::OpenSettleUI() {
    AudioManager::PlaySound(AudioNames::win);
    const bool red = PlayerData::serverData() && PlayerData::serverData()->redOpen;
    // The end-of-level red packet leads to the summary whatever the player does; when it cannot
    // open, the summary opens in its place, so a won level never ends on nothing.
    if (red && UIManager::instance()->Show(eUIType::NormalRedPacketUI) != nullptr) {
        return;
    }
    ShowWindow(eUIType::SettleNormalUI);
}

namespace {
// A UI node moves by its anchored position; a scene node by its world position.
Vec3 NodePosition(Transform* t) {
    if (auto* rt = t->GetGameObject()->GetComponent<eng::RectTransform>()) {
        (void)rt;
        return BattleUI::CanvasPosition(t);
    }
    return t->Position();
}
void MoveNode(Transform* t, Vec3 to) {
    if (auto* rt = t->GetGameObject()->GetComponent<eng::RectTransform>()) {
        const Vec3 now = BattleUI::CanvasPosition(t);
        // Adds the difference between the wanted and the present canvas position, so the move
        // works whatever the node's anchors are.
        rt->anchoredPosition = rt->anchoredPosition + eng::Vec2{to.x - now.x, to.y - now.y};
        return;
    }
    t->SetPosition(to);
}
}  // namespace

eng::Routine BattleBase::ResultAni(eng::ObjRef<Transform> root, Vec3 size, bool scene3d) {
    const std::shared_ptr<BattleBase> self = shared_from_this();
    Transform* r = root.Get();
    if (r == nullptr) {
        co_return;
    }
    const Vec3 startPos = NodePosition(r);
    const Vec3 startScale = r->LocalScale();
    // A copy, because the row itself is emptied below and has to be put back in the same order at
    // the end.
    const std::vector<ToyRef> held = slots.restoreObjs;
    std::vector<eng::ObjRef<Transform>> parents;
    Vec3 target;
    if (scene3d) {
        // Toys still in flight are set on their slots first, so the row moves as one complete
        // picture.
        for (size_t i = 0; i < held.size(); ++i) {
            if (GameObject* toy = held[i].Get()) {
                toy->GetTransform()->SetPosition(slots.SlotPosition(i));
            }
        }
        slots.heldAside = held;
        slots.restoreObjs.clear();  // The slot animation leaves the toys alone meanwhile.
        const Transform* parent = r->Parent();
        const Vec3 base = parent != nullptr ? parent->Position() : Vec3{};
        target = {base.x, r->Position().y + 3, base.z};
        for (const ToyRef& ref : held) {
            GameObject* toy = ref.Get();
            // Null is stored for a destroyed toy as well, so parents[i] keeps belonging to
            // held[i].
            parents.emplace_back(toy != nullptr ? toy->GetTransform()->Parent() : nullptr);
            if (toy != nullptr) {
                toy->GetTransform()->SetParent(r, true);
            }
        }
    } else if (BattleUI* ui = BattleHelper::battleUI.Get(); ui != nullptr && ui->center) {
        target = NodePosition(ui->center.Get());
    } else {
        // Without a centre to go to, the node stays in place and just pulses.
        target = startPos;
    }
    float t = 0;
    for (;;) {
        // Looked up again after each wait, since the node can be destroyed while the routine is
        // suspended.
        Transform* node = root.Get();
        if (node == nullptr) {
            break;
        }
        const float dt = eng::Time::DeltaTime();
        t += dt;
        if (t <= kLossMoveSec) {
            MoveNode(node, Lerp(NodePosition(node), target, kLossMoveRate * dt));
        } else if (t <= kLossGrowSec) {
            node->SetLocalScale(Lerp(node->LocalScale(), size, kLossGrowRate * dt));
        } else {
            // The blend starts from One, so the factor is the share of the swelling that remains:
            // with a dt of 1/60 it is 0.1, and a scale of 1.4 drops to 1.04 in a single frame.
            node->SetLocalScale(Lerp(Vec3::One(), node->LocalScale(), kLossSnapRate * dt));
        }
        co_await eng::Wait::NextFrame();
        if (t >= kLossSec) {
            break;
        }
    }
    // The blends only come near their ends, so the exact starting position and scale are written
    // back.
    if (Transform* node = root.Get()) {
        MoveNode(node, startPos);
        node->SetLocalScale(startScale);
    }
    if (scene3d) {
        for (size_t i = 0; i < held.size(); ++i) {
            if (GameObject* toy = held[i].Get()) {
                toy->GetTransform()->SetParent(parents[i].Get(), true);
            }
        }
        // The row is filled again so that ReContinue() can throw these toys back to the pile.
        slots.restoreObjs = held;
        slots.heldAside.clear();
    }
}

void BattleBase::ReContinue(float addtime) {
    BattleReplay::ContinueBattle();
    AddTime(addtime);
    reStartGameCount += 1;
    // SetObjectStat() erases from the row, so the loop runs over a copy. InBattle is set last,
    // when the row has been emptied and the time added, so the clock does not run on a
    // half-restored level.
    const std::vector<ToyRef> held = slots.restoreObjs;
    for (auto it = held.rbegin(); it != held.rend(); ++it) {
        SetObjectStat(it->Get(), false);
    }
    GlobalData::InBattle = true;
}

void BattleBase::AddTime(float value) {
    clock.time += value;
    if (BattleUI* ui = BattleHelper::battleUI.Get(); ui != nullptr && ui->timeTxt) {
        ShowAddValue(static_cast<int>(value), ui->timeTxt->GetGameObject());
    }
}

void BattleBase::AddFreezeTime(float value) {
    AudioManager::PlaySound(AudioNames::ice);
    // Added to what is left, so a second freeze extends the first.
    clock.freezeTime += value;
}

void BattleBase::ShowAddValue(int addvalue, eng::ObjRef<GameObject> parent) {
    if (BattleHelper::battleUI) {
        Run(_ShowAddValue(addvalue, parent));
    }
}

// Takes the parent as a reference because it may be destroyed during the wait. No member of the
// battle is used after that wait, so the battle need not be held alive.
eng::Routine BattleBase::_ShowAddValue(int addvalue, eng::ObjRef<GameObject> parent) {
    co_await eng::Wait::NextFrame();
    GameObject* p = parent.Get();
    if (p == nullptr) {
        co_return;
    }
    auto tmpl = eng::LoadTemplate("effect/add");
    if (!tmpl) {
        ENG_LOG_WARN("game", "ShowAddValue: {}", tmpl.error().message);
        co_return;
    }
    auto made = eng::Instantiate(**tmpl, p->GetTransform());
    if (!made) {
        ENG_LOG_WARN("game", "ShowAddValue: {}", made.error().message);
        co_return;
    }
    GameObject* add = *made;
    if (auto* text = add->GetComponentInChildren<eng::Text>(true)) {
        text->text = fmt::format("+{}", addvalue);
    }
    if (auto* rt = add->GetComponent<eng::RectTransform>()) {
        const auto* label = p->GetComponent<eng::Text>();
        // Half the label's width to the right of its anchors: for a centred text 80 wide, that is
        // 40, its right end.
        rt->anchoredPosition = {label != nullptr ? label->PreferredWidth() / 2 : 0, 0};
    }
}

std::string BattleBase::GetTimeStr() const {
    // Fractions are cut off: 125.9 shows "02:05", and the last 0.9 seconds show "00:00" while the
    // clock still runs.
    const int whole = static_cast<int>(std::max(0.0f, clock.time));
    return fmt::format("{:02}:{:02}", whole / 60, whole % 60);
}

void BattleBase::Clear() {
    if (pile.allObjs) {
        for (const ToyRef& r : *pile.allObjs) {
            DestroyToy(r.Get());
        }
    }
    for (const ToyRef& r : slots.restoreObjs) {
        DestroyToy(r.Get());
    }
    if (GameObject* root = pile.birthroot.Get()) {
        eng::Object::Destroy(root);
    }
    slots.restoreObjs.clear();
    // Back to the state before a deal, in which playing() and Win() both return false.
    pile.allObjs.reset();
    pile.birthObj.Reset();
}

// ---- the pile -----------------------------------------------------------------------------------

void BattleBase::PlayBirthAni() {
    GameObject* battle = BattleRoot();
    Transform* ani = battle != nullptr ? battle->GetTransform()->Find("birthani") : nullptr;
    if (ani == nullptr) {
        return;
    }
    ani->GetGameObject()->SetActive(true);
    if (auto* anim = ani->GetGameObject()->GetComponent<eng::Animation>()) {
        anim->Stop();
        anim->Play("birthani");
    }
}

bool BattleBase::IsStageToy(const Configs::toiesItem& row) const {
    return std::find(stageCfg.toyGroup.begin(), stageCfg.toyGroup.end(), row.group) !=
           stageCfg.toyGroup.end();
}

// Returns null for a toy without a template, after a warning; CreateObjs() leaves that kind out of
// the deal.
std::shared_ptr<const eng::Template> BattleBase::LoadToyTemplate(int id) {
    auto tmpl = eng::LoadTemplate("items/" + std::to_string(id));
    if (!tmpl) {
        eng::Log::Warning(fmt::format("该id物品还没有资源:{}", id));
        return nullptr;
    }
    return *tmpl;
}

// Deals the level over several frames: load the templates, wait out the minimum time, choose the
// order, then create the toys one kind per frame. pile.allObjs is not touched until StartOfPlay(),
// so the new toys are not in play while they are still being created.
eng::Routine BattleBase::CreateObjs() {
    const std::shared_ptr<BattleBase> self = shared_from_this();
    BattleReplay::BeginBattle(PlayerData::Stage());
    PlayBirthAni();
    const double start = eng::Time::RealtimeSinceStartup();
    std::vector<ToyRef> toys;
    std::vector<std::shared_ptr<const eng::Template>> birthObjs;
    if (GameObject* old = pile.birthroot.Get()) {
        eng::Object::Destroy(old);
    }
    pile.birthroot = GameObject::Create("birthroot");
    int loaded = 0;
    for (const auto& [id, row] : Configs::toies()) {
        if (!IsStageToy(row)) {
            continue;
        }
        if (auto tmpl = LoadToyTemplate(id)) {
            birthObjs.push_back(std::move(tmpl));
        }
        if (++loaded % kTemplatesPerFrame == 0) {
            co_await eng::Wait::NextFrame();
        }
    }
    // Loading that took 0.4 s is padded by 0.7 s to reach 1.1; slower loading is not delayed
    // further.
    const double spent = eng::Time::RealtimeSinceStartup() - start;
    if (spent < kMinDealSec) {
        co_await eng::Wait::RealSeconds(kMinDealSec - spent);
    }
    // The number of kinds, not of toys: 30 templates with a toyNumber of 12 give 12 kinds, or 36
    // toys at a composeNum of 3. It is fixed before special toys are added, so those take places
    // in the deal instead of making it larger.
    pile.birthObjNums = std::min(static_cast<int>(birthObjs.size()), stageCfg.toyNumber);
    mShuffleByKeys(birthObjs);
    if (PlayerData::Stage() > 1) {
        // Has to follow the shuffle: it moves chosen toys to the front, and the loop below deals
        // from the front.
        NeedOneSpecialToy(birthObjs);
    }
    // A stage scale of 80 is 0.8: the percentage is divided as a real number.
    const float scale = static_cast<float>(stageCfg.scale) / 100.0f;
    for (int k = 0; k < pile.birthObjNums; ++k) {
        // Exactly one full group of each dealt kind. A copy that could not be created is skipped
        // and not counted as spawned.
        for (int c = 0; c < PlayerData::composeNum; ++c) {
            if (GameObject* toy = GetBirthObj(birthObjs, k, scale)) {
                toys.emplace_back(toy);
                ++pile.ledger.spawned;
            }
        }
        co_await eng::Wait::NextFrame();
    }
    AudioManager::PlaySound(AudioNames::birth);
    co_await eng::Wait::Seconds(1.5);
    StartOfPlay(std::move(toys));
}

void BattleBase::StartOfPlay(std::vector<ToyRef> toys) {
    // The list comes before InBattle, because StepFrame() starts the clock as soon as that flag is
    // set.
    pile.allObjs = std::move(toys);
    GlobalData::InBattle = true;
    GlobalData::isPaused = false;
    WatchSettleVideo = false;
    TaskItem::Raise(TaskItem::kLevelsStarted);
    if (PlayerData::Stage() < 3) {
        MiracleSkill();
    }
}

// Reorders the templates so that the front, which is what gets dealt, holds the chosen special
// toys. With n = 2, 4 special and 20 ordinary templates, the result is 2 chosen, 20 ordinary, then
// the 2 special ones left over, which are dealt only if the places before them do not fill the
// level.
void BattleBase::NeedOneSpecialToy(std::vector<std::shared_ptr<const eng::Template>>& birthObjs) {
    int n = 0;
    if (PlayerData::IsEndless()) {
        if (const auto it = Configs::endless().find(1); it != Configs::endless().end()) {
            n = it->second.specialToy;
        }
    } else if (const auto it = Configs::stage().find(PlayerData::GetRealStage());
               it != Configs::stage().end()) {
        const auto& range = it->second.especialNumber;
        if (range.size() >= 2) {
            // The upper end is not drawn: a range of 1 and 3 gives 1 or 2.
            n = eng::Random::Range(range[0], range[1]);
        } else if (range.size() == 1) {
            n = range[0];
        }
    }
    std::vector<std::shared_ptr<const eng::Template>> special, other;
    for (auto& t : birthObjs) {
        const int id = ToyId(t->Name());
        const Configs::toiesItem* row = id >= 0 ? ToyRow(id) : nullptr;
        (IsSpecialRow(row) ? special : other).push_back(std::move(t));
    }
    special = mShuffle(special);
    other = mShuffle(other);
    // On stage 2 no special toy is drawn; all of them go to the back of the list.
    if (PlayerData::Stage() > 2) {
        while (n >= 1 && !special.empty()) {
            const int i = eng::Random::Range(0, static_cast<int>(special.size()));
            other.insert(other.begin(), special[static_cast<size_t>(i)]);
            special.erase(special.begin() + i);
            --n;
        }
        auto owned = PlayerData::specialToeis();
        if (owned && !owned->empty() && eng::Random::Value() < kOwnedSpecialChance) {
            std::vector<std::pair<float, int>> candidates;
            for (const auto& [id, row] : Configs::toies()) {
                if (row.group == 99 && std::find(owned->begin(), owned->end(), id) != owned->end()) {
                    // Each candidate gets a random key and the smallest key wins, which gives them
                    // equal chances.
                    candidates.emplace_back(eng::Random::Value(), id);
                }
            }
            if (!candidates.empty()) {
                const auto pick = std::min_element(candidates.begin(), candidates.end());
                if (auto tmpl = eng::LoadTemplate("items/" + std::to_string(pick->second))) {
                    other.insert(other.begin(), *tmpl);
                }
            }
        }
    }
    if (PlayerData::Stage() == 2) {
        if (auto tmpl = eng::LoadTemplate("items/2308")) {
            // Put at the very front, so it is dealt whenever the level has at least one kind.
            other.insert(other.begin(), *tmpl);
        } else {
            ENG_LOG_WARN("game", "NeedOneSpecialToy: stage 2 needs items/2308: {}", tmpl.error().message);
        }
    }
    birthObjs = std::move(other);
    for (auto& t : special) {
        birthObjs.push_back(std::move(t));
    }
}

// Creates one toy at the spawn sphere. Null, for an index outside the list or a failed
// instantiation, is something the caller has to skip.
GameObject* BattleBase::GetBirthObj(std::vector<std::shared_ptr<const eng::Template>>& birthObjs, int index,
                                    float scale) {
    if (index < 0 || index >= static_cast<int>(birthObjs.size())) {
        return nullptr;
    }
    const auto& tmpl = birthObjs[static_cast<size_t>(index)];
    const int id = ToyId(tmpl->Name());
    const Configs::toiesItem* row = id >= 0 ? ToyRow(id) : nullptr;
    GameObject* root = pile.birthroot.Get();
    auto made = eng::Instantiate(*tmpl, root != nullptr ? root->GetTransform() : nullptr);
    if (!made) {
        ENG_LOG_WARN("game", "GetBirthObj: {}", made.error().message);
        return nullptr;
    }
    GameObject* obj = *made;
    if (row != nullptr && row->effect > 0) {
        if (auto* renderer = obj->GetComponent<eng::MeshRenderer>()) {
            renderer->GetMaterial()->SetFloat("_SaoGuang", kSkillShine);
        }
    }
    // The name is the toy's kind from here on. It must be set before IsSpecialObj() and
    // AddRimShader() below, which read the id from it.
    obj->SetName(tmpl->Name());
    Vec3 dir{eng::Random::Range(-1.0f, 1.0f), eng::Random::Range(-1.0f, 1.0f),
             eng::Random::Range(-1.0f, 1.0f)};
    // A vector this short has no usable direction, so it is replaced by straight up. Normalizing
    // the others puts each toy on the surface of the sphere, not inside it.
    dir = dir.SqrLength() < 1e-6f ? Vec3::Up() : dir.Normalized();
    const Vec3 birth = pile.birthObj ? pile.birthObj->GetTransform()->Position() : Vec3{};
    obj->GetTransform()->SetPosition(birth + dir * kSpawnRadius);
    obj->GetTransform()->SetEulerAngles({static_cast<float>(eng::Random::Range(0, 360)),
                                         static_cast<float>(eng::Random::Range(0, 360)),
                                         static_cast<float>(eng::Random::Range(0, 360))});
    eng::Rigidbody* body = obj->GetComponent<eng::Rigidbody>();
    if (body == nullptr) {
        body = obj->AddComponent<eng::Rigidbody>();
    }
    body->SetMass(kToyMass);
    body->SetDrag(kToyDrag);
    const float k = IsSpecialObj(obj) ? kSpecialArtScale : 1.0f;
    // A row scale of 120 on a stage at 0.8 for a special toy gives 120 * 0.8 * 1.15 / 100 = 1.104.
    const float f = static_cast<float>(row != nullptr ? row->scale : 100) * scale * k / 100.0f;
    Transform* t = obj->GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) {
        Transform* child = t->GetChild(i);
        // The size goes on the children so that the root stays free for the held, shrinking and
        // slot scales, which treat 1 as normal.
        child->SetLocalScale(child->LocalScale() * f);
    }
    // Comes after the scaling, because the outline width is divided by the renderer's final scale.
    AddRimShader(obj);
    BattleHelper::ChangeLayer(obj, Layers::SceneObj());
    Toy* toy = obj->AddComponent<Toy>();
    // Kept apart from the name because a merging toy is renamed; SetObjectStat() gets the kind
    // back from here.
    toy->id = id;
    toy->state = ToyState::Pile;
    return obj;
}

bool BattleBase::IsSpecialObj(const GameObject* obj) {
    if (obj == nullptr) {
        return false;
    }
    const int id = ToyId(obj->Name());
    const Configs::toiesItem* row = id >= 0 ? ToyRow(id) : nullptr;
    return IsSpecialRow(row);
}

// Reads the kind from the name, like IsSpecialObj(), so it is meant for toys that still carry
// their plain id.
float BattleBase::SlotScale(const GameObject* toy) {
    return IsSpecialObj(toy) ? kSpecialSlotScale : kSlotScale;
}

// Gives skill toys their rim look. A toy without a row or with effect 0 returns early and keeps
// the shader of its template.
void BattleBase::AddRimShader(GameObject* obj) {
    if (obj == nullptr) {
        return;
    }
    const int id = ToyId(obj->Name());
    const Configs::toiesItem* row = id >= 0 ? ToyRow(id) : nullptr;
    if (row == nullptr || row->effect == 0) {
        return;
    }
    for (eng::MeshRenderer* renderer : obj->GetComponentsInChildren<eng::MeshRenderer>(true)) {
        eng::Material* material = renderer->GetMaterial();
        material->SetShader("My/ToonRim");
        const float sx = renderer->GetTransform()->LossyScale().x;
        // Divided by the world scale so that the outline looks equally wide on large and small
        // toys: at a scale of 0.5 the value is 0.1. A scale near zero uses the plain width instead
        // of dividing.
        material->SetFloat("_Outline", sx > 1e-6f ? kRimOutline / sx : kRimOutline);
        // The shine of skill toys, on the parts below the root too (the root of a toy carries no mesh).
        material->SetFloat("_SaoGuang", kSkillShine);
    }
}

// Stirs the pile for ten frames, either toward the spawn point or straight up, with an optional
// swirl. Toys already in the slots are left out, since StepSlots() moves those.
eng::Routine BattleBase::Shuffle(bool tocenter, bool haveRotation, float lerpScale) {
    const std::shared_ptr<BattleBase> self = shared_from_this();
    std::vector<ToyRef> toys;
    if (pile.allObjs) {
        for (const ToyRef& r : *pile.allObjs) {
            if (r && !IsInList(slots.restoreObjs, r.Get())) {
                toys.push_back(r);
            }
        }
    }
    for (int step = 0; step < kShuffleSteps; ++step) {
        const float dt = eng::Time::DeltaTime();
        const Vec3 birth = pile.birthObj ? pile.birthObj->GetTransform()->Position() : Vec3{};
        for (const ToyRef& r : toys) {
            GameObject* toy = r.Get();
            if (toy == nullptr) {
                continue;
            }
            Transform* t = toy->GetTransform();
            Vec3 target;
            if (tocenter) {
                // One number serves all three axes, so the targets lie on a diagonal through the
                // spawn point, between -2 and +1 units along each axis.
                const float d =
                    static_cast<float>(eng::Random::Range(kShuffleScatterMin, kShuffleScatterEnd));
                target = birth + Vec3{d, d, d};
            } else {
                target = t->Position() + Vec3::Up();
            }
            Vec3 p = Lerp(t->Position(), target, lerpScale * dt);
            if (haveRotation) {
                const Vec3 toBirth = birth - t->Position();
                // Turned 90 degrees about the vertical axis; the height to the centre stays, so
                // the pile is drawn together as it turns.
                const Vec3 swirl{toBirth.z, toBirth.y, -toBirth.x};
                // For a toy with the centre at (1, 0, 0) from it, the swirl is (0, 0, -1), at
                // right angles to the way in. Scaling by dt and lerpScale keeps it in step with
                // the pull.
                p += swirl * dt * lerpScale;
            }
            t->SetPosition(p);
            t->SetLocalScale(t->LocalScale() +
                             Vec3{kShuffleGrowPerStep, kShuffleGrowPerStep, kShuffleGrowPerStep});
        }
        co_await eng::Wait::NextFrame();
    }
    for (const ToyRef& r : toys) {
        if (GameObject* toy = r.Get()) {
            if (auto* body = toy->GetComponent<eng::Rigidbody>()) {
                // Speed gathered during the stir is dropped, so the toys fall back from rest.
                body->SetVelocity({});
            }
        }
    }
}

// ---- the slots ----------------------------------------------------------------------------------

void BattleBase::SetObjectStat(GameObject* obj, bool inSlot) {
    if (obj == nullptr) {
        return;
    }
    // Asking for the state a toy already has does nothing, so a repeated call cannot insert it
    // twice or throw it again.
    const bool inSlots = IsInList(slots.restoreObjs, obj);
    if (inSlot == inSlots) {
        return;
    }
    // Destroyed entries go first, because the search below uses the entries without testing them.
    std::erase_if(slots.restoreObjs, [](const ToyRef& r) { return !r; });
    if (inSlot) {
        // Without its body the toy is out of the physics, and StepSlots() alone decides where it
        // is.
        if (auto* body = obj->GetComponent<eng::Rigidbody>()) {
            eng::Object::Destroy(body);
        }
        const std::string& name = obj->Name();
        // Finds the place after the last neighbour of the same kind: B joining A B B C goes to
        // index 3 and gives A B B B C. A new kind goes to the end. Merging needs this order, as it
        // looks for three entries in a row.
        size_t at = slots.restoreObjs.size();
        for (size_t i = 0; i < slots.restoreObjs.size(); ++i) {
            if (slots.restoreObjs[i]->Name() != name) {
                continue;
            }
            if (i + 1 == slots.restoreObjs.size() || slots.restoreObjs[i + 1]->Name() != name) {
                at = i + 1;
                break;
            }
        }
        slots.restoreObjs.insert(slots.restoreObjs.begin() + static_cast<std::ptrdiff_t>(at), obj);
        SetState(obj, ToyState::Slot);
        // Must come before the two tests: completing a group can empty the pile's list, and it
        // frees the places that RestoreIsMax() counts. So the toy that fills the last slot but
        // completes a group does not lose the level.
        CheckCompose(name);
        if (pile.allObjs && pile.allObjs->empty()) {
            Result(true);
        } else if (RestoreIsMax()) {
            Result(false);
        }
        return;
    }
    // Throw back. A toy whose group was already complete (a continue after a loss with a merge
    // pending) reopens its group: its kind goes back into the pile's list, or the level could
    // never be won and the toy would lie on the table for nothing.
    Toy* toy = obj->GetComponent<Toy>();
    // Taken from the id, since a merging toy's name carries the extra digit.
    const std::string kind = toy != nullptr ? std::to_string(toy->id) : obj->Name();
    if (pile.allObjs && !IsInList(*pile.allObjs, obj)) {
        // A copy and not a reference: the loop renames obj as well, and the comparison needs the
        // old name to the end.
        std::string group = obj->Name();
        slots.composeIDs.erase(kind);
        slots.composeIngIDs.erase(group);
        slots.composeEffects.erase(group);
        for (const ToyRef& r : slots.restoreObjs) {
            GameObject* g = r.Get();
            // obj is still in the row at this point, so all live toys of the group, obj included,
            // get their plain name and return to the pile's list.
            if (g != nullptr && g->Name() == group) {
                g->SetName(kind);
                SetState(g, ToyState::Slot);
                pile.allObjs->push_back(r);
            }
        }
        if (const int id = ToyId(kind); id >= 0) {
            if (const Configs::toiesItem* row = ToyRow(id); row != nullptr && row->effect > 0) {
                // Takes back the count that CheckCompose() added when the group was completed, but
                // not below zero.
                earned.specialToyNum = std::max(0, earned.specialToyNum - 1);
            }
        }
    }
    obj->GetTransform()->Translate(kThrowBackLift);
    eng::Rigidbody* body = obj->GetComponent<eng::Rigidbody>();
    if (body == nullptr) {
        body = obj->AddComponent<eng::Rigidbody>();
        body->SetMass(kToyMass);
        body->SetDrag(kToyDrag);
    }
    body->SetVelocity(kThrowBackVelocity);
    BattleHelper::ChangeLayer(obj, Layers::SceneObj());
    // Left until last because the loop above has to find obj in the row.
    std::erase_if(slots.restoreObjs, [obj](const ToyRef& r) { return r.Get() == obj; });
    SetState(obj, ToyState::Pile);
}

// Counts the toys of one name in the row and, when they make a group, marks the kind for merging
// in StepSlots(). The merge itself starts later, when the third toy has arrived.
bool BattleBase::CheckCompose(const std::string& name) {
    int count = 0;
    for (const ToyRef& r : slots.restoreObjs) {
        if (r && r->Name() == name) {
            ++count;
        }
    }
    if (count < PlayerData::composeNum) {
        return false;
    }
    // Toys stay in pile.allObjs while they wait in the slots and leave it here, when their group
    // is complete. The list therefore holds what still has to be matched, and an empty one wins
    // the level.
    if (pile.allObjs) {
        // Runs backward so that an erase does not shift entries still to be visited.
        for (size_t i = pile.allObjs->size(); i-- > 0;) {
            GameObject* g = (*pile.allObjs)[i].Get();
            if (g != nullptr && g->Name() == name && IsInList(slots.restoreObjs, g)) {
                pile.allObjs->erase(pile.allObjs->begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
    if (const int id = ToyId(name); id >= 0) {
        if (const Configs::toiesItem* row = ToyRow(id); row != nullptr && row->effect > 0) {
            ++earned.specialToyNum;
        }
    }
    slots.composeIDs.insert(name);
    return true;
}

// Counts only toys of incomplete groups, since complete ones are about to leave: with a composeNum
// of 3, A A A B B C counts as 3. A merging group has a name of its own and is left out in the same
// way.
bool BattleBase::RestoreIsMax() const {
    std::map<std::string, int> groups;
    for (const ToyRef& r : slots.restoreObjs) {
        if (r) {
            ++groups[r->Name()];
        }
    }
    int sum = 0;
    for (const auto& [name, n] : groups) {
        if (n < PlayerData::composeNum) {
            sum += n;
        }
    }
    return sum >= PlayerData::RestoreCount();
}

// Index of the first toy, or with head false the last, whose group is still open, which shows in
// its being in pile.allObjs. Returns -1 when there is none.
int BattleBase::GetFirstIndex(bool head) {
    const int n = static_cast<int>(slots.restoreObjs.size());
    for (int k = 0; k < n; ++k) {
        const int i = head ? k : n - 1 - k;
        GameObject* g = slots.restoreObjs[static_cast<size_t>(i)].Get();
        if (g == nullptr) {
            ENG_LOG_WARN("game", "GetFirstIndex: slot {} holds a destroyed toy; dropping destroyed entries",
                         i);
            std::erase_if(slots.restoreObjs, [](const ToyRef& r) { return !r; });
            if (pile.allObjs) {
                std::erase_if(*pile.allObjs, [](const ToyRef& r) { return !r; });
            }
            // Dropping entries has shifted the row, so no index is given for this call; a caller
            // that needs one has to ask again.
            return -1;
        }
        if (pile.allObjs && IsInList(*pile.allObjs, g)) {
            return i;
        }
    }
    return -1;
}

void BattleBase::ComposeObj(Vec3 screenPos, bool bomb) {
    combo.CountMerge();
    SDKManager::instance().Vibrate(kMergeVibrateMs);
    if (BattleUI* ui = BattleHelper::battleUI.Get()) {
        PulseCounter(ui->starRoot);
    }
    AudioManager::PlaySound(AudioNames::combo);
    CreateComposeMoveObj(screenPos, bomb);
    if (EventCenter::UpdateBattleUI.HasListeners()) {
        EventCenter::UpdateBattleUI.Invoke(false);
    }
}

void BattleBase::CreateComposeMoveObj(Vec3 screenPos, bool bomb) {
    if (pile.birthObjNums <= 0) {
        return;
    }
    // The stage's gold shared over its kinds, without the remainder: 300 over 24 kinds gives 12
    // per merge, flown as 10 coins worth 1.2 each; 100 over 24 gives 4 coins worth 1.
    const int a = stageCfg.gold / pile.birthObjNums;
    if (a <= 0) {
        return;
    }
    const int n = a <= 10 ? a : 10;
    const float worth = a <= 10 ? 1.0f : static_cast<float>(a) / 10.0f;
    // A coin can land after the battle is gone; it then plays its sound and pays nothing.
    std::weak_ptr<BattleBase> weak = weak_from_this();
    for (int i = 0; i < n; ++i) {
        // Raised at launch and lowered on landing. _Result() waits for this count to reach 0
        // before the summary reads the gold.
        ++coinsInFlight_;
        BattleHelper::EffectCreate("gold", {screenPos.x, screenPos.y}, BattleHelper::goldPos,
                                   bomb ? Vec3{} : Vec3{0, -1, 0}, 1, kCoinStaggerSec * static_cast<float>(i),
                                   [weak, worth] {
                                       AudioManager::PlaySound(AudioNames::gold);
                                       if (auto battle = weak.lock()) {
                                           battle->earned.gold += worth;
                                           --battle->coinsInFlight_;
                                       }
                                   });
    }
}

void BattleBase::UpdateComboTime() {
    // The combo bar stands still while the last skill object exists.
    if (skills.lastSkillObj) {
        return;
    }
    if (combo.comboProgress > 0 && combo.comboCount > 0) {
        const auto& rows = Configs::combo();
        // Combos above 100 use row 100.
        const auto it = rows.find(std::min(combo.comboCount, 100));
        const int interval = it != rows.end() ? it->second.interval : 0;
        // A row without a duration would divide by zero: such a bar simply runs out at once.
        combo.comboProgress =
            interval > 0 ? combo.comboProgress - eng::Time::DeltaTime() / static_cast<float>(interval) : 0;
    } else if (combo.comboProgress <= 0 && combo.comboCount > 0) {
        ComboClear();
    }
}

// Pays the combo in coins of the stage's gold times the row's factor, one unit per full hundred,
// then resets it. The reset also happens when nothing was due.
void BattleBase::ComboClear() {
    const auto& rows = Configs::combo();
    const auto it = rows.find(std::min(combo.comboCount, 100));
    const int r = it != rows.end() ? stageCfg.gold * it->second.gold : 0;
    if (r >= 100) {
        // r = 900 gives 9 coins worth 1; r = 2500 gives 10 coins worth 25 / 10 = 2. The limit of
        // 1100 keeps the count at ten or below, and the test above keeps n from being 0 in the
        // division.
        const int n = r < 1100 ? r / 100 : 10;
        const int worth = (r / 100) / n;
        std::weak_ptr<BattleBase> weak = weak_from_this();
        const eng::Vec2 from = CanvasToScreen(BattleHelper::comboPos);
        for (int i = 0; i < n; ++i) {
            ++coinsInFlight_;
            BattleHelper::EffectCreate("gold", from, BattleHelper::goldPos, {0, -1, 0}, 1,
                                       kCoinStaggerSec * static_cast<float>(i), [weak, worth] {
                                           AudioManager::PlaySound(AudioNames::gold);
                                           if (auto battle = weak.lock()) {
                                               battle->earned.gold += static_cast<float>(worth);
                                               --battle->coinsInFlight_;
                                           }
                                       });
        }
    }
    combo.comboCount = 0;
    combo.comboProgress = 0;
}

// Pulls the toys with the given names out of play and hangs them in two chains behind the root's
// children "1" and "2". Ownership of their fate passes to one _ObjTailgate() routine per toy.
void BattleBase::ObjTailgate(const std::set<std::string>& names, GameObject* root, float delay, float pullSec,
                             float lerpscale) {
    if (root == nullptr || !pile.allObjs) {
        return;
    }
    const Vec3 rootPos = root->GetTransform()->Position();
    // Sorted in a copy, because the loop below erases from pile.allObjs.
    std::vector<ToyRef> sorted;
    for (const ToyRef& r : *pile.allObjs) {
        if (r) {
            sorted.push_back(r);
        }
    }
    std::stable_sort(sorted.begin(), sorted.end(), [&](const ToyRef& a, const ToyRef& b) {
        return (a->GetTransform()->Position() - rootPos).SqrLength() <
               (b->GetTransform()->Position() - rootPos).SqrLength();
    });
    GameObject* anchors[2] = {BattleHelper::FindChild(root, "1"), BattleHelper::FindChild(root, "2")};
    ToyRef ends[2] = {anchors[0], anchors[1]};
    int counters[2] = {0, 0};
    // From far to near, so the farthest toys take the places next to the anchors.
    for (auto it = sorted.rbegin(); it != sorted.rend(); ++it) {
        GameObject* toy = it->Get();
        if (toy == nullptr || !names.contains(toy->Name())) {
            continue;
        }
        BattleHelper::ChangeLayer(toy, Layers::DeleteObj());
        // Removed from both lists at once, so a pulled toy no longer counts toward the win, a full
        // row or a merge.
        std::erase_if(*pile.allObjs, [toy](const ToyRef& r) { return r.Get() == toy; });
        std::erase_if(slots.restoreObjs, [toy](const ToyRef& r) { return r.Get() == toy; });
        eng::Rigidbody* body = toy->GetComponent<eng::Rigidbody>();
        if (body == nullptr) {
            body = toy->AddComponent<eng::Rigidbody>();
        }
        // Physics must not move the toy while its routine sets the position.
        body->SetConstraints(eng::RigidbodyConstraints::FreezeAll);
        SetState(toy, ToyState::Pulled);
        const Vec3 p = toy->GetTransform()->Position();
        auto dist = [&](GameObject* a) {
            // A missing anchor counts as very far, so the other one is chosen. With both missing
            // the leader is null, and the routine goes straight on to collecting the toy after its
            // delay.
            return a != nullptr ? (a->GetTransform()->Position() - p).SqrLength() : 1e30f;
        };
        const int c = dist(anchors[1]) < dist(anchors[0]) ? 1 : 0;
        const ToyRef leader = ends[c];
        counters[c] += 1;
        // Read after the leader was taken: toys 1 to 10 follow one another, the tenth sets the end
        // back to the anchor, and toy 11 starts a new line there.
        ends[c] = counters[c] % 10 == 0 ? ToyRef(anchors[c]) : ToyRef(toy);
        // The gap to the leader shrinks along the count: 1 for the first toy, 0.5 for the fourth,
        // a third for the ninth.
        Run(_ObjTailgate(root, toy, leader, 1.0f / std::sqrt(static_cast<float>(counters[c])), delay, pullSec,
                         lerpscale));
    }
    // Tested as soon as the toys have left the list, so the win can start while they are still
    // being pulled.
    if (pile.allObjs->empty()) {
        Result(true);
    }
}

eng::Routine BattleBase::_ObjTailgate(ToyRef root, ToyRef obj, ToyRef tail, float tailsize, float delay,
                                      float pullSec, float lerpscale) {
    const std::shared_ptr<BattleBase> self = shared_from_this();
    if (GameObject* toy = obj.Get()) {
        BattleHelper::ChangeLayer(toy, Layers::DeleteObj());
    }
    co_await eng::Wait::Seconds(delay);
    float strength = 1.5f;
    Vec3 follow;
    // Worked out after the delay, since the leader may have moved meanwhile: a point one unit from
    // it, on the toy's side.
    if (obj && tail) {
        const Vec3 leader = tail->GetTransform()->Position();
        follow = leader + (obj->GetTransform()->Position() - leader).Normalized();
    }
    // Ends with the time, or earlier when the root, the toy or its leader is destroyed. A leader
    // goes when its own routine finishes.
    while (pullSec > 0 && root && obj && tail) {
        const float dt = eng::Time::DeltaTime();
        pullSec -= dt;
        Transform* t = obj->GetTransform();
        // The pull grows by lerpscale per second from 1.5 and at 20 turns into a fixed hold: with
        // a lerpscale of 10, after 1.85 s.
        if (strength < 20) {
            t->SetPosition(Lerp(t->Position(), follow, strength * dt));
            strength += dt * lerpscale;
        } else {
            t->SetPosition(follow);
        }
        const Vec3 leader = tail->GetTransform()->Position();
        // Keeps the direction from the leader and sets the distance to tailsize, so the toy trails
        // like a link of a rope.
        follow = leader + (follow - leader).Normalized() * tailsize;
        co_await eng::Wait::NextFrame();
    }
    // Reached however the loop ended, so a toy that still exists is credited and destroyed once.
    // Its name and position are read before the Destroy.
    if (GameObject* toy = obj.Get()) {
        const std::string name = toy->Name();
        AddSkillPart(name, toy->GetTransform()->Position());
        eng::Object::Destroy(toy);
        ++pile.ledger.pulled;
    }
}

}  // namespace game
