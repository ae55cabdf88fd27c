// LampTipsManager and LampData: the lamp's queue of notices.
#include "game/features/LampTipsManager.h"

#include <utility>

#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Random.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/EventCenter.h"

namespace game {
namespace {

// Resolves to null once the manager is destroyed, so the next instance() call makes a new one.
eng::ObjRef<LampTipsManager> gInstance;

}  // namespace

LampData LampData::Make(std::string name, float money) {
    LampData d;
    d.name = name.empty() ? PlayerData::GetRandomName() : std::move(name);
    // Repeated pool entries act as weights: 0.3 fills six of the 28 places, 58 just one. An amount
    // of 0 is not negative and is kept.
    d.money = money < 0 ? moneys[static_cast<size_t>(eng::Random::Range(0, static_cast<int>(moneys.size())))]
                        : money;
    return d;
}

LampTipsManager* LampTipsManager::instance() {
    if (LampTipsManager* m = gInstance.Get()) {
        return m;
    }
    eng::GameObject* obj = eng::GameObject::Create("LampTipsManager");
    LampTipsManager* m = obj->AddComponent<LampTipsManager>();
    // Seeds one notice, so the first PopLampData has something to take.
    m->lampDatas.push_back(LampData::Make());
    return m;
}

void LampTipsManager::Awake() {
    gInstance = eng::ObjRef<LampTipsManager>(this);
    const eng::ObjRef<LampTipsManager> self(this);
    // The returned id is kept because OnDestroy needs it to remove this listener.
    listener_ = EventCenter::LampMessage.AddListener([self](const std::string& name, float money) {
        if (LampTipsManager* m = self.Get()) {
            m->LampMessage(name, money);
        }
    });
}

void LampTipsManager::OnDestroy() {
    EventCenter::LampMessage.RemoveListener(listener_);
    // Clears the global only if it still points here, so a newer manager stays registered.
    if (gInstance.Get() == this) {
        gInstance.Reset();
    }
}

void LampTipsManager::LampMessage(const std::string& name, float money) {
    lampDatas.push_back(LampData::Make(name, money));
}

// Swaps the last notice for a made-up one, so the count stays the same. With [A], an announced W
// gives [A, W]; this returns W and leaves [A, M], and the next call returns M.
LampData LampTipsManager::PopLampData() {
    LampData taken = mPopLast(lampDatas);
    lampDatas.push_back(LampData::Make());
    return taken;
}

}  // namespace game
