// Transform: position, rotation and scale of a GameObject relative to its parent, and the
// hierarchy itself. World values are derived on demand from the parent chain and cached.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Mat4.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec.h"

namespace eng {

class Transform final : public Component {
public:
    Transform();  // Only on the heap (GameObject makes it): its hot state lives in its slab.
    Vec3 LocalPosition() const { return Hot().localPosition; }
    void SetLocalPosition(Vec3 p) {
        Hot().localPosition = p;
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
    bool HasChanged() const { return Hot().hasChanged; }
    void SetHasChanged(bool changed) { Hot().hasChanged = changed; }

    // Transforms come from their own slabs, so that Hot() finds the per-frame state by address.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

private:
    friend class GameObject;
    friend class World;
    // The state a frame of moving objects touches: local position and the flags. A slab of
    // transforms keeps these for all its transforms in one dense array at its end, so moving
    // thousands of objects touches a quarter of a cache line each instead of a whole transform.
    // The address of a transform gives its entry with no load (the slab is aligned to its size).
    struct HotState {
        Vec3 localPosition;
        bool dirty = true;
        bool hasChanged = true;
        bool hasChildren = false;  // Mirrors !children_.empty(); every edit of children_ refreshes it.
    };
    static constexpr std::size_t kSlabBytes = 64 * 1024;
    struct SlabLayout {
        std::size_t stride;   // Bytes per transform.
        std::size_t hotBase;  // Offset of the hot array in the slab.
        std::size_t count;    // Transforms per slab.
    };
    static constexpr SlabLayout Layout() {
        // A power of two, so that finding the entry is a shift: the spare bytes are never touched.
        std::size_t stride = std::bit_ceil(sizeof(Transform));
        std::size_t count = kSlabBytes / (stride + sizeof(HotState));
        std::size_t hotBase = (count * stride + 63) / 64 * 64;
        while (hotBase + count * sizeof(HotState) > kSlabBytes) {
            --count;
            hotBase = (count * stride + 63) / 64 * 64;
        }
        return {stride, hotBase, count};
    }
    HotState& Hot() const {
        constexpr SlabLayout layout = Layout();
        auto addr = reinterpret_cast<std::uintptr_t>(this);
        std::uintptr_t slab = addr & ~static_cast<std::uintptr_t>(kSlabBytes - 1);
        return reinterpret_cast<HotState*>(slab + layout.hotBase)[(addr - slab) / layout.stride];
    }

    // Every move flags the whole subtree: a watcher (physics) may have cleared a child's
    // HasChanged while the parent stayed dirty, so stopping at the first dirty node would lose it.
    void MarkDirty() {
        HotState& h = Hot();
        h.dirty = true;
        h.hasChanged = true;
        if (h.hasChildren) {
            MarkChildrenDirty();
        }
    }
    void MarkChildrenDirty();
    void DetachFromParent();
    void NotifyParentChangedTree();

    bool Dirty() const { return Hot().dirty; }
    bool HasChildren() const { return Hot().hasChildren; }
    void RefreshChildFlag() { Hot().hasChildren = !children_.empty(); }
    void SetDirty(bool d) const { Hot().dirty = d; }
    Quat localRotation_;
    Vec3 localScale_ = Vec3::One();
    Transform* parent_ = nullptr;       // The hierarchy is this object's own invariant, so raw
    std::vector<Transform*> children_;  // pointers are fine here; nothing else may keep them.
    mutable Mat4 world_;
};

}  // namespace eng
