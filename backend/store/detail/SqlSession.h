// SqlSession: one database connection as the shared store code (SqlStore) sees it, so the
// queries are written once for SQLite and PostgreSQL. Statements use $1, $2, ... placeholders
// bound to typed parameters; values are never pasted into SQL text. A session is used by one
// thread at a time (SessionPool hands it out).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/Result.h"

namespace srv::detail {

using SqlParam = std::variant<std::nullptr_t, int64_t, std::string_view>;

struct SqlRows {
    std::vector<std::vector<std::optional<std::string>>> rows;  // Every value as text; NULL as nullopt.
    int64_t changed = 0;                                        // Rows inserted, updated or deleted.

    bool Empty() const { return rows.empty(); }
    std::string Text(size_t row, size_t column) const;  // "" for NULL.
    int64_t Int(size_t row, size_t column) const;       // Asserts the value is a decimal integer.
    bool IsNull(size_t row, size_t column) const { return !rows.at(row).at(column).has_value(); }
};

// A session's failure names the database and its message, never the parameters.
class SqlSession {
public:
    virtual ~SqlSession() = default;
    [[nodiscard]] virtual eng::Result<SqlRows> Exec(std::string_view sql,
                                                    std::span<const SqlParam> params) = 0;
    // Several statements without parameters: migrations only.
    [[nodiscard]] virtual eng::Result<void> ExecScript(std::string_view sql) = 0;
    // True after a failure that left the connection unusable (PostgreSQL restarted, network cut).
    virtual bool IsBroken() = 0;
    [[nodiscard]] virtual eng::Result<void> Reconnect() = 0;
    // While not kept, the session's statements wait for their answer however long it takes; kept
    // (as made), a session with an answer limit keeps it. For the migrations.
    virtual void KeepAnswerLimit(bool keep) { (void)keep; }
};

// Exec with the parameters written in place: Run(session, "SELECT ... WHERE id = $1", {id}).
[[nodiscard]] inline eng::Result<SqlRows> Run(SqlSession& session, std::string_view sql,
                                              std::initializer_list<SqlParam> params = {}) {
    return session.Exec(sql, std::span<const SqlParam>(params.begin(), params.size()));
}

struct Migration {
    int version;                   // 1, 2, 3, ... in order, never reused.
    std::string_view description;  // Kept in schema_migrations for the operator.
    std::string_view sql;          // Run inside the migration transaction.
};

std::span<const Migration> SqliteMigrations();
std::span<const Migration> PgMigrations();

}  // namespace srv::detail
