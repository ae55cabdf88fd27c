// ToyRoomAdapter: the room built from the miracle levels, the camera's flights and the light.
#include "game/features/ToyRoomAdapter.h"

#include <algorithm>

#include "engine/app/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/core/Tween.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/ui/Text.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

ToyRoomAdapter* gInstance = nullptr;

}  // namespace

eng::Result<void> ToyRoomPartsAdapter::Load(const nlohmann::json& fields) {
    // An id that is missing or not an integer leaves the default 0, and other fields are ignored.
    if (auto it = fields.find("id"); it != fields.end() && it->is_number_integer()) {
        id = it->get<int>();
    }
    return {};
}

// May run twice, from the room's Awake and from the corner's own. Each run repeats the same
// lookups, and a child that is not found leaves its reference empty.
void ToyRoomPartsAdapter::Bind() {
    eng::Transform* root = GetTransform();
    const auto find = [root](const char* name) {
        return eng::ObjRef<eng::Transform>(mFindChildRecursive(root, name));
    };
    focusPoint = find("focusPoint");
    toyRoot = find("toyRoot");
    cameraParent = find("cameraParent");
    unlock = find("unlock");
    if (eng::Transform* t = mFindChildRecursive(root, "unlockText")) {
        unlockText = eng::ObjRef<eng::Text>(t->GetGameObject()->GetComponent<eng::Text>());
    }
}

ToyRoomAdapter* ToyRoomAdapter::instance() {
    return gInstance;
}

std::map<int, std::vector<Configs::miracleItem>> ToyRoomAdapter::BuildDic() {
    std::map<int, std::vector<Configs::miracleItem>> dic;
    for (const auto& [id, row] : Configs::miracle()) {
        // Integer division drops the level: rows 102001 and 102002 both go under 102.
        dic[id / 1000].push_back(row);
    }
    return dic;
}

void ToyRoomAdapter::Awake() {
    gInstance = this;
    dic = BuildDic();
    eng::Transform* root = GetTransform();
    for (ToyRoomPartsAdapter* part : GetGameObject()->GetComponentsInChildren<ToyRoomPartsAdapter>(true)) {
        part->Bind();
        roomParts.emplace_back(part);
    }
    cameraRoot = eng::ObjRef<eng::Transform>(mFindChildRecursive(root, "cameraRoot"));
    if (eng::Light* l = GetGameObject()->GetComponentInChildren<eng::Light>(true)) {
        light = eng::ObjRef<eng::Light>(l);
    }
    // The corners as the stored levels make them, before the first frame is drawn.
    size_t i = 0;
    // Corners are paired with types by position: the map runs in ascending type order, so the
    // first corner found takes the lowest type. GetUpgradeGo goes by the corner's id instead, so
    // the corners' order must agree with their ids for both to reach the same one.
    for (const auto& [type, rows] : dic) {
        if (i >= roomParts.size()) {
            break;
        }
        // The index advances even when the corner turns out to have no toyRoot, which keeps the
        // later corners matched to their types.
        ToyRoomPartsAdapter* part = roomParts[i++].Get();
        eng::Transform* toys = part == nullptr ? nullptr : part->toyRoot.Get();
        if (toys == nullptr) {
            continue;
        }
        // A type without a stored level counts as 0 and shows child 0 alone; level 2 shows
        // children 0, 1 and 2.
        const int level = PlayerData::GetMiracleLevel(type).value_or(0);
        for (int c = 0; c < toys->ChildCount(); ++c) {
            toys->GetChild(c)->GetGameObject()->SetActive(c <= level);
        }
    }
}

void ToyRoomAdapter::OnEnable() {
    UIManager* ui = UIManager::instance();
    // Closing comes first, or it would take the newly opened list away again.
    ui->CloseAll();
    ui->Show(eUIType::MiracleUI);
}

void ToyRoomAdapter::Start() {
    // After the scene's own fields are loaded (the light's intensity is one of them).
    if (eng::Light* l = light.Get()) {
        // The hour is sampled once: a room opened at 20:59 gets 0.9, and this class does not
        // change it when 21:00 comes.
        l->intensity = IsNight(eng::WallClock::NowLocal().hour) ? kNightIntensity : kDayIntensity;
    }
}

void ToyRoomAdapter::OnDestroy() {
    // Cleared only while it still points here, so a room destroyed after its successor's Awake
    // does not wipe the new pointer.
    if (gInstance == this) {
        gInstance = nullptr;
    }
}

// Hangs the camera under the mount and then brings its local position and rotation to zero over
// kCameraFlySec, so it comes to rest exactly on the mount. Without a main camera or a mount
// nothing changes.
void ToyRoomAdapter::SetCameraRoot(eng::Transform* target) {
    eng::Camera* cam = eng::Camera::Main();
    if (cam == nullptr || target == nullptr) {
        return;
    }
    eng::Transform* t = cam->GetTransform();
    t->SetParent(target, true);
    // A flight still under way is stopped first, or its tweens would pull against the new ones.
    // Both tweens below carry the same GameObject as target, which is how the next call finds
    // them.
    eng::Tweens::Kill(t->GetGameObject());
    eng::Tweens::LocalRotate(t, {0, 0, 0}, kCameraFlySec).SetTarget(t->GetGameObject());
    eng::Tweens::LocalMove(t, {0, 0, 0}, kCameraFlySec).SetTarget(t->GetGameObject());
}

void ToyRoomAdapter::ResetCamera() {
    SetCameraRoot(cameraRoot.Get());
}

void ToyRoomAdapter::ShowUnlockGo(bool active) {
    for (const auto& ref : roomParts) {
        // Corners that have no unlock child are skipped.
        if (ToyRoomPartsAdapter* part = ref.Get(); part != nullptr && part->unlock) {
            part->unlock->GetGameObject()->SetActive(active);
        }
    }
}

// Null when no corner has that id or its toyRoot is missing. The level goes to GetChild unchecked,
// so it must be an existing child index.
eng::Transform* ToyRoomAdapter::GetUpgradeGo(int id, int level) const {
    for (const auto& ref : roomParts) {
        ToyRoomPartsAdapter* part = ref.Get();
        if (part != nullptr && part->id == id && part->toyRoot) {
            return part->toyRoot->GetChild(level);
        }
    }
    return nullptr;
}

void ToyRoomAdapter::UpgradeToy(int id, int level) {
    // A decoration that was not found arrives as null and is ignored there.
    SetObjectActive(GetUpgradeGo(id, level), true);
}

void ToyRoomAdapter::SetObjectActive(eng::Transform* go, bool animation) {
    if (go == nullptr) {
        return;
    }
    go->GetGameObject()->SetActive(true);
    if (animation) {
        // The punch is a tenth of the object's own scale, so a decoration at scale 2 swells by 0.2
        // and one at 0.5 by 0.05. It follows the activation so that the effect plays on a visible
        // object.
        eng::Tweens::PunchScale(go, go->LocalScale() * 0.1f, kPunchSec, 3, 1).SetTarget(go->GetGameObject());
    }
}

}  // namespace game
