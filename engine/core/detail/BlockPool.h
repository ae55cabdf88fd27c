// BlockPool: small blocks in size classes of 16 bytes, cut one after another from 64-byte aligned
// slabs, for what the game makes and drops by the thousand (objects, routine frames): blocks made
// one after another sit one after another, so a frame walking them streams through memory.
// Slabs are never returned: the number of live blocks peaks early and stays about the same.
// Larger blocks go to the global heap. Game thread only. Internal to engine/core.
//
// Under AddressSanitizer a pool would hide a stale pointer: a freed block is reused at once, and
// reading it reads the next object. So there every block not handed out is poisoned (a read or
// write of it is reported as use-after-poison), and a freed block waits behind
// kQuarantineBlocks later frees of its size before it is handed out again.
#pragma once

#include <cstddef>
#include <vector>

namespace eng::detail {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

// Marks bytes that nobody may touch until UnpoisonMemory, so AddressSanitizer reports any access
// as use-after-poison; for memory a pool keeps but has not handed out. No-ops without it.
void PoisonMemory(const void* p, std::size_t bytes);
void UnpoisonMemory(const void* p, std::size_t bytes);

class BlockPool {
public:
    static constexpr std::size_t kGranule = 16;
    static constexpr std::size_t kLargestPooled = 1024;  // The most maxPooledBytes may be.
    static constexpr std::size_t kQuarantineBlocks = kAddressSanitizer ? 256 : 0;

    // Blocks of up to maxPooledBytes (at most kLargestPooled) from slabs of slabBytes.
    BlockPool(std::size_t maxPooledBytes, std::size_t slabBytes);
    BlockPool(const BlockPool&) = delete;
    BlockPool& operator=(const BlockPool&) = delete;

    void* Allocate(std::size_t size);                  // 16-byte aligned; throws bad_alloc.
    void Release(void* p, std::size_t size) noexcept;  // size as given to Allocate; null is ignored.

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct SizeClass {
        FreeBlock* head = nullptr;  // Handed out next.
        FreeBlock* tail = nullptr;  // Freed last (under AddressSanitizer, where frees queue up).
        std::size_t freeCount = 0;
        char* bump = nullptr;  // The rest of the newest slab of this class.
        char* end = nullptr;
    };

    std::size_t maxPooled_;
    std::size_t slabBytes_;
    SizeClass classes_[kLargestPooled / kGranule + 1];
    // Every slab, kept for the pool's life: once its blocks are all handed out and the bump has
    // moved on, nothing else may point at a slab's start, and the leak checker would report it.
    std::vector<void*> slabs_;
};

}  // namespace eng::detail
