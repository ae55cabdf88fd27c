// The template field reader of the UI components.
#include "engine/ui/detail/UiFields.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace eng::uidetail {

using nlohmann::json;

// Reads typed values out of a JSON object while remembering the first error and the keys that were
// asked for. Each Read goes through Find, which logs the key; a value of the wrong type records an
// error and leaves the output unchanged, and later reads still run. Finish comes last, since it
// reports the stored error or else any member whose key was not looked up by then. The reader
// holds a reference to the JSON, which must outlive it. Null counts as an object without fields.
UiFields::UiFields(const json& fields, std::string_view owner) : fields_(fields), owner_(owner) {
    if (!fields_.is_object() && !fields_.is_null()) {
        error_ = Fail(fmt::format("{}: expected an object of fields, got {}", owner_, fields_.type_name()));
    }
}

const json* UiFields::Find(std::string_view key) const {
    if (!fields_.is_object()) {
        return nullptr;
    }
    // Logged even when the key is absent, and from a const method, which is why asked_ is mutable.
    asked_.emplace_back(key);
    auto it = fields_.find(key);
    return it != fields_.end() ? &*it : nullptr;
}

void UiFields::Error(std::string_view key, std::string what) {
    // Later errors are dropped, so the message names the first field that failed in reading order.
    if (!error_) {
        error_ = Fail(fmt::format("{}: {}: {}", owner_, key, what));
    }
}

Result<void> UiFields::Finish() const {
    if (error_) {
        return *error_;
    }
    if (fields_.is_object()) {
        for (const auto& [key, value] : fields_.items()) {
            // A misspelt 'colour' ends up here when the component asked for 'color'. A key that is
            // read only under some condition is also rejected whenever that condition skips it.
            if (std::find(asked_.begin(), asked_.end(), key) == asked_.end()) {
                return Fail(fmt::format("{}: unknown field '{}'", owner_, key));
            }
        }
    }
    return {};
}

void UiFields::Read(std::string_view key, bool& out) {
    if (const json* j = Find(key)) {
        if (j->is_boolean()) {
            out = j->get<bool>();
        } else {
            Error(key, fmt::format("expected true or false, got {}", j->dump()));
        }
    }
}

void UiFields::Read(std::string_view key, int& out) {
    if (const json* j = Find(key)) {
        // A number written as 3.0 is stored as floating point and refused here, while the float
        // overload accepts a plain 3.
        if (j->is_number_integer()) {
            out = j->get<int>();
        } else {
            Error(key, fmt::format("expected an integer, got {}", j->dump()));
        }
    }
}

void UiFields::Read(std::string_view key, float& out) {
    if (const json* j = Find(key)) {
        if (j->is_number()) {
            out = j->get<float>();
        } else {
            Error(key, fmt::format("expected a number, got {}", j->dump()));
        }
    }
}

void UiFields::Read(std::string_view key, std::string& out) {
    if (const json* j = Find(key)) {
        if (j->is_string()) {
            out = j->get<std::string>();
        } else {
            Error(key, fmt::format("expected a string, got {}", j->dump()));
        }
    }
}

// All or nothing: one element that is not a number rejects the whole array. An empty array gives
// an empty vector, so callers must check the count themselves.
std::optional<std::vector<float>> UiFields::ParseFloats(const json& j) {
    if (!j.is_array()) {
        return std::nullopt;
    }
    std::vector<float> out;
    for (const json& e : j) {
        if (!e.is_number()) {
            return std::nullopt;
        }
        out.push_back(e.get<float>());
    }
    return out;
}

void UiFields::Read(std::string_view key, Vec2& out) {
    if (const json* j = Find(key)) {
        auto v = ParseFloats(*j);
        if (v && v->size() == 2) {
            out = {(*v)[0], (*v)[1]};
        } else {
            Error(key, fmt::format("expected [x, y], got {}", j->dump()));
        }
    }
}

std::optional<Color> UiFields::ParseColor(const json& j) {
    if (j.is_string()) {
        return Color::FromHex(j.get<std::string>());
    }
    auto v = ParseFloats(j);
    if (!v || (v->size() != 3 && v->size() != 4)) {
        return std::nullopt;
    }
    // Three numbers mean an opaque colour: [1, 0, 0] gets alpha 1. The components are taken as
    // given, without a range check.
    return Color{(*v)[0], (*v)[1], (*v)[2], v->size() == 4 ? (*v)[3] : 1.0f};
}

void UiFields::Read(std::string_view key, Color& out) {
    if (const json* j = Find(key)) {
        if (auto c = ParseColor(*j)) {
            out = *c;
        } else {
            Error(key, fmt::format("expected \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a], got {}", j->dump()));
        }
    }
}

// The result is the position in names, so with {"Left", "Right"} the string "Right" gives 1.
// Callers that cast it to an enum depend on the list's order.
void UiFields::ReadEnum(std::string_view key, int& out, const std::vector<std::string_view>& names) {
    const json* j = Find(key);
    if (j == nullptr) {
        return;
    }
    if (j->is_string()) {
        std::string value = j->get<std::string>();
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == value) {
                out = static_cast<int>(i);
                return;
            }
        }
    }
    // Reached both by an unknown name and by a value that is not a string.
    Error(key, fmt::format("{}; expected one of {}", j->dump(), fmt::join(names, ", ")));
}

}  // namespace eng::uidetail
