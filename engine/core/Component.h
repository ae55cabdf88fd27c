// Component: behaviour attached to a GameObject. Lifecycle, in order: Awake (first activation),
// OnEnable, Start (before the first Update), Update, LateUpdate, OnDisable, OnDestroy.
// Components are owned by their GameObject; refer to other objects' components with ObjRef.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Object.h"
#include "engine/core/Result.h"

namespace eng {

class GameObject;
class Transform;
class Routine;

// Names a started routine so it can be stopped; stays safe to use after the routine ends.
struct RoutineHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    GameObject* GetGameObject() const { return gameObject_; }  // Never null once attached.
    Transform* GetTransform() const { return transform_; }
    const std::string& Name() const;  // The GameObject's name.

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // Enabled and on an active-in-hierarchy object: OnEnable has run and OnDisable has not.
    bool IsActiveAndEnabled() const { return enabledState_; }

    template <typename T>
    T* GetComponent() const;  // Defined in GameObject.h.

    // Starts a routine hosted by this component. It runs at once up to its first wait and stops
    // when this component is disabled or destroyed. Starting on an inactive host does nothing.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);  // Unknown or finished handles are ignored.
    void StopAllRoutines();

    // Reads the fields a template gives this component; called before Awake. Fails with the field.
    [[nodiscard]] virtual Result<void> Load(const nlohmann::json& fields);

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The base versions of the three per-frame calls take the component off that phase's list
    // the first time they run, so a frame only pays for components that do work in it. So an
    // override must never call Component::Update() (or FixedUpdate, LateUpdate) itself.
    virtual void FixedUpdate();
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    void MarkDestroying() override;             // Also stops this component's routines.
    virtual void OnLayerChanged() {}            // The object's layer was set (physics refilters).
    virtual void OnTransformParentChanged() {}  // This object or an ancestor got a new parent.

private:
    friend class GameObject;
    friend class Transform;
    friend class World;
    // The flags sit in the tail padding of Object, and the whole header is 32 bytes: a frame walks
    // every component that updates, so a small component lets more of them share a cache line.
    bool enabled_ : 1 = true;
    bool awoken_ : 1 = false;
    bool started_ : 1 = false;
    bool enabledState_ : 1 = false;
    bool wantsStart_ : 1 = false;
    bool hasRoutines_ : 1 = false;  // Set by StartRoutine; spares the scheduler a search on destroy.

private:
    GameObject* gameObject_ = nullptr;
    Transform* transform_ = nullptr;
};

}  // namespace eng
