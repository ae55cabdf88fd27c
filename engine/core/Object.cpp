// The process-wide slot table behind ObjRef: index + generation, as Box2D's body ids work.
#include "engine/core/Object.h"

#include <vector>

#include "engine/core/World.h"
#include "engine/core/detail/BlockPool.h"

namespace eng {
namespace {

struct Slot {
    Object* obj = nullptr;
    uint32_t generation = 1;
};

struct SlotTable {
    std::vector<Slot> slots{Slot{}};  // Index 0 is never handed out, so a zero ObjectId is null.
    std::vector<uint32_t> freeList;
};

SlotTable& Table() {
    static SlotTable table;
    return table;
}

}  // namespace

Object::Object() {
    SlotTable& t = Table();
    uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[index].obj = this;
    index_ = index;
}

ObjectId Object::Id() const {
    return {index_, Table().slots[index_].generation};
}

Object::~Object() {
    SlotTable& t = Table();
    Slot& slot = t.slots[index_];
    slot.obj = nullptr;
    // Generation 0 stays reserved for "no object", so skip it when the counter wraps.
    if (++slot.generation == 0) {
        slot.generation = 1;
    }
    t.freeList.push_back(index_);
}

namespace {

// Blocks of up to 1 KiB (bigger objects go to the global heap) from 64 KiB slabs. Never
// destroyed: objects may die during exit.
detail::BlockPool& Pool() {
    static detail::BlockPool* pool = new detail::BlockPool(1024, 64 * 1024);
    return *pool;
}

}  // namespace

void* Object::operator new(std::size_t size) {
    return Pool().Allocate(size);
}

void Object::operator delete(void* p, std::size_t size) noexcept {
    Pool().Release(p, size);
}

Object* Object::Resolve(ObjectId id) {
    const SlotTable& t = Table();
    if (id.generation == 0 || id.index >= t.slots.size()) {
        return nullptr;
    }
    const Slot& slot = t.slots[id.index];
    return slot.generation == id.generation ? slot.obj : nullptr;
}

void Object::Destroy(Object* obj, float delaySec) {
    if (obj != nullptr) {
        World::Get().QueueDestroy(obj, delaySec);
    }
}

void Object::MarkDestroying() {
    destroying_ = true;
}

}  // namespace eng
