// World: owns every GameObject of the process and runs their lifecycle phases for the frame loop.
// Scenes group root objects; one active scene plus the persistent scene of DontDestroyOnLoad.
// Lifecycle batches let Instantiate build a whole tree before any Awake runs. Game thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"

namespace eng {

class Scene {
public:
    const std::string& Name() const { return name_; }
    bool IsPersistent() const { return persistent_; }
    std::vector<GameObject*> GetRootGameObjects() const;  // In hierarchy order; valid for this call.

private:
    friend class World;
    friend class Transform;
    std::string name_;
    bool persistent_ = false;
    std::vector<Transform*> roots_;
};

class World {
public:
    static World& Get();

    Scene* ActiveScene() { return active_.get(); }
    Scene* PersistentScene() { return persistent_.get(); }
    // Destroys every object of the active scene now (OnDisable, OnDestroy) and starts an empty one.
    Scene* ReplaceActiveScene(std::string name);

    // While a batch is open, new components wait; EndBatch runs Awake/OnEnable over root's tree.
    void BeginBatch() { ++batchDepth_; }
    void EndBatch(GameObject* root);

    // Frame phases, called by FrameLoop in this order.
    void RunFixedUpdate();
    void RunUpdate();  // Pending Starts first, then Update.
    void RunLateUpdate();
    void EndOfFrame();  // Delayed destroys that are due, then every destroyed object goes.

    // Destroys everything, the persistent scene too; tests call this between cases.
    void Reset();
    size_t ObjectCount() const { return liveObjects_; }

    // Used by Object/GameObject/Component internals.
    void Adopt(std::unique_ptr<GameObject> obj, Transform* parent);
    void QueueDestroy(Object* obj, float delaySec);
    void OnComponentAttached(Component* c);
    void Activate(GameObject* obj);    // Subtree became active in hierarchy.
    void Deactivate(GameObject* obj);  // Subtree became inactive.
    void EnableComponent(Component* c);
    void DisableComponent(Component* c);
    void MoveToScene(GameObject* root, Scene* scene);
    bool InBatch() const { return batchDepth_ > 0; }
    static constexpr int kFixedPhase = 0, kUpdatePhase = 1, kLatePhase = 2;
    void DropFromPhase(Component* c, int phase);  // The component does nothing in that phase.

private:
    World();
    void DestroyNow(GameObject* obj);
    void MarkActive(GameObject* obj, std::vector<ObjRef<GameObject>>& woken);
    void WakeComponents(GameObject* obj);
    void DestroyComponentNow(Component* c);
    void Unlist(Component* c);
    template <int phase>
    void RunPhase();
    void DeleteTree(GameObject* obj);
    // A component's index in the fixed/update/late lists, -1: not listed. Kept here by object
    // slot rather than in the component, so the component stays small for the per-frame walk.
    std::array<int, 3>& PhaseSlots(const Component* c);

    struct Delayed {
        ObjectId id;
        double dueSec;
    };
    std::unique_ptr<Scene> active_;
    std::unique_ptr<Scene> persistent_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    size_t liveObjects_ = 0;
    std::vector<Component*> phaseLists_[3];
    std::vector<std::array<int, 3>> phaseSlots_;  // By ObjectId index.
    Component* hole_ = nullptr;                   // Stands in the lists for dropped entries.
    std::vector<ObjRef<Component>> pendingStarts_;
    std::vector<ObjectId> destroyQueue_;
    std::vector<Delayed> delayed_;
    int batchDepth_ = 0;
    int phaseDepth_ = 0;
    std::vector<ObjRef<GameObject>> batchObjects_;
    bool listHoles_ = false;
};

}  // namespace eng
