// The rows a statement returns.
#include "backend/store/detail/SqlSession.h"

#include <charconv>

#include "engine/core/Log.h"

namespace srv::detail {

// Reads a result's cells as text or integers; at() throws on a missing row or column.
std::string SqlRows::Text(size_t row, size_t column) const {
    const std::optional<std::string>& value = rows.at(row).at(column);
    return value ? *value : std::string();
}

int64_t SqlRows::Int(size_t row, size_t column) const {
    const std::optional<std::string>& value = rows.at(row).at(column);
    // NULL reads as 0; IsNull tells the two apart.
    if (!value) {
        return 0;
    }
    int64_t number = 0;
    auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), number);
    // from_chars stops at a stray character: without the end check, 12.5 would pass as 12.
    ENG_ASSERT(ec == std::errc{} && end == value->data() + value->size(),
               "column {} holds '{}', not an integer", column, *value);
    return number;
}

}  // namespace srv::detail
