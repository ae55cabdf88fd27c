// KeyValueStore over SQLite: one table of key -> value, cached statements, salvage of damaged files.
#include "engine/storage/KeyValueStore.h"

#include <cmath>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>
#include <sqlite3.h>
#include <unistd.h>

#include "engine/core/Log.h"

namespace eng {
namespace {

constexpr const char* kCategory = "store";

// A second copy of the game that is still shutting down holds the write lock for a moment.
constexpr int kBusyTimeoutMs = 2000;

// WAL with synchronous=NORMAL: a commit is in the WAL file (the OS page cache) before Set returns,
// so a crashed or killed process loses nothing committed. Only a power cut or kernel crash can
// roll back the last commits, and even then the file stays consistent. FULL would add an fsync
// to every Set, which costs frames on a phone's flash for a risk the game can live with.
constexpr const char* kPragmas =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;";

// `value` has no declared type on purpose: SQLite then keeps each value's own storage class
// (INTEGER, REAL, TEXT), which is how a read tells an int from a float or a string. A declared
// type would give the column an affinity that turns the string "42" into the integer 42.
constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID";

constexpr const char* kSelectSql = "SELECT value FROM prefs WHERE key = ?1";
constexpr const char* kUpsertSql = "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)";
constexpr const char* kDeleteSql = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAllSql = "DELETE FROM prefs";

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbHandle = std::unique_ptr<sqlite3, DbCloser>;
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// A stepped statement that is not reset keeps its read transaction open, and an open read
// transaction stops every checkpoint, so the WAL would grow without end. Every use of a cached
// statement holds one of these so early returns reset it too.
class StatementReset {
public:
    explicit StatementReset(sqlite3_stmt* stmt) : stmt_(stmt) {}
    ~StatementReset() { sqlite3_reset(stmt_); }
    StatementReset(const StatementReset&) = delete;
    StatementReset& operator=(const StatementReset&) = delete;

private:
    sqlite3_stmt* stmt_;
};

bool IsInMemory(const std::string& path) {
    return path.empty() || path == ":memory:";
}

struct OpenAttempt {
    DbHandle db;
    int code = SQLITE_OK;  // Primary result code of the first step that failed.
    std::string reason;    // SQLite's message for it.
};

// The first column of the first row of sql, or empty.
std::string QueryText(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    Statement stmt(raw);
    if (rc != SQLITE_OK) {
        return {};
    }
    rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        return {};
    }
    rc = SQLITE_OK;
    const unsigned char* text = sqlite3_column_text(stmt.get(), 0);
    return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

OpenAttempt OpenDatabase(const std::string& path) {
    OpenAttempt attempt;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    attempt.db.reset(raw);  // sqlite3_open_v2 hands out a handle even when it fails.
    auto failed = [&](int code) {
        attempt.code = code & 0xff;
        attempt.reason = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(code);
        attempt.db.reset();
        return std::move(attempt);
    };
    if (rc != SQLITE_OK) {
        return failed(rc);
    }
    sqlite3_busy_timeout(raw, kBusyTimeoutMs);
    // Until the file has passed the checks below, closing must leave it exactly as found: by
    // default the last connection to close checkpoints the WAL into the main file and deletes
    // the WAL, which on a damaged file would rewrite it and throw away committed frames.
    int keep = 1;
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_file_control(raw, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    // SQLite reads the file lazily, so these are the first statements that notice a file that
    // is not a database at all.
    if (rc = sqlite3_exec(raw, kPragmas, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        return failed(rc);
    }
    if (rc = sqlite3_exec(raw, kCreateTable, nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        return failed(rc);
    }
    if (!IsInMemory(path)) {
        // A damaged page deep in the tree would otherwise surface later as one key that reads as
        // its default, and the damage would spread with every write. The check reads the whole
        // file once per start; a store of player prefs is a few pages.
        std::string check = QueryText(raw, "PRAGMA quick_check(1)", rc);
        if (rc != SQLITE_OK) {
            return failed(rc);
        }
        if (check != "ok") {
            attempt.code = SQLITE_CORRUPT;
            attempt.reason = fmt::format("integrity check failed: {}", check);
            attempt.db.reset();
            return attempt;
        }
    }
    keep = 0;
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    sqlite3_file_control(raw, "main", SQLITE_FCNTL_PERSIST_WAL, &keep);
    return attempt;
}

// Damage that moving the file aside cures. SQLITE_BUSY and friends are someone else's lock on a
// good file, which must never be moved.
bool IsDamagedFile(const std::string& path, int code) {
    if (code == SQLITE_CORRUPT || code == SQLITE_NOTADB) {
        return true;
    }
    std::error_code ec;
    return code == SQLITE_CANTOPEN && std::filesystem::is_regular_file(path, ec) &&
           ::access(path.c_str(), R_OK | W_OK) != 0;
}

struct SideFiles {
    bool wal = false;
    bool shm = false;
};

SideFiles FindSideFiles(const std::string& path) {
    std::error_code ec;
    return {std::filesystem::exists(path + "-wal", ec), std::filesystem::exists(path + "-shm", ec)};
}

// Moves path and the -wal/-shm it had before we opened it (had) to "<path>.corrupt-<n>" (and
// "-wal"/"-shm" after that, so SQLite still finds the WAL when the salvage opens the moved file).
// Side files that only our failed open created are empty and removed. Returns the new name.
Result<std::string> MoveAside(const std::string& path, SideFiles had) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string aside;
    for (int n = 1;; ++n) {
        aside = fmt::format("{}.corrupt-{}", path, n);
        if (!fs::exists(aside, ec) && !fs::exists(aside + "-wal", ec) && !fs::exists(aside + "-shm", ec)) {
            break;
        }
    }
    fs::rename(path, aside, ec);
    if (ec) {
        return Fail(fmt::format("could not move it to '{}': {}", aside, ec.message()));
    }
    // A WAL left beside the fresh file would be replayed into it, so a -wal that will not move
    // fails the Open rather than being left behind.
    for (auto [suffix, existed] : {std::pair{"-wal", had.wal}, std::pair{"-shm", had.shm}}) {
        if (!existed) {
            fs::remove(path + suffix, ec);
        } else if (fs::exists(path + suffix, ec)) {
            fs::rename(path + suffix, aside + suffix, ec);
            if (ec) {
                return Fail(fmt::format("moved it to '{}' but could not move its {} file: {}", aside, suffix,
                                        ec.message()));
            }
        }
    }
    return aside;
}

// Copies every row still readable from the damaged file at from into db; returns how many. A
// damaged page ends a scan of the key tree, so the rows are read once in key order and once in
// reverse: that keeps everything on either side of one bad leaf page.
int Salvage(const std::string& from, sqlite3* db) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Opening the file read-only still creates a -wal and -shm if they are missing; those are
    // ours to remove afterwards, unlike the moved files.
    SideFiles had = FindSideFiles(from);
    int copied = 0;
    {
        sqlite3* raw = nullptr;
        sqlite3_open_v2(from.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
        DbHandle source(raw);
        // Without writable_schema SQLite refuses a file shorter than its header says (a truncated
        // copy) outright; with it, it reads the pages that are there. Nothing can be written
        // through a read-only handle, so the pragma only relaxes reading.
        sqlite3_exec(raw, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);

        sqlite3_stmt* insertRaw = nullptr;
        sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO prefs(key, value) VALUES(?1, ?2)", -1, &insertRaw,
                           nullptr);
        Statement insert(insertRaw);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const char* sql : {"SELECT key, value FROM prefs ORDER BY key ASC",
                                "SELECT key, value FROM prefs ORDER BY key DESC"}) {
            sqlite3_stmt* selectRaw = nullptr;
            if (sqlite3_prepare_v2(raw, sql, -1, &selectRaw, nullptr) != SQLITE_OK) {
                continue;
            }
            Statement select(selectRaw);
            while (sqlite3_step(select.get()) == SQLITE_ROW) {
                StatementReset reset(insert.get());
                sqlite3_bind_value(insert.get(), 1, sqlite3_column_value(select.get(), 0));
                sqlite3_bind_value(insert.get(), 2, sqlite3_column_value(select.get(), 1));
                // A row whose key came out NULL fails NOT NULL and is skipped; the rest go on.
                if (sqlite3_step(insert.get()) == SQLITE_DONE) {
                    copied += sqlite3_changes(db);
                }
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    if (!had.wal) {
        fs::remove(from + "-wal", ec);
    }
    if (!had.shm) {
        fs::remove(from + "-shm", ec);
    }
    return copied;
}

Statement Prepare(sqlite3* db, const char* sql, int& rc) {
    sqlite3_stmt* raw = nullptr;
    rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    return Statement(raw);
}

}  // namespace

struct KeyValueStore::Impl {
    std::string path;
    DbHandle db;
    Statement select;
    Statement upsert;
    Statement remove;
    Statement removeAll;
    int injectedFault = SQLITE_OK;

    // Steps a write statement whose parameters are bound (bindRc: the first bind's failure, if
    // any). key is null for calls that take none.
    Result<void> Write(const char* call, const std::string* key, sqlite3_stmt* stmt, int bindRc) {
        StatementReset reset(stmt);
        int rc = bindRc;
        std::string reason;
        if (injectedFault != SQLITE_OK) {
            rc = std::exchange(injectedFault, SQLITE_OK);
            reason = sqlite3_errstr(rc);
        } else if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE) {
                return {};
            }
            reason = sqlite3_errmsg(db.get());
        } else {
            reason = sqlite3_errmsg(db.get());
        }
        if (key == nullptr) {
            return Fail(fmt::format("KeyValueStore::{}(): {} (store '{}')", call, reason, path));
        }
        return Fail(fmt::format("KeyValueStore::{}('{}'): {} (store '{}')", call, *key, reason, path));
    }

    // Looks key up and hands its value to take. A failed read is warned here, at the only place
    // that knows, and the caller falls back to its default.
    template <typename Take>
    void Read(const char* call, const std::string& key, Take take) const {
        sqlite3_stmt* stmt = select.get();
        StatementReset reset(stmt);
        int rc = sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(stmt);
        }
        if (rc == SQLITE_ROW) {
            take(sqlite3_column_value(stmt, 0));
        } else if (rc != SQLITE_DONE) {
            ENG_LOG_WARN(kCategory, "KeyValueStore::{}('{}'): {} (store '{}'); reading the default instead",
                         call, key, sqlite3_errmsg(db.get()), path);
        }
    }

    int BindKey(sqlite3_stmt* stmt, const std::string& key) {
        return sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    }
};

KeyValueStore::KeyValueStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
KeyValueStore::KeyValueStore(KeyValueStore&& other) noexcept = default;
KeyValueStore& KeyValueStore::operator=(KeyValueStore&& other) noexcept = default;
KeyValueStore::~KeyValueStore() = default;

Result<KeyValueStore> KeyValueStore::Open(const std::string& path) {
    SideFiles had = FindSideFiles(path);
    OpenAttempt attempt = OpenDatabase(path);
    if (attempt.code != SQLITE_OK) {
        if (IsInMemory(path) || !IsDamagedFile(path, attempt.code)) {
            return Fail(fmt::format("KeyValueStore::Open('{}'): {}", path, attempt.reason));
        }
        Result<std::string> aside = MoveAside(path, had);
        if (!aside) {
            return Fail(fmt::format("KeyValueStore::Open('{}'): {}; {}", path, attempt.reason,
                                    aside.error().message));
        }
        OpenAttempt fresh = OpenDatabase(path);
        if (fresh.code != SQLITE_OK) {
            return Fail(
                fmt::format("KeyValueStore::Open('{}'): {}; moved it to '{}', then the fresh store "
                            "failed too: {}",
                            path, attempt.reason, *aside, fresh.reason));
        }
        int salvaged = Salvage(*aside, fresh.db.get());
        ENG_LOG_WARN(kCategory,
                     "KeyValueStore::Open('{}'): {}; moved the file to '{}' and started a fresh store with "
                     "the {} keys still readable from it",
                     path, attempt.reason, *aside, salvaged);
        attempt = std::move(fresh);
    }

    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->db = std::move(attempt.db);
    int rc = SQLITE_OK;
    for (auto [stmt, sql] :
         {std::pair{&impl->select, kSelectSql}, std::pair{&impl->upsert, kUpsertSql},
          std::pair{&impl->remove, kDeleteSql}, std::pair{&impl->removeAll, kDeleteAllSql}}) {
        *stmt = Prepare(impl->db.get(), sql, rc);
        if (rc != SQLITE_OK) {
            return Fail(fmt::format("KeyValueStore::Open('{}'): preparing '{}': {}", path, sql,
                                    sqlite3_errmsg(impl->db.get())));
        }
    }
    return KeyValueStore(std::move(impl));
}

int KeyValueStore::GetInt(const std::string& key, int def) const {
    int result = def;
    impl_->Read("GetInt", key, [&](sqlite3_value* value) {
        if (sqlite3_value_type(value) != SQLITE_INTEGER) {
            return;
        }
        // Only SetInt writes integers, so a value past int32 was written by something else.
        sqlite3_int64 wide = sqlite3_value_int64(value);
        if (wide >= std::numeric_limits<int>::min() && wide <= std::numeric_limits<int>::max()) {
            result = static_cast<int>(wide);
        }
    });
    return result;
}

float KeyValueStore::GetFloat(const std::string& key, float def) const {
    float result = def;
    impl_->Read("GetFloat", key, [&](sqlite3_value* value) {
        if (sqlite3_value_type(value) != SQLITE_FLOAT) {
            return;
        }
        // A double beyond float range (not written by SetFloat) has no float to convert to.
        double wide = sqlite3_value_double(value);
        if (std::isinf(wide) || std::fabs(wide) <= std::numeric_limits<float>::max()) {
            result = static_cast<float>(wide);
        }
    });
    return result;
}

std::string KeyValueStore::GetString(const std::string& key, const std::string& def) const {
    std::string result = def;
    impl_->Read("GetString", key, [&](sqlite3_value* value) {
        if (sqlite3_value_type(value) != SQLITE_TEXT) {
            return;
        }
        // Text before bytes: sqlite3_value_bytes is only valid after the conversion to text.
        const unsigned char* text = sqlite3_value_text(value);
        result.assign(reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_value_bytes(value)));
    });
    return result;
}

bool KeyValueStore::HasKey(const std::string& key) const {
    bool found = false;
    impl_->Read("HasKey", key, [&](sqlite3_value*) { found = true; });
    return found;
}

Result<void> KeyValueStore::SetInt(const std::string& key, int value) {
    sqlite3_stmt* stmt = impl_->upsert.get();
    int rc = impl_->BindKey(stmt, key);
    if (rc == SQLITE_OK) {
        rc = sqlite3_bind_int(stmt, 2, value);
    }
    return impl_->Write("SetInt", &key, stmt, rc);
}

Result<void> KeyValueStore::SetFloat(const std::string& key, float value) {
    if (std::isnan(value)) {
        // SQLite stores a NaN as NULL, which would read back as the default anyway.
        return Fail(fmt::format("KeyValueStore::SetFloat('{}'): NaN cannot be stored (store '{}')", key,
                                impl_->path));
    }
    sqlite3_stmt* stmt = impl_->upsert.get();
    int rc = impl_->BindKey(stmt, key);
    if (rc == SQLITE_OK) {
        rc = sqlite3_bind_double(stmt, 2, value);
    }
    return impl_->Write("SetFloat", &key, stmt, rc);
}

Result<void> KeyValueStore::SetString(const std::string& key, const std::string& value) {
    sqlite3_stmt* stmt = impl_->upsert.get();
    int rc = impl_->BindKey(stmt, key);
    if (rc == SQLITE_OK) {
        rc = sqlite3_bind_text(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    }
    return impl_->Write("SetString", &key, stmt, rc);
}

Result<void> KeyValueStore::DeleteKey(const std::string& key) {
    sqlite3_stmt* stmt = impl_->remove.get();
    return impl_->Write("DeleteKey", &key, stmt, impl_->BindKey(stmt, key));
}

Result<void> KeyValueStore::DeleteAll() {
    return impl_->Write("DeleteAll", nullptr, impl_->removeAll.get(), SQLITE_OK);
}

const std::string& KeyValueStore::Path() const {
    return impl_->path;
}

void KeyValueStore::InjectFaultForTesting(int sqliteCode) {
    impl_->injectedFault = sqliteCode;
}

}  // namespace eng
