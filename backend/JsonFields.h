// JsonFields: reads the members of one JSON object from an operator's file (settings, rules) by
// name, type and range, so that a mistake fails start-up with its path ("ranking.periodDays:
// expected an integer in [1, 366]") instead of keeping a default. Absent members keep the
// default; members nobody read (a typo) fail in Finish. Members starting with "_" are comments.
// Throws JsonFieldError; its callers turn that into a Result at their edge.
#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace srv {

class JsonFieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class JsonFields {
public:
    // value must be an object (or null, read as an empty object); path prefixes messages ("" at the top).
    JsonFields(const nlohmann::json& value, std::string path);

    int64_t Int(std::string_view key, int64_t fallback, int64_t min, int64_t max);
    double Number(std::string_view key, double fallback, double min, double max);
    bool Bool(std::string_view key, bool fallback);
    std::string String(std::string_view key, std::string fallback);
    // A list of integers, each in [min, max]; fallback when absent.
    std::vector<int64_t> IntList(std::string_view key, std::vector<int64_t> fallback, int64_t min,
                                 int64_t max);
    // The member as an object to read from; an empty object when absent.
    JsonFields Object(std::string_view key);
    bool Has(std::string_view key) const { return value_.contains(key); }
    // The names of the members that are not comments, in file order: for tables keyed by number.
    std::vector<std::string> Keys() const;
    // Fails on the first member that was never read.
    void Finish() const;

private:
    const nlohmann::json* Member(std::string_view key);  // nullptr when absent; marks it read.
    [[noreturn]] void Fail(std::string_view key, std::string_view expected) const;

    const nlohmann::json& value_;
    std::string path_;
    std::set<std::string, std::less<>> read_;
};

}  // namespace srv
