// SqlStore: the Store written once over SqlSession; SqliteStore and PgStore give it their
// sessions and their dialect. Internal to backend/store.
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/any_io_executor.hpp>

#include "backend/store/Store.h"
#include "backend/store/detail/SqlSession.h"

namespace srv::detail {

// Runs one statement on the calling worker's event loop without blocking it (PostgreSQL in pipeline
// mode, on a connection of the worker's own). SqlStore reads a player's row through it on a
// worker, handing the request back with MustFetch (backend/Waiting.h) until the rows are in.
class LoopReader {
public:
    using Done = std::function<void(eng::Result<SqlRows>)>;
    virtual ~LoopReader() = default;
    // Sends sql ($1, $2, ... bound to params) on this thread's connection to the database. done
    // runs later on `loop`, which must be this thread's, exactly once (unless the thread ends first).
    virtual void Start(const boost::asio::any_io_executor& loop, std::string_view sql,
                       std::vector<std::string> params, Done done) = 0;
};

struct Dialect {
    std::string_view name;        // "sqlite", "postgres"
    std::string_view beginWrite;  // Starts a transaction that will write.
    // Starts a transaction that only reads, from one snapshot of the database throughout.
    std::string_view beginRead = "BEGIN";
    std::string_view lockPlayerSql;  // Reads the player row ($1 = id) and locks it until commit.
    std::string_view migrationLock;  // Run first in the migration transaction; "" for none.
    // SQLite has one writer at a time anyway: queue this process's writers on a mutex rather than
    // on SQLite's busy handler, which sleeps in steps of up to 100 ms.
    bool serializeWriters = false;
    // Every statement is a round trip to a database server: never from a WaitFreeScope.
    bool statementsWait = false;
    // The store is its database's only writer (nobody else commits while it is open): committed
    // player rows may then be kept in memory and read without a transaction.
    bool cacheRows = false;
    // A condition that the record of a players row holds the name $1 (its userName or the name
    // the rankings show); an index of the migrations serves it.
    std::string_view recordNameIs;
    // The name the rankings show, out of the record of the players row `p`; NULL for none.
    std::string_view recordRankName;
    std::span<const Migration> migrations;
    // Reads a player's row on a worker's loop instead of on a wait thread; null for none.
    std::shared_ptr<LoopReader> loopReader;
};

using SessionFactory = std::function<eng::Result<std::unique_ptr<SqlSession>>()>;

// Opens `connections` sessions (failing if any fails), then brings the schema up to date. `held`
// lives as long as the store (what makes it the only writer, for cacheRows).
[[nodiscard]] eng::Result<std::unique_ptr<Store>> OpenSqlStore(const Dialect& dialect, SessionFactory factory,
                                                               int connections,
                                                               std::shared_ptr<void> held = nullptr);

}  // namespace srv::detail
