// Material values and their template form.
#include "engine/render/Material.h"

#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/render/Texture.h"
#include "engine/resources/detail/TemplateFields.h"

namespace eng {

// Stores a material's shader name, named values and texture, and builds materials from JSON. Each
// setter here ends in Touch, which moves the version on even when the new value equals the old
// one. FromJson fills a fresh Material through those same setters and returns it only if Finish
// reports no error. Shared looks in a weak cache before calling FromJson, so equal fields give one
// object while someone holds it.
void Material::SetShader(std::string shader) {
    shader_ = std::move(shader);
    Touch();
}

float Material::GetFloat(std::string_view name) const {
    auto it = floats_.find(name);
    return it != floats_.end() ? it->second : 0.0f;
}

void Material::SetFloat(std::string_view name, float value) {
    // The maps compare with std::less<>, so the getters search with the string_view itself; only
    // storing a value has to build a std::string.
    floats_.insert_or_assign(std::string(name), value);
    Touch();
}

Vec4 Material::GetVector(std::string_view name) const {
    auto it = vectors_.find(name);
    return it != vectors_.end() ? it->second : Vec4{};
}

void Material::SetVector(std::string_view name, Vec4 value) {
    vectors_.insert_or_assign(std::string(name), value);
    Touch();
}

Color Material::GetColor(std::string_view name) const {
    auto it = colors_.find(name);
    return it != colors_.end() ? it->second : Color::White();
}

void Material::SetColor(std::string_view name, Color value) {
    colors_.insert_or_assign(std::string(name), value);
    Touch();
}

void Material::SetMainTexture(std::shared_ptr<const Texture> texture) {
    mainTexture_ = std::move(texture);
    Touch();
}

Result<std::shared_ptr<Material>> Material::FromJson(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "Material", detail::UnknownFields::Allow);
    std::string shader = "Standard";
    f.Read("shader", shader);
    auto mat = std::make_shared<Material>(shader);
    Color color = Color::White();
    if (f.Has("color")) {
        f.Read("color", color);
        mat->SetMainColor(color);
    }
    // An absent key is fine and leaves mat as it was. The first bad entry ends the walk with an
    // error under a path such as "floats/_Outline"; entries before it are already in mat, which is
    // dropped when Finish fails.
    auto readMap = [&](const char* key, auto apply) {
        const nlohmann::json* j = f.Find(key);
        if (j == nullptr) {
            return;
        }
        if (!j->is_object()) {
            f.Error(key, fmt::format("expected an object of named values, got {}", j->type_name()));
            return;
        }
        for (const auto& [name, value] : j->items()) {
            if (!apply(name, value)) {
                f.Error(fmt::format("{}/{}", key, name), fmt::format("bad value {}", value.dump()));
                return;
            }
        }
    };
    readMap("floats", [&](const std::string& name, const nlohmann::json& v) {
        if (!v.is_number()) {
            return false;
        }
        mat->SetFloat(name, v.get<float>());
        return true;
    });
    readMap("vectors", [&](const std::string& name, const nlohmann::json& v) {
        auto xs = detail::TemplateFields::ParseFloats(v);
        if (!xs || xs->empty() || xs->size() > 4) {
            return false;
        }
        // Missing components become zero: [3, 4] is stored as (3, 4, 0, 0).
        xs->resize(4, 0.0f);
        mat->SetVector(name, {(*xs)[0], (*xs)[1], (*xs)[2], (*xs)[3]});
        return true;
    });
    // Runs after the top-level "color", so a "_Color" entry in here replaces that one.
    readMap("colors", [&](const std::string& name, const nlohmann::json& v) {
        auto c = detail::TemplateFields::ParseColor(v);
        if (!c) {
            return false;
        }
        mat->SetColor(name, *c);
        return true;
    });
    std::string texture;
    f.Read("texture", texture);
    // The texture comes last and only while f is still Ok, so fields already known to be bad cost
    // no image load.
    if (!texture.empty() && f.Ok()) {
        Result<std::shared_ptr<const Texture>> loaded = LoadTexture(texture);
        if (!loaded) {
            f.Error("texture", loaded.error().message);
        } else {
            mat->SetMainTexture(*loaded);
        }
    }
    if (Result<void> ok = f.Finish(); !ok) {
        return ok.error();
    }
    return mat;
}

Result<std::shared_ptr<Material>> Material::Shared(const nlohmann::json& fields) {
    // Keyed by the fields' canonical text; weak, so a material no one holds any more goes.
    static std::map<std::string, std::weak_ptr<Material>> cache;
    // nlohmann's default object keeps its keys sorted, so member order in the template does not
    // matter. Spelling does: "#FFFFFF" and [1, 1, 1] make separate materials.
    std::string key = fields.dump();
    if (auto it = cache.find(key); it != cache.end()) {
        if (auto live = it->second.lock()) {
            return live;
        }
    }
    Result<std::shared_ptr<Material>> made = FromJson(fields);
    if (made) {
        // Replaces an expired entry under the same key. Failures are not stored, so the same bad
        // fields are parsed again next time.
        cache[key] = *made;
    }
    return made;
}

}  // namespace eng
