// The template field reader of the engine's components.
#include "engine/resources/detail/TemplateFields.h"

#include <algorithm>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "engine/core/Layers.h"

namespace eng::detail {

using nlohmann::json;

namespace {

// A member of one JSON type: stored in out when isType holds, else an error saying what was expected.
template <typename T, typename IsType>
void ReadScalar(TemplateFields& f, std::string_view key, T& out, IsType isType, std::string_view expected) {
    // A member written as null counts as present: it reaches the type test and is reported as an
    // error, while an absent one leaves out alone without a word.
    if (const json* j = f.Find(key)) {
        if (isType(*j)) {
            out = j->get<T>();
        } else {
            f.Error(key, fmt::format("expected {}, got {}", expected, j->dump()));
        }
    }
}

// An array of exactly count numbers; null when absent, or when wrong (the error names shape).
std::optional<std::vector<float>> ReadNumbers(TemplateFields& f, std::string_view key, size_t count,
                                              std::string_view shape) {
    const json* j = f.Find(key);
    if (j == nullptr) {
        return std::nullopt;
    }
    auto v = TemplateFields::ParseFloats(*j);
    // Callers index the vector up to count - 1 with no check of their own, so a wrong length must
    // end here rather than return a short vector.
    if (!v || v->size() != count) {
        f.Error(key, fmt::format("expected {}, got {}", shape, j->dump()));
        return std::nullopt;
    }
    return v;
}

}  // namespace

// fields is held by reference, not copied, so the JSON must outlive this reader.
TemplateFields::TemplateFields(const json& fields, std::string_view owner, UnknownFields unknown)
    : fields_(fields), owner_(owner), unknown_(unknown) {
    // A null value stands for a component without fields: every lookup then finds nothing and
    // Finish succeeds. Any other non-object is recorded now, and Finish reports it ahead of later
    // errors.
    if (!fields_.is_object() && !fields_.is_null()) {
        error_ = Fail(fmt::format("{}: expected an object of fields, got {}", owner_, fields_.type_name()));
    }
}

// Going through Find marks the key as asked for, so a member that is only tested with Has isn't
// reported as unknown.
bool TemplateFields::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

const json* TemplateFields::Find(std::string_view key) const {
    if (!fields_.is_object()) {
        return nullptr;
    }
    // The key is noted before the lookup, whether or not it is present. Repeated keys only
    // lengthen the list, which Finish merely searches.
    if (unknown_ == UnknownFields::Reject) {
        asked_.emplace_back(key);
    }
    auto it = fields_.find(key);
    return it != fields_.end() ? &*it : nullptr;
}

void TemplateFields::Error(std::string_view key, std::string what) {
    if (!error_) {
        error_ = Fail(fmt::format("{}: {}: {}", owner_, key, what));
    }
}

// Call this after the last read: under Reject, a key not asked for by then is taken as a typo. If
// the caller read "color" and the template has "colour", the result is "unknown field 'colour'". A
// recorded error is returned before that search starts.
Result<void> TemplateFields::Finish() const {
    if (error_) {
        return *error_;
    }
    if (unknown_ == UnknownFields::Reject && fields_.is_object()) {
        for (const auto& [key, value] : fields_.items()) {
            if (std::find(asked_.begin(), asked_.end(), key) == asked_.end()) {
                return Fail(fmt::format("{}: unknown field '{}'", owner_, key));
            }
        }
    }
    return {};
}

void TemplateFields::Read(std::string_view key, bool& out) {
    ReadScalar(
        *this, key, out, [](const json& j) { return j.is_boolean(); }, "true or false");
}

// The test looks at how the number was written: 3 is accepted, but 3.0 parses as a floating-point
// value and is refused.
void TemplateFields::Read(std::string_view key, int& out) {
    ReadScalar(
        *this, key, out, [](const json& j) { return j.is_number_integer(); }, "an integer");
}

// Integers pass too, so a template may write 1 for 1.0.
void TemplateFields::Read(std::string_view key, float& out) {
    ReadScalar(
        *this, key, out, [](const json& j) { return j.is_number(); }, "a number");
}

void TemplateFields::Read(std::string_view key, std::string& out) {
    ReadScalar(
        *this, key, out, [](const json& j) { return j.is_string(); }, "a string");
}

// One element that isn't a number rejects the whole array. An empty array gives an empty vector,
// not nullopt, so callers have to check the size.
std::optional<std::vector<float>> TemplateFields::ParseFloats(const json& j) {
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

void TemplateFields::Read(std::string_view key, Vec2& out) {
    if (auto v = ReadNumbers(*this, key, 2, "[x, y]")) {
        out = {(*v)[0], (*v)[1]};
    }
}

void TemplateFields::Read(std::string_view key, Vec3& out) {
    if (auto v = ReadNumbers(*this, key, 3, "[x, y, z]")) {
        out = {(*v)[0], (*v)[1], (*v)[2]};
    }
}

void TemplateFields::Read(std::string_view key, Vec4& out) {
    if (auto v = ReadNumbers(*this, key, 4, "[x, y, z, w]")) {
        out = {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
    }
}

std::optional<Color> TemplateFields::ParseColor(const json& j) {
    if (j.is_string()) {
        return Color::FromHex(j.get<std::string>());
    }
    auto v = ParseFloats(j);
    if (!v || (v->size() != 3 && v->size() != 4)) {
        return std::nullopt;
    }
    // Three numbers mean an opaque colour: [1, 0.5, 0] becomes {1, 0.5, 0, 1}.
    return Color{(*v)[0], (*v)[1], (*v)[2], v->size() == 4 ? (*v)[3] : 1.0f};
}

void TemplateFields::Read(std::string_view key, Color& out) {
    if (const json* j = Find(key)) {
        if (auto c = ParseColor(*j)) {
            out = *c;
        } else {
            Error(key, fmt::format("expected \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a], got {}", j->dump()));
        }
    }
}

void TemplateFields::ReadLayerMask(std::string_view key, uint32_t& out) {
    const json* j = Find(key);
    if (j == nullptr) {
        return;
    }
    if (j->is_number_integer()) {
        // Going through int64_t keeps the low 32 bits, so -1 and 4294967295 both give a mask with
        // all bits set.
        out = static_cast<uint32_t>(j->get<int64_t>());
        return;
    }
    if (!j->is_array()) {
        Error(key, fmt::format("expected a mask or an array of layer names, got {}", j->dump()));
        return;
    }
    // Bits are gathered in a local, so a bad name halfway leaves out as it was. Layers 0 and 5
    // give 1 | 32 = 33; an empty array stores 0.
    uint32_t mask = 0;
    for (const json& name : *j) {
        // An element that isn't a string gets -1 as well, and so shares the unknown-layer error.
        int layer = name.is_string() ? Layers::NameToLayer(name.get<std::string>()) : -1;
        if (layer < 0) {
            Error(key, fmt::format("unknown layer {}", name.dump()));
            return;
        }
        mask |= 1u << layer;
    }
    out = mask;
}

// The stored value is the position in names, so the list must keep the order of the values the
// caller maps it to.
void TemplateFields::ReadEnum(std::string_view key, int& out, const std::vector<std::string_view>& names) {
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
    // Both an unlisted string and a value of another type end here; dump keeps a string's quotes
    // in the message.
    Error(key, fmt::format("{}; expected one of {}", j->dump(), fmt::join(names, ", ")));
}

}  // namespace eng::detail
