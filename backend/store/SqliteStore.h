// SqliteStore: the embedded default Store, one database file in WAL mode. Readers run in
// parallel on their own connections; writers take turns (SQLite allows one at a time), each
// transaction opened with BEGIN IMMEDIATE so it holds the write lock from its first read.
#pragma once

#include <memory>
#include <string>

#include "backend/store/Store.h"
#include "engine/core/Result.h"

namespace srv {

struct SqliteStoreDef {
    std::string path;          // The database file, created if missing. ":memory:" forces one connection.
    int connections = 4;       // One per worker thread is enough.
    int busyTimeoutMs = 5000;  // How long to wait for another process's write lock.
    // Only this store may use the file while it is open: a lock on "<path>-lock" refuses every
    // other exclusive open, and committed player rows are kept in memory, so most reads need no
    // transaction. For a server; tools that read or change the file beside it must not ask.
    bool exclusive = false;
};

// Opens (creating if needed) and migrates the database.
[[nodiscard]] eng::Result<std::unique_ptr<Store>> OpenSqliteStore(const SqliteStoreDef& def);

}  // namespace srv
