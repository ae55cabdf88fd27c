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

// Size classes of 16 bytes up to 1 KiB; bigger objects go to the global heap. Slabs are never
// returned: a game's object count peaks early and stays about the same.
constexpr std::size_t kGranule = 16;
constexpr std::size_t kMaxPooled = 1024;
constexpr std::size_t kSlabBytes = 64 * 1024;

struct FreeBlock {
    FreeBlock* next;
};

struct ObjectPool {
    FreeBlock* freeLists[kMaxPooled / kGranule + 1] = {};
    char* bumpStart[kMaxPooled / kGranule + 1] = {};
    char* bumpEnd[kMaxPooled / kGranule + 1] = {};
};

ObjectPool& Pool() {
    static ObjectPool* pool = new ObjectPool;  // Never destroyed: objects may die during exit.
    return *pool;
}

}  // namespace

void* Object::operator new(std::size_t size) {
    if (size > kMaxPooled) {
        return ::operator new(size);
    }
    std::size_t cls = (size + kGranule - 1) / kGranule;
    std::size_t bytes = cls * kGranule;
    ObjectPool& pool = Pool();
    if (FreeBlock* block = pool.freeLists[cls]) {
        pool.freeLists[cls] = block->next;
        return block;
    }
    if (pool.bumpStart[cls] == nullptr || pool.bumpStart[cls] + bytes > pool.bumpEnd[cls]) {
        char* slab = static_cast<char*>(::operator new (kSlabBytes, std::align_val_t{64}));
        pool.bumpStart[cls] = slab;
        pool.bumpEnd[cls] = slab + kSlabBytes;
    }
    void* p = pool.bumpStart[cls];
    pool.bumpStart[cls] += bytes;
    return p;
}

void Object::operator delete(void* p, std::size_t size) noexcept {
    if (p == nullptr) {
        return;
    }
    if (size > kMaxPooled) {
        ::operator delete(p);
        return;
    }
    std::size_t cls = (size + kGranule - 1) / kGranule;
    auto* block = static_cast<FreeBlock*>(p);
    block->next = Pool().freeLists[cls];
    Pool().freeLists[cls] = block;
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
