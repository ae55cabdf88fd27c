// Object: the base of everything a weak reference can point at (GameObjects and Components).
// Each live Object holds a slot in one process-wide table of {pointer, generation}; destroying the
// Object bumps the generation, so every ObjRef to it reads as null from then on. Game thread only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace eng {

struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 never names a live object.
    bool operator==(const ObjectId&) const = default;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId Id() const;
    // True from Destroy() until the end of the frame, when the object goes away.
    bool IsDestroying() const { return destroying_; }

    // Destroys a GameObject (with its children) or a Component at the end of this frame, or after
    // delaySec of scaled time. Null is ignored; a second Destroy keeps the earlier time.
    static void Destroy(Object* obj, float delaySec = 0.0f);

    // The live object in a slot, or null once it is gone (even if the slot was reused).
    static Object* Resolve(ObjectId id);

    // Objects come from size-class slabs: objects made one after another sit one after another,
    // so a frame walking thousands of components and transforms streams through memory instead
    // of chasing scattered heap blocks. Game thread only, like the objects themselves.
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;

protected:
    virtual void MarkDestroying();

private:
    friend class World;
    // Only the slot index: the generation lives in the slot table (Id() reads it), which keeps
    // the header of every component at 16 bytes.
    uint32_t index_ = 0;
    bool destroying_ = false;
};

}  // namespace eng
