// PgStore: the Store on PostgreSQL through libpq, for several server processes (on several
// machines) sharing one database. Each WithPlayer transaction locks the player's row with
// SELECT ... FOR UPDATE, so two processes serving one player take turns on that player only.
#pragma once

#include <memory>
#include <string>

#include "backend/store/Store.h"
#include "engine/core/Result.h"

namespace srv {

struct PgStoreDef {
    std::string conninfo;  // libpq connection string: "host=... port=... dbname=... user=...".
    int connections = 4;   // One per worker thread is enough.
};

// Connects every connection and migrates the schema (several processes starting at once take
// turns on an advisory lock).
[[nodiscard]] eng::Result<std::unique_ptr<Store>> OpenPgStore(const PgStoreDef& def);

}  // namespace srv
