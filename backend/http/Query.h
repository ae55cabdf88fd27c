// Query: one request's query string, percent-decoded (RFC 3986) and read through typed accessors
// that validate while they read, so a handler never sees a value it did not ask for by type,
// range and length. Parameters the handler does not read are ignored (the client sends a common
// set with every request). Pure functions of the text; safe to use from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Result.h"

namespace srv {

inline constexpr size_t kMaxQueryParams = 64;  // The client sends at most 12.

class Query {
public:
    // Splits "a=1&b=x%20y". Fails on a malformed escape, a character that must be escaped, an empty
    // or non-[A-Za-z0-9_] name, a name given twice, or more than kMaxQueryParams parameters. An
    // empty text is an empty Query. '+' is a plain '+' (RFC 3986), not a space.
    [[nodiscard]] static eng::Result<Query> Parse(std::string_view text);

    bool Has(std::string_view name) const { return Find(name) != nullptr; }
    // The decoded value, or nullptr when absent; valid while this Query lives. Not validated.
    const std::string* Find(std::string_view name) const;

    // Plain decimal ("-12", "0", "42": no '+', no leading zeros, no spaces) within [min, max].
    [[nodiscard]] eng::Result<int64_t> Int(std::string_view name, int64_t min, int64_t max) const;
    // As Int, but fallback when the parameter is absent; a present bad value still fails.
    [[nodiscard]] eng::Result<int64_t> IntOr(std::string_view name, int64_t fallback, int64_t min,
                                             int64_t max) const;
    // Valid UTF-8 (no overlong forms, surrogates or control characters) of at most maxChars code points.
    [[nodiscard]] eng::Result<std::string> Text(std::string_view name, size_t maxChars) const;
    // Exactly "True" or "False", as the client writes booleans.
    [[nodiscard]] eng::Result<bool> Bool(std::string_view name) const;
    // A player id (IsPlayerId: 32 lowercase hex digits). allowEmpty lets "?_id=" through as "",
    // which is how a new player asks; an absent parameter fails either way.
    [[nodiscard]] eng::Result<std::string> HexId(std::string_view name, bool allowEmpty = false) const;

private:
    std::vector<std::pair<std::string, std::string>> params_;  // In query order, names unique.
};

// Counts the code points of valid UTF-8 without C0/C1 controls or DEL; -1 when it is not.
int64_t CountUtf8Chars(std::string_view text);

}  // namespace srv
