// GameObject: a named node of the scene with an active flag, a layer, a Transform and components.
// The World owns every GameObject; create with GameObject::Create, destroy with Object::Destroy.
// Pointers returned here last for the current call; keep ObjRef<GameObject> across frames.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"

namespace eng {

class Scene;

class GameObject final : public Object {
public:
    // Creates an active object in the active scene, under parent when given (local pose identity).
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    Transform* GetTransform() const { return transform_; }
    Scene* GetScene() const { return scene_; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Runs Awake/OnEnable or OnDisable over the subtree as its active-in-hierarchy state changes.
    void SetActive(bool active);

    int Layer() const { return layer_; }
    void SetLayer(int layer);  // 0..31; its components hear OnLayerChanged at once.

    // Adds a component. On an active object Awake and OnEnable run before this returns.
    template <typename T, typename... Args>
    T* AddComponent(Args&&... args) {
        return static_cast<T*>(AttachComponent(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    Component* AttachComponent(std::unique_ptr<Component> component);

    template <typename T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->IsDestroying()) {
                return t;
            }
        }
        return nullptr;
    }
    template <typename T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t != nullptr && !c->IsDestroying()) {
                out.push_back(t);
            }
        }
        return out;
    }
    // Depth first, this object first. Inactive objects are skipped unless includeInactive.
    template <typename T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    template <typename T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        std::vector<T*> all = GetComponentsInChildren<T>(includeInactive);
        return all.empty() ? nullptr : all.front();
    }
    template <typename T>
    T* GetComponentInParent() const {
        for (const Transform* t = transform_; t != nullptr; t = t->Parent()) {
            if (T* found = t->GetGameObject()->GetComponent<T>()) {
                return found;
            }
        }
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Active object by name, or by path "Root/child/grandchild", in the loaded scenes. Null if none.
    static GameObject* Find(std::string_view nameOrPath);
    // Keeps a root object (and its children) alive across scene loads.
    static void DontDestroyOnLoad(GameObject* obj);

    ~GameObject() override;

protected:
    void MarkDestroying() override;

private:
    friend class World;
    friend class Transform;
    friend class Component;
    explicit GameObject(std::string name);

    template <typename T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) {
            return;
        }
        for (T* t : GetComponents<T>()) {
            out.push_back(t);
        }
        for (int i = 0; i < transform_->ChildCount(); ++i) {
            transform_->GetChild(i)->GetGameObject()->CollectInChildren<T>(out, includeInactive);
        }
    }
    void RefreshActiveInHierarchy();

    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    int layer_ = 0;
    Transform* transform_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    size_t worldSlot_ = 0;
};

template <typename T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}

}  // namespace eng
