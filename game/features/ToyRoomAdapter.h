// ToyRoomAdapter: the toy room scene's controller. The room has one corner (ToyRoomPartsAdapter)
// per miracle type, in the order of the types in `dic`; a corner's toyRoot holds its decorations,
// child 0 the podium and child k the decoration of level k, so a corner shows the children 0..L for
// its effective level L. It moves the main camera between its home mount (cameraRoot) and the
// corners' close-up mounts, lights the room by the hour and opens the miracle list. Scene
// "toyroom"; one instance while the scene lives. Game thread only.
#pragma once

#include <map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "game/gamedata/Configs.h"

namespace eng {
class GameObject;
class Light;
class Text;
class Transform;
}  // namespace eng

namespace game {

class ToyRoomPartsAdapter final : public eng::Component {
public:
    int id = 0;  // The miracle type.
    eng::ObjRef<eng::Transform> focusPoint;
    eng::ObjRef<eng::Transform> toyRoot;
    eng::ObjRef<eng::Transform> cameraParent;
    eng::ObjRef<eng::Transform> unlock;
    eng::ObjRef<eng::Text> unlockText;  // Optional: the room draws no text of its own.

    // Finds the named children; the room calls it too, since it opens the list before the
    // corners' own Awake has run.
    void Bind();

    // Fields: id.
    [[nodiscard]] eng::Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Awake() override { Bind(); }
};

class ToyRoomAdapter final : public eng::Component {
public:
    static constexpr float kNightIntensity = 0.5f;
    static constexpr float kDayIntensity = 0.9f;
    static constexpr float kCameraFlySec = 1.0f;
    static constexpr float kPunchSec = 0.5f;

    static ToyRoomAdapter* instance();  // Null outside the room.

    std::vector<eng::ObjRef<ToyRoomPartsAdapter>> roomParts;
    eng::ObjRef<eng::Transform> cameraRoot;
    eng::ObjRef<eng::Light> light;
    // Miracle type -> its rows in table order.
    std::map<int, std::vector<Configs::miracleItem>> dic;

    // Night: before 06:00 or from 21:00 on.
    static bool IsNight(int hour) { return hour < 6 || hour >= 21; }

    void SetCameraRoot(eng::Transform* target);
    void ResetCamera();
    void ShowUnlockGo(bool active);
    // The decoration that level `level` adds to the corner of miracle `id`: child `level` of its
    // toyRoot, so that after an upgrade to L the room looks as it does when it loads at L.
    eng::Transform* GetUpgradeGo(int id, int level) const;
    void UpgradeToy(int id, int level);
    static void SetObjectActive(eng::Transform* go, bool animation);

    static std::map<int, std::vector<Configs::miracleItem>> BuildDic();

protected:
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDestroy() override;
};

}  // namespace game
