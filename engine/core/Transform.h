// Transform: position, rotation and scale of a GameObject relative to its parent, and the
// hierarchy itself. World values are derived on demand from the parent chain and cached.
#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Mat4.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace eng {

class Transform final : public Component {
public:
    Transform() {
        SetDirty(true);
        SetHasChanged(true);
    }
    Vec3 LocalPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        MarkDirty();
    }
    Quat LocalRotation() const { return localRotation_; }
    void SetLocalRotation(Quat q);
    Vec3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(Quat::Euler(degrees)); }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);

    Vec3 Position() const;  // World space.
    void SetPosition(Vec3 p);
    Quat Rotation() const;
    void SetRotation(Quat q);
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    void SetEulerAngles(Vec3 degrees) { SetRotation(Quat::Euler(degrees)); }
    Vec3 LossyScale() const;  // World scale, exact without skew.

    const Mat4& LocalToWorldMatrix() const;  // Valid until this or an ancestor changes.
    Mat4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    Vec3 TransformPoint(Vec3 local) const { return LocalToWorldMatrix().MultiplyPoint(local); }
    Vec3 InverseTransformPoint(Vec3 world) const { return WorldToLocalMatrix().MultiplyPoint(world); }
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 Forward() const { return Rotation() * Vec3::Forward(); }
    Vec3 Up() const { return Rotation() * Vec3::Up(); }
    Vec3 Right() const { return Rotation() * Vec3::Right(); }
    void Translate(Vec3 worldDelta) { SetPosition(Position() + worldDelta); }
    void Rotate(Vec3 localEulerDegrees) { SetLocalRotation(localRotation_ * Quat::Euler(localEulerDegrees)); }
    void LookAt(Vec3 worldTarget, Vec3 worldUp = Vec3::Up());

    Transform* Parent() const { return parent_; }
    // Re-parents (null: to the scene root). worldPositionStays keeps the world pose; otherwise the
    // local values are kept. Parenting under a descendant of itself is refused with a warning.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int ChildCount() const { return static_cast<int>(children_.size()); }
    Transform* GetChild(int index) const;  // Null when out of range.
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    // Child by name, or by path "a/b/c" of names below this transform; inactive ones included.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;  // True for itself too.
    Transform* Root();

    // Set whenever this transform or an ancestor moves; whoever watches clears it (physics).
    bool HasChanged() const { return engineFlagB_; }
    void SetHasChanged(bool changed) { engineFlagB_ = changed; }

private:
    friend class GameObject;
    friend class World;
    // Every move flags the whole subtree: a watcher (physics) may have cleared a child's
    // HasChanged while the parent stayed dirty, so stopping at the first dirty node would lose it.
    void MarkDirty() {
        SetDirty(true);
        SetHasChanged(true);
        if (HasChildren()) {
            MarkChildrenDirty();
        }
    }
    void MarkChildrenDirty();
    void DetachFromParent();
    void NotifyParentChangedTree();

    // The position comes first, right after the component header, and the dirty flags live in
    // the header's spare bits (dirty_ = engineFlagA_, hasChanged_ = engineFlagB_): a frame that
    // moves many objects touches one cache line of each transform.
    bool Dirty() const { return engineFlagA_; }
    // Mirrors !children_.empty() in the header line (engineFlagC_); every edit of children_ refreshes it.
    bool HasChildren() const { return engineFlagC_; }
    void RefreshChildFlag() { engineFlagC_ = !children_.empty(); }
    void SetDirty(bool d) const { const_cast<Transform*>(this)->engineFlagA_ = d; }
    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_ = Vec3::One();
    Transform* parent_ = nullptr;       // The hierarchy is this object's own invariant, so raw
    std::vector<Transform*> children_;  // pointers are fine here; nothing else may keep them.
    mutable Mat4 world_;
};

}  // namespace eng
