// The small-block pool.
#include "engine/core/detail/BlockPool.h"

#include <new>

#include "engine/core/Log.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/asan_interface.h>
#endif
#endif

namespace eng::detail {

void PoisonMemory(const void* p, std::size_t bytes) {
#ifdef ASAN_POISON_MEMORY_REGION
    ASAN_POISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

void UnpoisonMemory(const void* p, std::size_t bytes) {
#ifdef ASAN_UNPOISON_MEMORY_REGION
    ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

namespace {

// Size 0 still takes a block of its own: every allocation has a distinct address.
std::size_t ClassOf(std::size_t size) {
    return size == 0 ? 1 : (size + BlockPool::kGranule - 1) / BlockPool::kGranule;
}

}  // namespace

BlockPool::BlockPool(std::size_t maxPooledBytes, std::size_t slabBytes)
    : maxPooled_(maxPooledBytes), slabBytes_(slabBytes) {
    ENG_ASSERT(maxPooledBytes <= kLargestPooled && slabBytes >= maxPooledBytes,
               "a pool of blocks up to {} bytes from slabs of {}", maxPooledBytes, slabBytes);
}

void* BlockPool::Allocate(std::size_t size) {
    if (size > maxPooled_) {
        return ::operator new(size);
    }
    std::size_t bytes = ClassOf(size) * kGranule;
    SizeClass& c = classes_[ClassOf(size)];
    if (c.freeCount > kQuarantineBlocks) {
        FreeBlock* block = c.head;
        UnpoisonMemory(block, sizeof(FreeBlock));
        c.head = block->next;
        if (c.head == nullptr) {
            c.tail = nullptr;
        }
        --c.freeCount;
        // Only the bytes asked for become usable: a read past them is still caught.
        PoisonMemory(block, bytes);
        UnpoisonMemory(block, size);
        return block;
    }
    if (c.bump == nullptr || c.bump + bytes > c.end) {
        char* slab = static_cast<char*>(::operator new (slabBytes_, std::align_val_t{64}));
        slabs_.push_back(slab);
        PoisonMemory(slab, slabBytes_);
        c.bump = slab;
        c.end = slab + slabBytes_;
    }
    void* p = c.bump;
    c.bump += bytes;
    UnpoisonMemory(p, size);
    return p;
}

void BlockPool::Release(void* p, std::size_t size) noexcept {
    if (p == nullptr) {
        return;
    }
    if (size > maxPooled_) {
        ::operator delete(p);
        return;
    }
    std::size_t bytes = ClassOf(size) * kGranule;
    SizeClass& c = classes_[ClassOf(size)];
    auto* block = static_cast<FreeBlock*>(p);
    UnpoisonMemory(block, sizeof(FreeBlock));  // Every class holds the link; size may be smaller.
    if constexpr (kAddressSanitizer) {
        // Oldest first, so a freed block stays poisoned for as long as the quarantine allows.
        block->next = nullptr;
        if (c.tail != nullptr) {
            UnpoisonMemory(c.tail, sizeof(FreeBlock));
            c.tail->next = block;
            PoisonMemory(c.tail, sizeof(FreeBlock));
        } else {
            c.head = block;
        }
        c.tail = block;
    } else {
        // Newest first: the block just freed is the one most likely still in the cache.
        block->next = c.head;
        c.head = block;
    }
    ++c.freeCount;
    PoisonMemory(block, bytes);
}

}  // namespace eng::detail
