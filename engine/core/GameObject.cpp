// GameObject creation, activation and lookup; the World carries out the lifecycle.
#include "engine/core/GameObject.h"

#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {

// Builds objects with their component lists and works out when their active state must change,
// leaving the World to own them and carry out the change. The constructor puts the Transform first
// in the list, so transform_ is set before another component is attached. SetActive changes only
// the object's own flag; RefreshActiveInHierarchy combines it with the parent's state and calls
// the World when the result differs. Find relies on that combined state to pass over inactive
// objects.
GameObject::GameObject(std::string name) : name_(std::move(name)) {
    auto transform = std::make_unique<Transform>();
    transform->gameObject_ = this;
    transform->transform_ = transform.get();
    transform_ = transform.get();
    components_.push_back(std::move(transform));
}

// The constructor added the Transform first, so it dies last and is still there for the other
// components' destructors.
GameObject::~GameObject() {
    // Components may look at their siblings while they die; go from the last added to the first.
    while (!components_.empty()) {
        components_.pop_back();
    }
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    std::unique_ptr<GameObject> obj(new GameObject(std::move(name)));
    GameObject* raw = obj.get();
    World::Get().Adopt(std::move(obj), parent);
    return raw;
}

Component* GameObject::AttachComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    raw->gameObject_ = this;
    raw->transform_ = transform_;
    components_.push_back(std::move(component));
    // Comes last because Awake and OnEnable can run inside it, and they need the back pointers and
    // the list entry in place.
    World::Get().OnComponentAttached(raw);
    return raw;
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) {
        return;
    }
    activeSelf_ = active;
    RefreshActiveInHierarchy();
}

void GameObject::RefreshActiveInHierarchy() {
    if (World::Get().InBatch() && !activeInHierarchy_) {
        return;  // EndBatch activates the whole tree once it is built.
    }
    Transform* parent = transform_->Parent();
    // The parent's flag already accounts for its own ancestors, so one level is enough: an object
    // with activeSelf_ true under an inactive parent gets false here.
    bool should = activeSelf_ && (parent == nullptr || parent->GetGameObject()->activeInHierarchy_);
    if (should && !activeInHierarchy_) {
        World::Get().Activate(this);
    } else if (!should && activeInHierarchy_) {
        World::Get().Deactivate(this);
    }
}

void GameObject::SetLayer(int layer) {
    ENG_ASSERT(layer >= 0 && layer < 32, "SetLayer('{}', {}): layer must be 0..31", name_, layer);
    if (layer_ == layer) {
        return;
    }
    layer_ = layer;
    // Goes by index because an OnLayerChanged override may add a component, and a reallocated
    // vector would invalidate a range loop's iterators.
    for (size_t i = 0; i < components_.size(); ++i) {
        components_[i]->OnLayerChanged();
    }
}

void GameObject::MarkDestroying() {
    Object::MarkDestroying();
    for (auto& c : components_) {
        c->MarkDestroying();
    }
    for (int i = 0; i < transform_->ChildCount(); ++i) {
        GameObject* child = transform_->GetChild(i)->GetGameObject();
        if (!child->IsDestroying()) {
            child->MarkDestroying();
        }
    }
}

namespace {

// Depth first, a parent before its children. An inactive or dying object ends the search of its
// whole subtree.
GameObject* FindByName(Transform* t, std::string_view name) {
    GameObject* obj = t->GetGameObject();
    if (!obj->ActiveInHierarchy() || obj->IsDestroying()) {
        return nullptr;
    }
    if (obj->Name() == name) {
        return obj;
    }
    for (int i = 0; i < t->ChildCount(); ++i) {
        if (GameObject* found = FindByName(t->GetChild(i), name)) {
            return found;
        }
    }
    return nullptr;
}

}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
    World& world = World::Get();
    size_t slash = nameOrPath.find('/');
    for (Scene* scene : {world.ActiveScene(), world.PersistentScene()}) {
        for (GameObject* root : scene->GetRootGameObjects()) {
            if (slash == std::string_view::npos) {
                if (GameObject* found = FindByName(root->GetTransform(), nameOrPath)) {
                    return found;
                }
                continue;
            }
            if (root->Name() != nameOrPath.substr(0, slash) || !root->ActiveInHierarchy()) {
                continue;
            }
            // For "Root/child/grandchild" slash is 4, so the root must be named "Root" and its
            // Transform looks up "child/grandchild". If that fails the loop goes on, and another
            // root of the same name can still match.
            Transform* t = root->GetTransform()->Find(nameOrPath.substr(slash + 1));
            if (t != nullptr && t->GetGameObject()->ActiveInHierarchy()) {
                return t->GetGameObject();
            }
        }
    }
    return nullptr;
}

void GameObject::DontDestroyOnLoad(GameObject* obj) {
    if (obj == nullptr) {
        return;
    }
    World& world = World::Get();
    // Moves the whole tree from its root, even when obj is a child deep inside it.
    world.MoveToScene(obj->GetTransform()->Root()->GetGameObject(), world.PersistentScene());
}

}  // namespace eng
