// JsonFields.
#include "backend/JsonFields.h"

#include <cmath>
#include <cstdint>

#include <fmt/format.h>

namespace srv {
namespace {

// The static lives until the program ends, so a JsonFields may keep a reference to it when the
// value it was given is null or absent.
const nlohmann::json& EmptyObject() {
    static const nlohmann::json empty = nlohmann::json::object();
    return empty;
}

// What the file holds, for the message: an operator who reads "expected an integer in [1, 366]"
// should also see what they wrote. Numbers and booleans in full; text cut short, since a wrongly
// placed value could be anything; objects and lists by their kind only.
std::string Shown(const nlohmann::json& value) {
    if (value.is_number() || value.is_boolean() || value.is_null()) {
        return value.dump();
    }
    if (value.is_string()) {
        std::string text = value.get<std::string>();
        constexpr size_t kMaxShown = 32;
        std::string shown;
        for (char c : text.substr(0, kMaxShown)) {
            // Control characters such as a newline turn into '?', so a misplaced value cannot
            // break the message over several lines.
            shown += (c < 0x20 || c == 0x7f) ? '?' : c;
        }
        return fmt::format("\"{}{}\"", shown, text.size() > kMaxShown ? "..." : "");
    }
    return value.is_array() ? "a list" : "an object";
}

}  // namespace

// value_ is a reference and both arms of the conditional are lvalues, so nothing is copied: the
// caller's document must outlive this object and every JsonFields that Object returns from it.
JsonFields::JsonFields(const nlohmann::json& value, std::string path)
    : value_(value.is_null() ? EmptyObject() : value), path_(std::move(path)) {
    if (!value_.is_object()) {
        throw JsonFieldError(
            fmt::format("{}: expected an object, got {}", path_.empty() ? "the file" : path_, Shown(value_)));
    }
}

// The getters all look up through here, so a member counts as read even if its type or range then
// fails. The pointer leads into the caller's document.
const nlohmann::json* JsonFields::Member(std::string_view key) {
    auto it = value_.find(key);
    if (it == value_.end()) {
        return nullptr;
    }
    read_.emplace(key);
    return &*it;
}

void JsonFields::Fail(std::string_view key, std::string_view expected) const {
    throw JsonFieldError(fmt::format("{}{}{}: {}", path_, path_.empty() ? "" : ".", key, expected));
}

// The fallback is returned without a range check; only a value that is present must lie in [min,
// max].
int64_t JsonFields::Int(std::string_view key, int64_t fallback, int64_t min, int64_t max) {
    const nlohmann::json* member = Member(key);
    if (member == nullptr) {
        return fallback;
    }
    int64_t value = 0;
    bool integral = false;
    // This test must come before is_number_integer, which is also true for unsigned values.
    // 9223372036854775808 is one above INT64_MAX and would turn negative in the cast, so it is
    // refused instead.
    if (member->is_number_unsigned()) {
        integral = member->get<uint64_t>() <= uint64_t{INT64_MAX};
        value = integral ? static_cast<int64_t>(member->get<uint64_t>()) : 0;
    } else if (member->is_number_integer()) {
        integral = true;
        value = member->get<int64_t>();
    } else if (member->is_number_float()) {
        // "7.0" is an integer to an operator; 2^53 and beyond are not exact doubles any more.
        double number = member->get<double>();
        // 7.0 passes and 7.5 does not. 1e300 is whole too, but the size limit stops it before a
        // cast to int64_t that would be undefined.
        integral = std::trunc(number) == number && std::abs(number) < 9.0e15;
        value = integral ? static_cast<int64_t>(number) : 0;
    }
    // A string, boolean, null, list or object matched no branch above, so integral is still false
    // and it fails here with the same message.
    if (!integral || value < min || value > max) {
        Fail(key, fmt::format("expected an integer in [{}, {}], got {}", min, max, Shown(*member)));
    }
    return value;
}

double JsonFields::Number(std::string_view key, double fallback, double min, double max) {
    const nlohmann::json* member = Member(key);
    if (member == nullptr) {
        return fallback;
    }
    // The type is tested first because get<double> on a string would throw the library's own
    // exception, not the JsonFieldError that callers catch.
    if (!member->is_number() || member->get<double>() < min || member->get<double>() > max) {
        Fail(key, fmt::format("expected a number in [{}, {}], got {}", min, max, Shown(*member)));
    }
    return member->get<double>();
}

bool JsonFields::Bool(std::string_view key, bool fallback) {
    const nlohmann::json* member = Member(key);
    if (member == nullptr) {
        return fallback;
    }
    if (!member->is_boolean()) {
        Fail(key, fmt::format("expected true or false, got {}", Shown(*member)));
    }
    return member->get<bool>();
}

std::string JsonFields::String(std::string_view key, std::string fallback) {
    const nlohmann::json* member = Member(key);
    if (member == nullptr) {
        return fallback;
    }
    if (!member->is_string()) {
        Fail(key, fmt::format("expected a string, got {}", Shown(*member)));
    }
    return member->get<std::string>();
}

// The child keeps its own set of read names. Finish on the parent only checks that the child was
// opened, so a typo inside it is found only if the child's Finish is called too.
JsonFields JsonFields::Object(std::string_view key) {
    const nlohmann::json* member = Member(key);
    std::string path = path_.empty() ? std::string(key) : fmt::format("{}.{}", path_, key);
    return JsonFields(member == nullptr ? EmptyObject() : *member, std::move(path));
}

std::vector<int64_t> JsonFields::IntList(std::string_view key, std::vector<int64_t> fallback, int64_t min,
                                         int64_t max) {
    const nlohmann::json* member = Member(key);
    if (member == nullptr) {
        return fallback;
    }
    std::string expected = fmt::format("expected a list of integers in [{}, {}]", min, max);
    if (!member->is_array()) {
        Fail(key, fmt::format("{}, got {}", expected, Shown(*member)));
    }
    std::vector<int64_t> values;
    for (const nlohmann::json& item : *member) {
        // One bad item fails the whole list. An item written 7.0 is a float to the parser and is
        // refused, though Int would take it. An empty list is valid and returns empty, not the
        // fallback.
        if (!item.is_number_integer() || item.get<int64_t>() < min || item.get<int64_t>() > max) {
            Fail(key, fmt::format("{}, got {}", expected, Shown(item)));
        }
        values.push_back(item.get<int64_t>());
    }
    return values;
}

// Listing a name does not mark it read; the caller must still fetch each one with a getter before
// Finish.
std::vector<std::string> JsonFields::Keys() const {
    std::vector<std::string> keys;
    for (const auto& [key, member] : value_.items()) {
        if (!key.starts_with('_')) {
            keys.push_back(key);
        }
    }
    return keys;
}

// Call this after the last getter, since any member not yet fetched by then is reported as
// unknown. Has does not count as a read.
void JsonFields::Finish() const {
    for (const auto& [key, member] : value_.items()) {
        if (!key.starts_with('_') && !read_.contains(key)) {
            Fail(key, "unknown setting (a typo?)");
        }
    }
}

}  // namespace srv
