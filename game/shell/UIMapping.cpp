/*
 * Turns two JSON row lists into lookups that lead from a window type or a text id to a UI
 * template. Both Read methods send their rows through ReadRows, which checks the shape and hands
 * each pair of strings to a callback. UIMapping needs Init after Read, because TemplatePath
 * searches the map that Init builds from the rows; TemplateMapping searches its rows directly. On
 * failure UIMapping::GetTemplate gives null, while TemplateMapping::GetTemplate falls back to an
 * empty template.
 */
#include "game/shell/UIMapping.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/resources/Resources.h"

namespace game {

namespace {

// Rows are [{"<key>": "...", "<value>": "..."}]; both members strings.
eng::Result<void> ReadRows(
    const nlohmann::json& j, const char* key, const char* value,
    const std::function<eng::Result<void>(const std::string&, const std::string&)>& add) {
    if (!j.is_array()) {
        return eng::Fail("expected an array of rows");
    }
    for (size_t i = 0; i < j.size(); ++i) {
        const nlohmann::json& row = j[i];
        // The order matters: contains runs before the [] lookups because [] on a const JSON object
        // requires the key to exist.
        if (!row.is_object() || !row.contains(key) || !row.contains(value) || !row[key].is_string() ||
            !row[value].is_string()) {
            return eng::Fail(fmt::format("/{}: expected {{\"{}\": text, \"{}\": text}}", i, key, value));
        }
        // The first rejected row ends the read, but rows accepted before it stay stored. The index
        // counts from 0, so a bad third row reports "/2: ...".
        if (auto added = add(row[key].get<std::string>(), row[value].get<std::string>()); !added) {
            return eng::Fail(fmt::format("/{}: {}", i, added.error().message));
        }
    }
    return {};
}

}  // namespace

eng::Result<void> UIMapping::Read(const nlohmann::json& j) {
    return ReadRows(j, "type", "template", [this](const std::string& type, const std::string& path) {
        std::optional<eUIType> parsed = ParseUIType(type);
        if (!parsed) {
            return eng::Result<void>(eng::Fail(fmt::format("unknown window type '{}'", type)));
        }
        // Duplicates are caught here because Init's emplace would silently keep only the first row
        // of a type.
        for (const UIElement& e : _mapping) {
            if (e.type == *parsed) {
                return eng::Result<void>(eng::Fail(fmt::format("window type '{}' has two rows", type)));
            }
        }
        _mapping.push_back({*parsed, path});
        return eng::Result<void>();
    });
}

void UIMapping::Init() {
    // emplace skips keys already present, so without the clear a repeated Init would keep old
    // rows.
    mapping.clear();
    for (const UIElement& e : _mapping) {
        mapping.emplace(e.type, e);
    }
}

std::string UIMapping::TemplatePath(eUIType type) const {
    auto it = mapping.find(type);
    return it == mapping.end() ? std::string() : it->second.templatePath;
}

std::shared_ptr<const eng::Template> UIMapping::GetTemplate(eUIType type) {
    const std::string path = instance().TemplatePath(type);
    if (path.empty() || !eng::Resources::Exists(path)) {
        return nullptr;  // A window a later change builds; Show says so.
    }
    auto tmpl = eng::LoadTemplate(path);
    if (!tmpl) {
        eng::Log::Warning(tmpl.error().message);
        return nullptr;
    }
    return *tmpl;
}

eng::Result<void> TemplateMapping::Read(const nlohmann::json& j) {
    return ReadRows(j, "id", "template", [this](const std::string& id, const std::string& path) {
        _mapping.push_back({id, path});
        return eng::Result<void>();
    });
}

std::shared_ptr<const eng::Template> TemplateMapping::GetTemplate(std::string_view id) {
    for (const TemplateElement& e : instance()._mapping) {
        if (e.id != id) {
            continue;
        }
        auto tmpl = eng::LoadTemplate(e.templatePath);
        if (tmpl) {
            return *tmpl;
        }
        eng::Log::Warning(fmt::format("TemplateMapping: '{}': {}", id, tmpl.error().message));
        // A matching row that fails to load ends the search; later rows with the same id are not
        // tried, and the second warning below follows too.
        break;
    }
    eng::Log::Warning(fmt::format("TemplateMapping: no template with id '{}'", id));
    auto empty =
        eng::Template::Parse(nlohmann::json{{"name", std::string(id)}}.dump(), "TemplateMapping/empty");
    return empty ? *empty : nullptr;
}

}  // namespace game
