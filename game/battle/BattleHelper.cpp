// BattleHelper: effects (pinned and flying) hosted by the battle screen, the effect pool, the level
// report and the scene utilities.
#include "game/battle/BattleHelper.h"

#include <cmath>
#include <memory>
#include <utility>

#include "engine/anim/Animation.h"
#include "engine/app/Time.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/Routine.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleBurst.h"
#include "engine/resources/Template.h"
#include "engine/ui/Canvas.h"
#include "game/battle/BattleBase.h"
#include "game/battle/EndlessBattle.h"
#include "game/battlefront/BattleUI.h"
#include "game/gamedata/GlobalData.h"
#include "game/gamedata/PlayerData.h"
#include "game/platform/SDKManager.h"
#include "game/shell/EventCenter.h"

namespace game {

using eng::GameObject;
using eng::Vec3;

namespace {

// Cap on flight time in seconds, summed from frame times after any start delay. It ends a flight
// that keeps circling without coming within kArriveDistance.
constexpr float kMaxFlightSec = 3;
constexpr float kArriveDistance = 50;  // Canvas units.

// Keeps an effect on its target for the given time, then hands it back to the pool. The parameters
// are taken by value because the coroutine outlives the call that started it, so a reference to
// the caller's string could dangle. A time of zero or less skips the loop and returns the effect
// without a wait.
eng::Routine PinnedEffect(std::string name, eng::ObjRef<GameObject> effect, eng::ObjRef<GameObject> pos,
                          Vec3 offset, float time) {
    while (time > 0) {
        time -= eng::Time::DeltaTime();
        GameObject* fx = effect.Get();
        // The effect can be destroyed between frames. There is then nothing to give back, so the
        // routine just ends.
        if (fx == nullptr) {
            co_return;
        }
        // If the target disappears, the effect stays where it last was and still runs out its
        // time.
        if (GameObject* at = pos.Get()) {
            fx->GetTransform()->SetPosition(at->GetTransform()->Position() + offset);
        }
        co_await eng::Wait::NextFrame();
    }
    BattleHelper::ReturnEffect(name, effect.Get());
}

// The screen effect's position is its anchored position under skillRoot, which fills the canvas
// from its bottom-left corner, so anchored positions are canvas positions.
Vec3 Where(const eng::RectTransform* rt) {
    return {rt->anchoredPosition.x, rt->anchoredPosition.y, 0};
}

// Flies an effect from src, in screen pixels, to dst, in canvas units, along a path that curves
// toward the target. The effect is only decoration: the completion callback and the UI update
// event still follow when the screen is gone, no effect could be made, or the flight timed out.
eng::Routine FlyingEffect(std::string name, eng::Vec2 src, Vec3 dst, Vec3 dir, float time, float delay,
                          std::function<void()> complete) {
    if (delay > 0) {
        co_await eng::Wait::Seconds(delay);
    }
    // Looked up after the delay, since Clear may have dropped the screen while the routine slept.
    BattleUI* ui = BattleHelper::battleUI.Get();
    GameObject* fx = ui != nullptr ? BattleHelper::TakeEffect(name) : nullptr;
    eng::ObjRef<GameObject> effect = fx;
    if (fx != nullptr) {
        fx->GetTransform()->SetParent(ui->skillRoot.Get(), false);
        fx->SetActive(true);
        fx->GetTransform()->SetLocalScale({1.5f, 1.5f, 1.5f});
        fx->GetTransform()->SetLocalRotation(eng::Quat::Identity());
        eng::RectTransform* rt = fx->GetComponent<eng::RectTransform>();
        if (rt == nullptr) {
            rt = fx->AddComponent<eng::RectTransform>();
        }
        // Both anchors at the parent's bottom-left corner make anchoredPosition count from there,
        // which Where and dst rely on.
        rt->anchorMin = rt->anchorMax = {0, 0};
        eng::Canvas* canvas = rt->RootCanvas();
        const float scale = canvas != nullptr ? canvas->ScaleFactor() : 1;
        // Turns screen pixels into canvas units: with a scale factor of 1.5, a source x of 300
        // becomes 200.
        rt->anchoredPosition = {src.x / scale, src.y / scale};
        dir.z = 0;
        // A shorter time gives a faster flight; it isn't an exact duration. Time 1 gives 10 and
        // time 0.5 gives 20, while zero or a negative time counts as 1, which avoids dividing by
        // zero.
        const float s = 10 / (time > 0 ? time : 1);
        // Without a usable launch direction, the effect heads straight for the target.
        if (dir.Length() < 0.001f) {
            dir = dst - Where(rt);
        }
        dir = dir.Normalized() * s;
        float flown = 0;
        float k = 1;
        bool first = true;
        for (;;) {
            GameObject* obj = effect.Get();
            if (obj == nullptr) {
                break;
            }
            // Fetched again each round, because the object may have changed or gone during the
            // wait.
            rt = obj->GetComponent<eng::RectTransform>();
            if (!first && flown >= kMaxFlightSec) {
                break;
            }
            first = false;
            const float dt = eng::Time::DeltaTime();
            flown += dt;
            Vec3 p = Where(rt);
            const float d = Vec3::Distance(p, dst);
            // With s = 10 the speed is 10 * 180 = 1800 units a second, or 30 units in a frame of
            // 1/60 s. The distance limits the step only when it is smaller than s, which before
            // arrival needs s above 50.
            p += dir.Normalized() * std::min(d, s) * dt * 180;
            rt->anchoredPosition = {p.x, p.y};
            // The sign of the cross product tells which side of the heading the target is on:
            // positive means counter-clockwise, the same sense as a positive turn.
            const float c = Vec3::Cross(dir, dst - p).z;
            if ((c > 0 && k < 0) || (c <= 0 && k > 0)) {
                // Each time the target changes sides, the turn reverses at half strength, so k
                // goes 1, -0.5, 0.25 and the swings settle onto the target.
                k = -k / 2;
            }
            const float deg = 2300 * dt * k;
            const float rad = deg * 3.14159265f / 180;
            dir = {dir.x * std::cos(rad) - dir.y * std::sin(rad),
                   dir.x * std::sin(rad) + dir.y * std::cos(rad), 0};
            // d was measured before this frame's step, so the last step is still applied before
            // the loop ends.
            if (d < kArriveDistance) {
                break;
            }
            co_await eng::Wait::NextFrame();
        }
        BattleHelper::ReturnEffect(name, effect.Get());
    }
    // The screen is looked up again because frames have passed since the flight began.
    if (BattleUI* screen = BattleHelper::battleUI.Get(); screen != nullptr && GlobalData::InBattle) {
        eng::Transform* counter = nullptr;
        // The effect's name picks the counter to enlarge. "gold" is tested first, so a name
        // holding both words enlarges the gold counter.
        if (name.find("gold") != std::string::npos) {
            counter = screen->goldRoot.Get();
        } else if (name.find("star") != std::string::npos) {
            counter = screen->starRoot.Get();
        }
        if (counter != nullptr) {
            counter->SetLocalScale({1.3f, 1.3f, 1.3f});
        }
    }
    if (complete) {
        complete();
    }
    if (EventCenter::UpdateBattleUI.HasListeners()) {
        EventCenter::UpdateBattleUI.Invoke(false);
    }
}

}  // namespace

// Idle effects by name, built on first use. The entries are weak in practice: an object may be
// destroyed while pooled, so check Get() before using one.
std::map<std::string, std::vector<eng::ObjRef<GameObject>>>& BattleHelper::pools() {
    static std::map<std::string, std::vector<eng::ObjRef<GameObject>>> pools;
    return pools;
}

// Must run before effects are requested: without battleUI the pinned EffectCreate returns null,
// and the flying one only calls its callback.
void BattleHelper::Init(BattleUI* ui, Vec3 starpos, Vec3 timepos, Vec3 goldpos, Vec3 combopos, Vec3 redpos) {
    battleUI = ui;
    starPos = starpos;
    timePos = timepos;
    goldPos = goldpos;
    comboPos = combopos;
    redPacketPos = redpos;
}

// Removes an effect from the pool or instantiates a new one; null means the template failed to
// load or instantiate. The caller holds it until ReturnEffect, which must get the same name, since
// that is both the pool key and the template path.
GameObject* BattleHelper::TakeEffect(const std::string& name) {
    auto& stack = pools()[name];
    // Takes the most recently returned effect and discards entries whose object has since been
    // destroyed.
    while (!stack.empty()) {
        eng::ObjRef<GameObject> top = stack.back();
        stack.pop_back();
        if (GameObject* obj = top.Get()) {
            obj->SetActive(true);
            // A pooled effect played once already: start its bursts and clips again.
            for (auto* burst : obj->GetComponentsInChildren<eng::ParticleBurst>()) {
                burst->Play();
            }
            for (auto* anim : obj->GetComponentsInChildren<eng::Animation>()) {
                if (!anim->playAutomatically.empty()) {
                    anim->Play(anim->playAutomatically);
                }
            }
            return obj;
        }
    }
    auto tmpl = eng::LoadTemplate("effect/" + name);
    if (!tmpl) {
        ENG_LOG_WARN("game", "EffectCreate: {}", tmpl.error().message);
        return nullptr;
    }
    auto made = eng::Instantiate(**tmpl);
    if (!made) {
        ENG_LOG_WARN("game", "EffectCreate: {}", made.error().message);
        return nullptr;
    }
    return *made;
}

// Accepts null and objects already being destroyed, so routines can pass effect.Get() unchecked.
// Return an object once per take: the pool doesn't look for duplicates, and two takers would share
// it.
void BattleHelper::ReturnEffect(const std::string& name, GameObject* obj) {
    if (obj == nullptr || obj->IsDestroying()) {
        return;
    }
    obj->GetTransform()->SetParent(nullptr, true);
    obj->SetActive(false);
    // Pooling happens only during a battle. An effect that finishes after Clear is destroyed, so
    // it can't refill the emptied pool.
    if (GlobalData::InBattle) {
        pools()[name].emplace_back(obj);
    } else {
        eng::Object::Destroy(obj);
    }
}

// Shows an effect at pos plus offset for the given time. The returned object stays under
// PinnedEffect's control and goes back to the pool when time runs out, so callers shouldn't keep
// using it after that.
GameObject* BattleHelper::EffectCreate(const std::string& name, eng::ObjRef<GameObject> pos, Vec3 offset,
                                       float time) {
    BattleUI* ui = battleUI.Get();
    if (ui == nullptr) {
        return nullptr;
    }
    GameObject* fx = TakeEffect(name);
    if (fx == nullptr) {
        return nullptr;
    }
    fx->GetTransform()->SetParent(ui->skillRoot.Get(), false);
    fx->SetActive(true);
    if (GameObject* at = pos.Get()) {
        fx->GetTransform()->SetPosition(at->GetTransform()->Position() + offset);
    }
    ui->StartRoutine(PinnedEffect(name, fx, pos, offset, time));
    return fx;
}

void BattleHelper::EffectCreate(const std::string& name, eng::Vec2 srcScreenPos, Vec3 dstpos, Vec3 dir,
                                float time, float delay, std::function<void()> completeAction) {
    BattleUI* ui = battleUI.Get();
    // The routine is hosted by the screen, so an inactive screen can't run the flight; the
    // callback then runs before this call returns.
    if (ui == nullptr || !ui->IsActiveAndEnabled()) {
        // Nobody to fly it: the reward still arrives.
        if (completeAction) {
            completeAction();
        }
        return;
    }
    ui->StartRoutine(FlyingEffect(name, srcScreenPos, dstpos, dir, time, delay, std::move(completeAction)));
}

void BattleHelper::ReportBattleEnd(bool restart) {
    const std::shared_ptr<BattleBase>& battle = GlobalData::battleInfo;
    // The run's class decides, not the player's mode: a mode switched while a level is on screen
    // must not turn a level's report into nothing, nor a run's into a level report.
    if (!battle || dynamic_cast<const EndlessBattle*>(battle.get()) != nullptr) {
        return;
    }
    SDKManager::instance().Report(
        EventName::level_complete,
        ReportParams{{"level_id", PlayerData::Stage()},
                     {"time_used", static_cast<int>(std::lround(battle->clock.oneBattleTime))},
                     {"result", battle->Win() ? 1 : 0},
                     {"restart", restart ? 1 : 0}});
}

void BattleHelper::Restart() {
    BattleUI* ui = battleUI.Get();
    if (ui == nullptr) {
        return;
    }
    // The report reads GlobalData::battleInfo, so it comes before the screen is switched off and
    // on, which may run the screen's own handlers.
    ReportBattleEnd(true);
    GameObject* obj = ui->GetGameObject();
    obj->SetActive(false);
    obj->SetActive(true);
}

// Ends the battle's shared state. Unlike the process reset below, it destroys the pooled objects
// itself, because the world may live on after a battle.
void BattleHelper::Clear() {
    battleUI.Reset();
    for (auto& [name, stack] : pools()) {
        for (const auto& ref : stack) {
            if (GameObject* obj = ref.Get()) {
                eng::Object::Destroy(obj);
            }
        }
    }
    pools().clear();
    GlobalData::battleInfo.reset();
    GlobalData::InBattle = false;
    SDKManager::instance().StopRecord(true);
}

// Applies to the object and its direct children; deeper descendants keep their layer.
void BattleHelper::ChangeLayer(GameObject* obj, int layer) {
    if (obj == nullptr) {
        return;
    }
    obj->SetLayer(layer);
    eng::Transform* t = obj->GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) {
        t->GetChild(i)->GetGameObject()->SetLayer(layer);
    }
}

// Finds the Ground point under a screen position, within 255 units, and pulls it 1.5 units back
// toward the camera. With no camera or no hit it returns a default Vec3, which callers can't tell
// apart from a real result of that value.
Vec3 BattleHelper::ScreenToWorldPos(eng::Vec2 screenPos) {
    eng::Camera* camera = eng::Camera::Main();
    if (camera == nullptr) {
        return {};
    }
    const eng::Ray ray = camera->ScreenPointToRay(screenPos);
    const Vec3 forward = camera->GetTransform()->Forward();
    eng::RaycastHit hit;
    if (eng::Physics::Raycast(ray.origin, forward, 255, eng::Layers::Mask("Ground"), hit)) {
        return hit.point - forward * 1.5f;
    }
    return {};
}

// Checks the root itself, then its direct children in order, and returns the first match.
// Grandchildren aren't searched.
GameObject* BattleHelper::FindChild(GameObject* root, std::string_view name) {
    if (root == nullptr) {
        return nullptr;
    }
    if (root->Name() == name) {
        return root;
    }
    eng::Transform* t = root->GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) {
        if (GameObject* child = t->GetChild(i)->GetGameObject(); child->Name() == name) {
            return child;
        }
    }
    return nullptr;
}

// The pooled effects are objects, and go with the world; the pool only forgets them.
const eng::ProcessReset::Entry kBattleHelperReset("BattleHelper", eng::ResetStage::Screens, [] {
    BattleHelper::battleUI.Reset();
    BattleHelper::pools().clear();
});

}  // namespace game
