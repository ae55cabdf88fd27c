// The process-wide slot table behind ObjRef: index + generation, as Box2D's body ids work.
#include "engine/core/Object.h"

#include <vector>

#include "engine/core/World.h"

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
    id_ = {index, t.slots[index].generation};
}

Object::~Object() {
    SlotTable& t = Table();
    Slot& slot = t.slots[id_.index];
    slot.obj = nullptr;
    // Generation 0 stays reserved for "no object", so skip it when the counter wraps.
    if (++slot.generation == 0) {
        slot.generation = 1;
    }
    t.freeList.push_back(id_.index);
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

void Object::MarkDestroying() { destroying_ = true; }

}  // namespace eng
