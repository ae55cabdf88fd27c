// RowCache: the committed player rows (and the balances read with them) of a store that is the
// only writer of its database, so that most reads, logins above all, need no transaction: on
// SQLite each snapshot takes the WAL index's process-wide lock twice, which the workers fight over.
// Internal to backend/store; any thread.
//
// Coherent by versions: every commit bumps its players' shard after the commit and forgets them,
// and a read offers what it read only if its shard has not moved since before its snapshot began,
// so a row read before a commit can never be kept after it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/store/Store.h"

namespace srv::detail {

using Balances = std::map<std::string, int64_t, std::less<>>;  // Account kind -> balance.

class RowCache {
public:
    struct Entry {
        PlayerRow row;
        Balances balances;
    };

    // The player's shard version; read it before the snapshot whose result you will Offer.
    uint64_t Version(std::string_view id);
    // The kept entry, or null; the entry stays valid as long as the pointer is held.
    std::shared_ptr<const Entry> Find(std::string_view id);
    // Keeps what a snapshot begun at `version` read, unless a commit has touched the shard since.
    void Offer(uint64_t version, Entry entry);
    // After a commit (or a failed one) that may have changed the player.
    void Forget(std::string_view id);

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    struct Shard {
        std::mutex mutex;
        uint64_t version = 0;
        std::unordered_map<std::string, std::shared_ptr<const Entry>, Hash, std::equal_to<>> entries;
    };
    static constexpr size_t kShards = 64;
    // About 130,000 players in all: a record is a kilobyte or two of JSON.
    static constexpr size_t kShardEntries = 2048;

    Shard& ShardOf(std::string_view id) { return shards_[Hash{}(id) % kShards]; }

    std::array<Shard, kShards> shards_;
};

}  // namespace srv::detail
