// The template field reader of the render and anim components.
#include "engine/render/detail/Fields.h"

#include <fmt/format.h>

#include "engine/core/Layers.h"

namespace eng::detail {

using nlohmann::json;

// Copies named members of a JSON object into the caller's variables, checking each one's type on
// the way. The Read overloads and ReadLayerMask look the key up through Find: an absent key or a
// mismatched value leaves the output as it was, and a mismatch also goes to Error. Error keeps the
// first message, so a caller can run its whole list of reads and ask Finish once at the end. The
// JSON is held by reference and must outlive the reader.
Fields::Fields(const json& fields, std::string_view owner) : fields_(fields), owner_(owner) {
    if (!fields_.is_object() && !fields_.is_null()) {
        error_ = Fail(fmt::format("{}: expected an object of fields, got {}", owner_, fields_.type_name()));
    }
}

bool Fields::Has(std::string_view key) const {
    return Find(key) != nullptr;
}

const json* Fields::Find(std::string_view key) const {
    // Null fields count as an empty object; another wrong type was already reported by the
    // constructor. Either way each key looks absent and defaults stay.
    if (!fields_.is_object()) {
        return nullptr;
    }
    auto it = fields_.find(key);
    // Points into the caller's JSON. A member written as null is still found, so a typed Read
    // reports it instead of keeping the default silently.
    return it != fields_.end() ? &*it : nullptr;
}

void Fields::Error(std::string_view key, std::string what) {
    if (!error_) {
        error_ = Fail(fmt::format("{}: {}: {}", owner_, key, what));
    }
}

Result<void> Fields::Finish() const {
    if (error_) {
        return *error_;
    }
    return {};
}

void Fields::Read(std::string_view key, bool& out) {
    if (const json* j = Find(key)) {
        if (j->is_boolean()) {
            out = j->get<bool>();
        } else {
            Error(key, fmt::format("expected true or false, got {}", j->type_name()));
        }
    }
}

void Fields::Read(std::string_view key, int& out) {
    if (const json* j = Find(key)) {
        // A number written with a fraction, even 3.0, is stored as floating point and is refused
        // here.
        if (j->is_number_integer()) {
            out = j->get<int>();
        } else {
            Error(key, fmt::format("expected an integer, got {}", j->dump()));
        }
    }
}

void Fields::Read(std::string_view key, float& out) {
    if (const json* j = Find(key)) {
        // Integers pass too: 5 reads as 5.0f.
        if (j->is_number()) {
            out = j->get<float>();
        } else {
            Error(key, fmt::format("expected a number, got {}", j->type_name()));
        }
    }
}

void Fields::Read(std::string_view key, std::string& out) {
    if (const json* j = Find(key)) {
        if (j->is_string()) {
            out = j->get<std::string>();
        } else {
            Error(key, fmt::format("expected a string, got {}", j->type_name()));
        }
    }
}

// One non-number element fails the whole array. An empty array succeeds with an empty vector, so
// callers check the length themselves.
std::optional<std::vector<float>> Fields::ParseFloats(const json& j) {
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

void Fields::Read(std::string_view key, Vec2& out) {
    if (const json* j = Find(key)) {
        auto v = ParseFloats(*j);
        // The length must match exactly: [1, 2, 3] is an error here, not cut to two.
        if (v && v->size() == 2) {
            out = {(*v)[0], (*v)[1]};
        } else {
            Error(key, fmt::format("expected [x, y], got {}", j->dump()));
        }
    }
}

void Fields::Read(std::string_view key, Vec3& out) {
    if (const json* j = Find(key)) {
        auto v = ParseFloats(*j);
        if (v && v->size() == 3) {
            out = {(*v)[0], (*v)[1], (*v)[2]};
        } else {
            Error(key, fmt::format("expected [x, y, z], got {}", j->dump()));
        }
    }
}

void Fields::Read(std::string_view key, Vec4& out) {
    if (const json* j = Find(key)) {
        auto v = ParseFloats(*j);
        if (v && v->size() == 4) {
            out = {(*v)[0], (*v)[1], (*v)[2], (*v)[3]};
        } else {
            Error(key, fmt::format("expected [x, y, z, w], got {}", j->dump()));
        }
    }
}

std::optional<Color> Fields::ParseColor(const json& j) {
    if (j.is_string()) {
        return Color::FromHex(j.get<std::string>());
    }
    auto v = ParseFloats(j);
    if (!v || (v->size() != 3 && v->size() != 4)) {
        return std::nullopt;
    }
    // Three components mean opaque: [1, 0.5, 0] gets alpha 1.
    return Color{(*v)[0], (*v)[1], (*v)[2], v->size() == 4 ? (*v)[3] : 1.0f};
}

void Fields::Read(std::string_view key, Color& out) {
    if (const json* j = Find(key)) {
        if (auto c = ParseColor(*j)) {
            out = *c;
        } else {
            Error(key, fmt::format("expected \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a], got {}", j->dump()));
        }
    }
}

void Fields::ReadLayerMask(std::string_view key, uint32_t& out) {
    const json* j = Find(key);
    if (j == nullptr) {
        return;
    }
    if (j->is_number_integer()) {
        // Going through int64_t lets -1 and 4294967295 both become a mask with all 32 bits set.
        out = static_cast<uint32_t>(j->get<int64_t>());
        return;
    }
    if (!j->is_array()) {
        Error(key, fmt::format("expected a mask or an array of layer names, got {}", j->dump()));
        return;
    }
    // Collected apart from out, so an unknown name halfway leaves the default whole. An empty
    // array gives mask 0.
    uint32_t mask = 0;
    for (const json& name : *j) {
        // A non-string element becomes -1 and shares the unknown-layer error.
        int layer = name.is_string() ? Layers::NameToLayer(name.get<std::string>()) : -1;
        if (layer < 0) {
            Error(key, fmt::format("unknown layer {}", name.dump()));
            return;
        }
        // Layer 5 sets bit 5, value 32; a repeated name changes nothing.
        mask |= 1u << layer;
    }
    out = mask;
}

}  // namespace eng::detail
