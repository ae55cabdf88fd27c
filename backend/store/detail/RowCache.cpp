// The row cache.
#include "backend/store/detail/RowCache.h"

namespace srv::detail {

// Each call locks only the shard its id hashes to; Find copies out a shared pointer, so callers
// read the row after the lock is released.
uint64_t RowCache::Version(std::string_view id) {
    Shard& shard = ShardOf(id);
    std::lock_guard lock(shard.mutex);
    return shard.version;
}

std::shared_ptr<const RowCache::Entry> RowCache::Find(std::string_view id) {
    Shard& shard = ShardOf(id);
    std::lock_guard lock(shard.mutex);
    auto found = shard.entries.find(id);
    return found == shard.entries.end() ? nullptr : found->second;
}

void RowCache::Offer(uint64_t version, Entry entry) {
    Shard& shard = ShardOf(entry.row.id);
    auto kept = std::make_shared<const Entry>(std::move(entry));
    std::lock_guard lock(shard.mutex);
    // Any player's Forget in this shard counts: read at 5, now 6, and the offer is dropped.
    if (shard.version != version) {
        return;
    }
    if (shard.entries.size() >= kShardEntries && !shard.entries.contains(kept->row.id)) {
        shard.entries.erase(shard.entries.begin());  // Any one: the players in play come back.
    }
    shard.entries.insert_or_assign(kept->row.id, kept);
}

void RowCache::Forget(std::string_view id) {
    Shard& shard = ShardOf(id);
    std::lock_guard lock(shard.mutex);
    // Moves even when nothing is cached, since a read in flight may still offer the old row.
    ++shard.version;
    if (auto found = shard.entries.find(id); found != shard.entries.end()) {
        shard.entries.erase(found);
    }
}

}  // namespace srv::detail
