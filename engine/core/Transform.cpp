// Transform math and hierarchy edits.
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace eng {
namespace {

// Allocates transforms from aligned slabs, derives world poses from local ones and edits the
// hierarchy lists. Local values are the source: setters write them and MarkDirty flags the
// subtree, then LocalToWorldMatrix rebuilds a flagged matrix on the next read, parents first.
// World setters convert into the parent's space and store local values. A transform without a
// parent sits in its scene's roots_, so parent_ and the sibling lists must change together. The
// pool has no locking, so creation and deletion must not run on several threads at once.
struct TransformPool {
    void* freeList = nullptr;  // Freed slots, linked through their first word.
    char* bump = nullptr;
    char* bumpEnd = nullptr;
    void* lastAllocated = nullptr;  // Lets the constructor refuse a transform made elsewhere.
};

TransformPool& Pool() {
    static TransformPool* pool = new TransformPool;  // Never destroyed: objects may die during exit.
    return *pool;
}

}  // namespace

void* Transform::operator new(std::size_t size) {
    constexpr SlabLayout layout = Layout();
    ENG_ASSERT(size <= layout.stride, "Transform::operator new: {} bytes", size);
    TransformPool& pool = Pool();
    void* p;
    if (pool.freeList != nullptr) {
        p = pool.freeList;
        pool.freeList = *static_cast<void**>(p);
    } else {
        // The bump range ends at count * stride, before the slab's hot array, so no slot overlaps
        // it. Aligning the slab to its own size lets Hot() mask a transform's address down to the
        // slab start.
        if (pool.bump == nullptr || pool.bump + layout.stride > pool.bumpEnd) {
            // Slabs are never returned: a game's object count peaks early and stays about the same.
            char* slab = static_cast<char*>(::operator new (kSlabBytes, std::align_val_t{kSlabBytes}));
            pool.bump = slab;
            pool.bumpEnd = slab + layout.count * layout.stride;
        }
        p = pool.bump;
        pool.bump += layout.stride;
    }
    pool.lastAllocated = p;
    return p;
}

void Transform::operator delete(void* p, std::size_t) noexcept {
    if (p == nullptr) {
        return;
    }
    *static_cast<void**>(p) = Pool().freeList;
    Pool().freeList = p;
}

Transform::Transform() {
    // operator new records the slot and the next line clears it, so one allocation admits one
    // construction. A Transform on the stack would have no hot entry.
    ENG_ASSERT(Pool().lastAllocated == this, "a Transform is made only by its GameObject");
    Pool().lastAllocated = nullptr;
    // The hot entry lies outside the object, so member initialisers don't reach it; a reused slot
    // would otherwise keep the former transform's position and flags.
    new (&Hot()) HotState{};
}

void Transform::NotifyParentChangedTree() {
    for (const auto& c : GetGameObject()->Components()) {
        c->OnTransformParentChanged();
    }
    for (Transform* child : children_) {
        child->NotifyParentChangedTree();
    }
}

void Transform::MarkChildrenDirty() {
    for (Transform* child : children_) {
        child->MarkDirty();
    }
}

void Transform::SetLocalRotation(Quat q) {
    localRotation_ = q;
    MarkDirty();
}

void Transform::SetLocalScale(Vec3 s) {
    localScale_ = s;
    MarkDirty();
}

const Mat4& Transform::LocalToWorldMatrix() const {
    // Relies on a clean node having clean ancestors: building it cleans the chain above, and a
    // move flags everything below. One flag therefore suffices, with no look at the parents.
    if (Dirty()) {
        Mat4 local = Mat4::TRS(Hot().localPosition, localRotation_, localScale_);
        world_ = parent_ != nullptr ? parent_->LocalToWorldMatrix() * local : local;
        SetDirty(false);
    }
    return world_;
}

Vec3 Transform::Position() const {
    return LocalToWorldMatrix().Translation();
}

void Transform::SetPosition(Vec3 p) {
    // Undoes the parent's whole matrix, scale included: under an unrotated parent at x = 10 with
    // scale 2, world x = 14 is stored as local 2.
    Hot().localPosition = parent_ != nullptr ? parent_->InverseTransformPoint(p) : p;
    MarkDirty();
}

Quat Transform::Rotation() const {
    return parent_ != nullptr ? parent_->Rotation() * localRotation_ : localRotation_;
}

void Transform::SetRotation(Quat q) {
    localRotation_ = parent_ != nullptr ? parent_->Rotation().Inverse() * q : q;
    MarkDirty();
}

Vec3 Transform::LossyScale() const {
    return parent_ != nullptr ? Vec3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
    Vec3 f = (worldTarget - Position()).Normalized();
    if (f.SqrLength() < 1e-12f) {
        return;
    }
    Vec3 r = Vec3::Cross(worldUp, f).Normalized();
    if (r.SqrLength() < 1e-12f) {
        r = Vec3::Right();
    }
    Vec3 u = Vec3::Cross(f, r);
    // Rotation matrix with columns r, u, f to a quaternion.
    float trace = r.x + u.y + f.z;
    Quat q;
    // The branch taken keeps the square root well above zero. A half turn about y has r.x = -1,
    // u.y = 1 and f.z = -1, so trace + 1 is 0 and the first formula would divide by zero; the
    // third gives s = 4 and q = (0, 1, 0, 0).
    if (trace > 0) {
        float s = 0.5f / std::sqrt(trace + 1.0f);
        q = {(u.z - f.y) * s, (f.x - r.z) * s, (r.y - u.x) * s, 0.25f / s};
    } else if (r.x > u.y && r.x > f.z) {
        float s = 2.0f * std::sqrt(1.0f + r.x - u.y - f.z);
        q = {0.25f * s, (u.x + r.y) / s, (f.x + r.z) / s, (u.z - f.y) / s};
    } else if (u.y > f.z) {
        float s = 2.0f * std::sqrt(1.0f + u.y - r.x - f.z);
        q = {(u.x + r.y) / s, 0.25f * s, (f.y + u.z) / s, (f.x - r.z) / s};
    } else {
        float s = 2.0f * std::sqrt(1.0f + f.z - r.x - u.y);
        q = {(f.x + r.z) / s, (f.y + u.z) / s, 0.25f * s, (r.y - u.x) / s};
    }
    SetRotation(q);
}

Transform* Transform::GetChild(int index) const {
    return (index >= 0 && index < ChildCount()) ? children_[static_cast<size_t>(index)] : nullptr;
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t != nullptr; t = t->parent_) {
        if (t == ancestor) {
            return true;
        }
    }
    return false;
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_ != nullptr) {
        t = t->parent_;
    }
    return t;
}

void Transform::DetachFromParent() {
    // parent_ picks the list, so it may be cleared only after the erase.
    std::vector<Transform*>& siblings =
        parent_ != nullptr ? parent_->children_ : GetGameObject()->GetScene()->roots_;
    std::erase(siblings, this);
    if (parent_ != nullptr) {
        parent_->RefreshChildFlag();
    }
    parent_ = nullptr;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) {
        return;
    }
    // IsChildOf counts the node itself, so parenting to itself is refused too. Either case would
    // close a loop, and walks up parent_ would never end.
    if (parent != nullptr && parent->IsChildOf(this)) {
        ENG_LOG_WARN("core", "SetParent('{}' under '{}'): refused, the new parent is its own descendant",
                     Name(), parent->Name());
        return;
    }
    // Read before the detach, while the old parent chain still defines the world pose.
    Vec3 worldPos = Position();
    Quat worldRot = Rotation();
    Vec3 worldScale = LossyScale();

    DetachFromParent();
    GameObject* obj = GetGameObject();
    if (parent != nullptr) {
        parent_ = parent;
        parent->children_.push_back(this);
        parent->RefreshChildFlag();
        if (parent->GetGameObject()->GetScene() != obj->GetScene()) {
            World::Get().MoveToScene(obj, parent->GetGameObject()->GetScene());
        }
    } else {
        obj->GetScene()->roots_.push_back(this);
    }

    if (worldPositionStays) {
        Hot().localPosition = parent_ != nullptr ? parent_->InverseTransformPoint(worldPos) : worldPos;
        localRotation_ = parent_ != nullptr ? parent_->Rotation().Inverse() * worldRot : worldRot;
        // Local scale is world scale divided by the parent's, per axis: 6 under 2 becomes 3. Where
        // the parent's scale is about zero, the world value is kept instead of dividing.
        Vec3 ps = parent_ != nullptr ? parent_->LossyScale() : Vec3::One();
        auto safeDiv = [](float a, float b) { return std::fabs(b) > 1e-6f ? a / b : a; };
        localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    }
    MarkDirty();
    obj->RefreshActiveInHierarchy();
    NotifyParentChangedTree();
}

int Transform::GetSiblingIndex() const {
    const std::vector<Transform*>& siblings =
        parent_ != nullptr ? parent_->children_ : GetGameObject()->GetScene()->roots_;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    return it == siblings.end() ? 0 : static_cast<int>(it - siblings.begin());
}

void Transform::SetSiblingIndex(int index) {
    std::vector<Transform*>& siblings =
        parent_ != nullptr ? parent_->children_ : GetGameObject()->GetScene()->roots_;
    std::erase(siblings, this);
    // The range is that of the list without this transform: in [A, B, C], moving A to 2 first
    // leaves [B, C], then gives [B, C, A]. SetAsLastSibling's huge index is clamped to the end
    // here.
    index = std::clamp(index, 0, static_cast<int>(siblings.size()));
    siblings.insert(siblings.begin() + index, this);
}

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        const Transform* next = nullptr;
        // The first child of that name is taken with no way back: given two children "a", a "b"
        // that only the second has is not found by "a/b".
        for (const Transform* child : current->children_) {
            if (child->GetGameObject()->Name() == part && !child->IsDestroying()) {
                next = child;
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        current = next;
    }
    return const_cast<Transform*>(current);
}

}  // namespace eng
