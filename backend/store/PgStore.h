// PgStore: the Store on PostgreSQL through libpq, for several server processes (on several
// machines) sharing one database. Each WithPlayer transaction locks the player's row with
// SELECT ... FOR UPDATE, so two processes serving one player take turns on that player only.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "backend/store/Store.h"
#include "engine/core/Result.h"

namespace srv {

struct PgStoreDef {
    std::string conninfo;  // libpq connection string: "host=... port=... dbname=... user=...".
    int connections = 4;   // One per worker thread is enough.
    // How long a wait thread's statement may go unanswered, lock waits included, before it fails
    // and its connection is dropped. Migrations have no limit (see OpenPgStore).
    std::chrono::milliseconds answerLimit{5000};
};

// Connects every connection and migrates the schema (several processes starting at once take
// turns on an advisory lock). The migrations wait for as long as they take, and so does a process
// that waits for another one's: a migration cut off halfway would be rolled back and start over
// from nothing the next time, just as long, so on a big database it would never end.
[[nodiscard]] eng::Result<std::unique_ptr<Store>> OpenPgStore(const PgStoreDef& def);

}  // namespace srv
