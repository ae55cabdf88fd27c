// RecordJson: a direct writer over the record's member list (protocol::VisitFields).
#include "backend/rules/RecordJson.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace srv {
namespace {

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsIntMap : std::false_type {};
template <typename V>
struct IsIntMap<std::map<int, V>> : std::true_type {};

void PutString(std::string& out, const std::string& text) {
    // Plain ASCII is by far the common case (ids, dates, the wheel's extra); anything else goes
    // through the library, which escapes control characters and refuses broken UTF-8 as ToJson does.
    size_t start = out.size();
    out += '"';
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80) {
            out.resize(start);  // Drop what this string wrote so far.
            out += nlohmann::json(text).dump();
            return;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    out += '"';
}

void PutInt(std::string& out, int64_t value) {
    char text[24];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    out.append(text, end);
}

// As protocol's writer: the float's shortest decimal form, printed as the library prints a double.
bool PutFloat(std::string& out, float value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    if (ec != std::errc{} || !std::isfinite(value)) {
        out += "null";  // JSON has no such number; it reads back as the member's initial value.
        return false;
    }
    double shortest = 0;
    std::from_chars(text, end, shortest);
    // What json(shortest).dump() prints, without a json value and a string for each number.
    char printed[64];
    out.append(printed, nlohmann::detail::to_chars(printed, printed + sizeof printed, shortest));
    return true;
}

// False when the text would read back as a different value (a number that is not finite).
template <typename T>
bool Put(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, std::string>) {
        PutString(out, value);
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
        return true;
    } else if constexpr (std::is_same_v<T, float>) {
        return PutFloat(out, value);
    } else if constexpr (std::is_same_v<T, int>) {
        PutInt(out, value);
        return true;
    } else if constexpr (IsIntMap<T>::value) {
        out += '{';
        bool first = true;
        bool exact = true;
        for (const auto& [key, row] : value) {
            out += first ? "\"" : ",\"";
            first = false;
            PutInt(out, key);
            out += "\":";
            exact = Put(out, row) && exact;
        }
        out += '}';
        return exact;
    } else {
        static_assert(protocol::detail::Record<const T>, "a member type the record writer does not know");
        out += '{';
        bool first = true;
        bool exact = true;
        protocol::VisitFields(value, [&](const char* name, const auto& member) {
            using Member = std::remove_cvref_t<decltype(member)>;
            if constexpr (IsOptional<Member>::value) {
                if (!member.has_value()) {
                    return;  // Absent, as the tables are when a reply does not carry them.
                }
            }
            out += first ? "\"" : ",\"";
            first = false;
            out += name;  // The record's own names: plain ASCII.
            out += "\":";
            if constexpr (IsOptional<Member>::value) {
                exact = Put(out, *member) && exact;
            } else {
                exact = Put(out, member) && exact;
            }
        });
        out += '}';
        return exact;
    }
}

}  // namespace

bool AppendRecordJson(std::string& out, const protocol::RedPacketServerData& record) {
    return Put(out, record);
}

std::string RecordJson(const protocol::RedPacketServerData& record) {
    std::string out;
    out.reserve(2048);
    AppendRecordJson(out, record);
    return out;
}

}  // namespace srv
