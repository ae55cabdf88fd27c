// Result: a value or an Error, for failures a caller is expected to handle (missing file, bad JSON,
// SQL error). Programmer errors use ENG_ASSERT instead. Replace with std::expected once every
// toolchain we ship on has it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <fmt/format.h>  // Fail(fmt::format(...)) is how messages are built.

namespace eng {

struct Error {
    std::string message;  // Names the function, the input and what was expected.
};

template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::move(value)) {}
    Result(Error error) : data_(std::move(error)) {}

    bool has_value() const { return data_.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & { return std::get<0>(data_); }
    const T& value() const& { return std::get<0>(data_); }
    T&& value() && { return std::get<0>(std::move(data_)); }
    T value_or(T fallback) const { return has_value() ? std::get<0>(data_) : std::move(fallback); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(data_); }

private:
    std::variant<T, Error> data_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}

    bool has_value() const { return !error_.has_value(); }
    explicit operator bool() const { return has_value(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

// Shorthand for "return Fail(...)" in Result-returning functions.
inline Error Fail(std::string message) {
    return Error{std::move(message)};
}

}  // namespace eng
