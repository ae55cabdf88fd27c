// World: object ownership and the lifecycle phases.
//
// Every GameObject lives in objects_; the hierarchy is kept by the Transforms. Destruction is
// deferred to EndOfFrame so that a pointer taken during the frame stays valid for the frame.
#include "engine/core/World.h"

#include <algorithm>

#include "engine/app/Time.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/core/Routine.h"
#include "engine/core/Tween.h"

namespace eng {

std::vector<GameObject*> Scene::GetRootGameObjects() const {
    std::vector<GameObject*> out;
    out.reserve(roots_.size());
    for (Transform* t : roots_) {
        out.push_back(t->GetGameObject());
    }
    return out;
}

World& World::Get() {
    static World world;
    return world;
}

// The objects first (their OnDestroy may stop or start routines and tweens), then those.
const ProcessReset::Entry kWorldReset("World", ResetStage::Objects, [] {
    World::Get().Reset();
    Routines::Reset();
    Tweens::Reset();
});

World::World() {
    // Never started, so every phase skips it without a separate null test. Never deleted.
    static Component* const hole = new Component;
    hole_ = hole;
    active_ = std::make_unique<Scene>();
    active_->name_ = "Untitled";
    persistent_ = std::make_unique<Scene>();
    persistent_->name_ = "DontDestroyOnLoad";
    persistent_->persistent_ = true;
}

void World::Adopt(std::unique_ptr<GameObject> obj, Transform* parent) {
    GameObject* raw = obj.get();
    raw->worldSlot_ = objects_.size();
    objects_.push_back(std::move(obj));
    ++liveObjects_;
    if (parent != nullptr) {
        raw->scene_ = parent->GetGameObject()->GetScene();
        raw->transform_->parent_ = parent;
        parent->children_.push_back(raw->transform_);
        parent->RefreshChildFlag();
    } else {
        raw->scene_ = active_.get();
        active_->roots_.push_back(raw->transform_);
    }
    if (InBatch()) {
        batchObjects_.emplace_back(raw);
    } else {
        raw->RefreshActiveInHierarchy();
    }
}

void World::OnComponentAttached(Component* c) {
    if (dynamic_cast<Transform*>(c) == nullptr) {
        std::array<int, 3>& slots = PhaseSlots(c);
        for (int phase = 0; phase < 3; ++phase) {
            slots[static_cast<size_t>(phase)] = static_cast<int>(phaseLists_[phase].size());
            phaseLists_[phase].push_back(c);
        }
    } else {
        PhaseSlots(c) = {-1, -1, -1};
    }
    if (InBatch() || !c->gameObject_->activeInHierarchy_) {
        return;
    }
    c->awoken_ = true;
    c->Awake();
    if (c->enabled_ && !c->enabledState_ && c->gameObject_->activeInHierarchy_ && !c->IsDestroying()) {
        EnableComponent(c);
    }
}

void World::EnableComponent(Component* c) {
    c->enabledState_ = true;
    if (!c->started_ && !c->wantsStart_) {
        c->wantsStart_ = true;
        pendingStarts_.emplace_back(c);
    }
    c->OnEnable();
}

void World::DisableComponent(Component* c) {
    c->enabledState_ = false;
    c->StopAllRoutines();
    c->OnDisable();
}

void World::Activate(GameObject* obj) {
    // Two passes, as Unity does it: the whole subtree is active before the first Awake runs, so a
    // window's Awake can find its buttons by path and collect its children's components.
    std::vector<ObjRef<GameObject>> woken;
    MarkActive(obj, woken);
    for (ObjRef<GameObject>& ref : woken) {
        GameObject* o = ref.Get();
        if (o == nullptr || !o->activeInHierarchy_) {
            continue;  // An earlier callback deactivated it again; Deactivate has done the rest.
        }
        WakeComponents(o);
    }
}

void World::MarkActive(GameObject* obj, std::vector<ObjRef<GameObject>>& woken) {
    Transform* parent = obj->transform_->Parent();
    bool should = obj->activeSelf_ && (parent == nullptr || parent->GetGameObject()->activeInHierarchy_);
    if (!should || obj->IsDestroying()) {
        return;
    }
    obj->activeInHierarchy_ = true;
    woken.emplace_back(obj);
    for (Transform* child : obj->transform_->children_) {
        MarkActive(child->GetGameObject(), woken);
    }
}

void World::WakeComponents(GameObject* obj) {
    // Awake or OnEnable may add components or children; the index loop sees the added components,
    // which arrive already awake because the object is active by now.
    for (size_t i = 0; i < obj->components_.size(); ++i) {
        Component* c = obj->components_[i].get();
        if (!obj->activeInHierarchy_) {
            return;
        }
        if (!c->awoken_) {
            c->awoken_ = true;
            c->Awake();
        }
        if (c->enabled_ && !c->enabledState_ && obj->activeInHierarchy_ && !c->IsDestroying()) {
            EnableComponent(c);
        }
    }
}

void World::Deactivate(GameObject* obj) {
    if (!obj->activeInHierarchy_) {
        return;
    }
    obj->activeInHierarchy_ = false;
    for (size_t i = 0; i < obj->components_.size(); ++i) {
        Component* c = obj->components_[i].get();
        if (c->enabledState_) {
            DisableComponent(c);
        }
    }
    for (size_t i = 0; i < obj->transform_->children_.size(); ++i) {
        Deactivate(obj->transform_->children_[i]->GetGameObject());
    }
}

void World::EndBatch(GameObject* root) {
    ENG_ASSERT(batchDepth_ > 0, "World::EndBatch without BeginBatch");
    if (--batchDepth_ > 0) {
        return;
    }
    // Every object made during the batch wakes now, root first: a nested batch (an Instantiate
    // inside a component's Load) may have made roots of its own that no one else would wake.
    std::vector<ObjRef<GameObject>> made;
    made.swap(batchObjects_);
    if (root != nullptr) {
        Activate(root);
    }
    for (ObjRef<GameObject>& ref : made) {
        if (GameObject* obj = ref.Get(); obj != nullptr && !obj->activeInHierarchy_) {
            Activate(obj);
        }
    }
}

void World::MoveToScene(GameObject* root, Scene* scene) {
    if (root->scene_ == scene) {
        return;
    }
    if (root->transform_->parent_ == nullptr) {
        std::erase(root->scene_->roots_, root->transform_);
        scene->roots_.push_back(root->transform_);
    }
    struct Walk {
        static void Set(GameObject* obj, Scene* scene) {
            obj->scene_ = scene;
            for (Transform* child : obj->transform_->children_) {
                Set(child->GetGameObject(), scene);
            }
        }
    };
    Walk::Set(root, scene);
}

void World::QueueDestroy(Object* obj, float delaySec) {
    if (obj->IsDestroying()) {
        return;
    }
    if (delaySec > 0) {
        delayed_.push_back({obj->Id(), Time::Elapsed() + delaySec});
        return;
    }
    obj->MarkDestroying();
    destroyQueue_.push_back(obj->Id());
}

template <int phase>
void World::RunPhase() {
    // Compacting the lists under a running phase would shift entries past its index: a scene
    // replaced from an Update defers the compaction to the next end of frame.
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }  // An Update that throws must not block compaction for good.
    } guard(phaseDepth_);
    std::vector<Component*>& list = phaseLists_[phase];
    // Components added during the phase are appended and wait for the next frame.
    size_t n = list.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = list[i];
        if (!(c->started_ & c->enabledState_)) {
            continue;  // Not started yet, disabled, or the hole of a dropped entry.
        }
        if constexpr (phase == kFixedPhase) {
            c->FixedUpdate();
        } else if constexpr (phase == kUpdatePhase) {
            c->Update();
        } else {
            c->LateUpdate();
        }
    }
}

std::array<int, 3>& World::PhaseSlots(const Component* c) {
    size_t index = static_cast<const Object*>(c)->index_;
    if (index >= phaseSlots_.size()) {
        phaseSlots_.resize(index + 1, {-1, -1, -1});
    }
    return phaseSlots_[index];
}

void World::DropFromPhase(Component* c, int phase) {
    int& slot = PhaseSlots(c)[static_cast<size_t>(phase)];
    if (slot >= 0) {
        phaseLists_[phase][static_cast<size_t>(slot)] = hole_;
        slot = -1;
        listHoles_ = true;
    }
}

void World::RunUpdate() {
    // Start runs before a component's first Update. Components enabled during this phase wait
    // for the next frame's, as they would have missed this frame's Update anyway.
    std::vector<ObjRef<Component>> starts;
    starts.swap(pendingStarts_);
    for (ObjRef<Component>& ref : starts) {
        Component* c = ref.Get();
        if (c == nullptr) {
            continue;
        }
        c->wantsStart_ = false;
        if (c->started_ || !c->enabledState_) {
            continue;  // Re-enabling queues it again.
        }
        c->started_ = true;
        c->Start();
    }
    RunPhase<kUpdatePhase>();
}

void World::RunFixedUpdate() {
    RunPhase<kFixedPhase>();
}
void World::RunLateUpdate() {
    RunPhase<kLatePhase>();
}

void World::Unlist(Component* c) {
    for (int phase = 0; phase < 3; ++phase) {
        DropFromPhase(c, phase);
    }
}

void World::DestroyComponentNow(Component* c) {
    GameObject* obj = c->gameObject_;
    if (dynamic_cast<Transform*>(c) != nullptr) {
        ENG_LOG_WARN("core", "Destroy(Transform of '{}'): a Transform goes only with its GameObject",
                     obj->Name());
        return;
    }
    if (c->enabledState_) {
        DisableComponent(c);
    }
    if (c->awoken_) {
        c->OnDestroy();
    }
    Unlist(c);
    auto it = std::find_if(obj->components_.begin(), obj->components_.end(),
                           [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    if (it != obj->components_.end()) {
        obj->components_.erase(it);
    }
}

void World::DestroyNow(GameObject* obj) {
    Deactivate(obj);
    struct Walk {
        static void CallOnDestroy(GameObject* o) {
            for (size_t i = 0; i < o->components_.size(); ++i) {
                Component* c = o->components_[i].get();
                if (c->awoken_) {
                    c->awoken_ = false;  // Never twice, even if a callback destroys it again.
                    c->OnDestroy();
                }
            }
            for (size_t i = 0; i < o->transform_->children_.size(); ++i) {
                CallOnDestroy(o->transform_->children_[i]->GetGameObject());
            }
        }
    };
    Walk::CallOnDestroy(obj);
    obj->transform_->DetachFromParent();
    DeleteTree(obj);
}

void World::DeleteTree(GameObject* obj) {
    // Children first, so no Transform ever points at a deleted parent.
    std::vector<Transform*> children = obj->transform_->children_;
    for (Transform* child : children) {
        child->parent_ = nullptr;
        DeleteTree(child->GetGameObject());
    }
    obj->transform_->children_.clear();
    obj->transform_->RefreshChildFlag();
    for (auto& c : obj->components_) {
        Unlist(c.get());
    }
    size_t slot = obj->worldSlot_;
    objects_[slot].reset();
    --liveObjects_;
}

void World::EndOfFrame() {
    if (!delayed_.empty()) {
        double now = Time::Elapsed();
        std::vector<Delayed> due;
        std::erase_if(delayed_, [&](const Delayed& d) {
            if (d.dueSec <= now) {
                due.push_back(d);
                return true;
            }
            return false;
        });
        for (const Delayed& d : due) {
            if (Object* obj = Object::Resolve(d.id)) {
                QueueDestroy(obj, 0);
            }
        }
    }
    // OnDestroy may destroy more objects; keep going until the queue stays empty.
    while (!destroyQueue_.empty()) {
        std::vector<ObjectId> queue;
        queue.swap(destroyQueue_);
        for (ObjectId id : queue) {
            Object* obj = Object::Resolve(id);
            if (obj == nullptr) {
                continue;  // Went with its parent.
            }
            if (auto* go = dynamic_cast<GameObject*>(obj)) {
                DestroyNow(go);
            } else if (auto* c = dynamic_cast<Component*>(obj)) {
                DestroyComponentNow(c);
            }
        }
    }
    if (liveObjects_ != objects_.size()) {
        size_t out = 0;
        for (size_t i = 0; i < objects_.size(); ++i) {
            if (objects_[i]) {
                objects_[i]->worldSlot_ = out;
                objects_[out++] = std::move(objects_[i]);
            }
        }
        objects_.resize(out);
    }
    if (listHoles_ && phaseDepth_ == 0) {
        for (int phase = 0; phase < 3; ++phase) {
            std::vector<Component*>& list = phaseLists_[phase];
            size_t out = 0;
            for (Component* c : list) {
                if (c != hole_) {
                    PhaseSlots(c)[static_cast<size_t>(phase)] = static_cast<int>(out);
                    list[out++] = c;
                }
            }
            list.resize(out);
        }
        listHoles_ = false;
    }
}

Scene* World::ReplaceActiveScene(std::string name) {
    for (GameObject* root : active_->GetRootGameObjects()) {
        if (Object::Resolve(root->Id()) != nullptr) {
            root->MarkDestroying();
            DestroyNow(root);
        }
    }
    EndOfFrame();  // Compacts the lists and runs anything OnDestroy queued.
    active_->roots_.clear();
    active_->name_ = std::move(name);
    return active_.get();
}

void World::Reset() {
    for (Scene* scene : {active_.get(), persistent_.get()}) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            if (Object::Resolve(root->Id()) != nullptr) {
                root->MarkDestroying();
                DestroyNow(root);
            }
        }
    }
    delayed_.clear();
    batchDepth_ = 0;
    batchObjects_.clear();
    EndOfFrame();
    pendingStarts_.clear();
    active_->roots_.clear();
    persistent_->roots_.clear();
    active_->name_ = "Untitled";
}

}  // namespace eng
