/*
 * Loads rows of sprite id and image path from JSON and turns an id into a texture by scanning them
 * in order. Read runs inside the first instance() call, which GetSprite makes itself, and one bad
 * row costs the whole table, because the loader then swaps in an empty asset.
 */
#include "game/shell/SpriteMapping.h"

#include <fmt/format.h>

#include "engine/core/Log.h"

namespace game {

eng::Result<void> SpriteMapping::Read(const nlohmann::json& j) {
    if (!j.is_array()) {
        return eng::Fail("expected an array of rows");
    }
    for (size_t i = 0; i < j.size(); ++i) {
        const nlohmann::json& row = j[i];
        // The contains tests come first because operator[] on a const json object must not be
        // given an absent key.
        if (!row.is_object() || !row.contains("id") || !row.contains("sprite") || !row["id"].is_string() ||
            !row["sprite"].is_string()) {
            return eng::Fail(fmt::format("/{}: expected {{\"id\": text, \"sprite\": text}}", i));
        }
        _mapping.push_back({row["id"].get<std::string>(), row["sprite"].get<std::string>()});
    }
    return {};
}

std::shared_ptr<const eng::Texture> SpriteMapping::GetSprite(const std::string& id) {
    const SpriteMapping& asset = instance();
    auto find = [&asset](std::string_view key) -> const SpriteElement* {
        for (const SpriteElement& e : asset._mapping) {
            if (e.id == key) {
                return &e;
            }
        }
        return nullptr;
    };
    // With rows "3001" and "default", the id "3001_big" finds no row and takes the default image.
    const SpriteElement* row = find(id);
    if (row == nullptr) {
        row = find("default");
    }
    if (row == nullptr) {
        eng::Log::Warning(fmt::format("SpriteMapping: no sprite '{}' and no \"default\" row", id));
        return nullptr;
    }
    auto tex = eng::LoadTexture(row->spritePath);
    if (!tex) {
        eng::Log::Warning(fmt::format("SpriteMapping: '{}': {}", id, tex.error().message));
        return nullptr;
    }
    return *tex;
}

}  // namespace game
