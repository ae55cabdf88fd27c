// BattleHelper: what all battle code shares: the battle screen that hosts the battle's routines and
// effects, the canvas positions of its counters, pinned and flying effects with a pool of finished
// effect objects, the level report, restart, and the tear-down when a scene is left. Static; game
// thread only. Effects are the templates "effect/<name>".
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "engine/math/Vec.h"

namespace game {

class BattleUI;

class BattleHelper {
public:
    static inline eng::ObjRef<BattleUI> battleUI;  // Absent outside a battle.
    // Canvas positions (canvas units, origin bottom-left) of the counters flying rewards aim at.
    static inline eng::Vec3 starPos, timePos, goldPos, comboPos, redPacketPos;
    // Finished effect objects by effect name, ready for reuse (inactive, no parent).
    static std::map<std::string, std::vector<eng::ObjRef<eng::GameObject>>>& pools();

    static void Init(BattleUI* ui, eng::Vec3 starpos, eng::Vec3 timepos, eng::Vec3 goldpos,
                     eng::Vec3 combopos, eng::Vec3 redPacketPos);

    // A scene effect that follows `pos` + offset for `time` seconds, then goes back to the pool.
    // Null when there is no battle screen or no such template. Valid for this call.
    static eng::GameObject* EffectCreate(const std::string& name, eng::ObjRef<eng::GameObject> pos,
                                         eng::Vec3 offset, float time);
    // A screen effect that homes from a screen point to a canvas position (dstpos) and, on arrival
    // (at most 3 s of flight), runs completeAction and pulses the counter it reached.
    static void EffectCreate(const std::string& name, eng::Vec2 srcScreenPos, eng::Vec3 dstpos, eng::Vec3 dir,
                             float time, float delay, std::function<void()> completeAction);

    // Reports level_complete for the current level; nothing without one or for an endless run.
    static void ReportBattleEnd(bool restart);
    static void Restart();  // Reports, then hides and shows the battle screen (a new battle).
    static void Clear();    // Scene change: no screen, no pooled effects, no battle.

    static void ChangeLayer(eng::GameObject* obj, int layer);  // The object and its direct children.
    // The point just in front of the table under a screen point; zero when the table is missed.
    static eng::Vec3 ScreenToWorldPos(eng::Vec2 screenPos);
    // root itself or a direct child of it with that name; null when none.
    static eng::GameObject* FindChild(eng::GameObject* root, std::string_view name);

    // Takes a pooled object for `name` or instantiates "effect/" + name. Null when it cannot load.
    static eng::GameObject* TakeEffect(const std::string& name);
    // Detaches and deactivates it; pooled while a battle is live, destroyed otherwise.
    static void ReturnEffect(const std::string& name, eng::GameObject* obj);
};

}  // namespace game
