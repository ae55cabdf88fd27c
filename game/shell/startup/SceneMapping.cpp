// SceneMapping: reading the asset and the theme rule.
#include "game/shell/startup/SceneMapping.h"

#include <fmt/format.h>

namespace game {

// Turns the asset's JSON into a list of table looks and picks one by theme number. Read gathers
// the rows in a local list and moves it into _mapping only after the last entry has parsed, so a
// failure midway leaves the earlier list in use. GetSceneMat returns a reference into that list,
// which a later successful Read invalidates.
eng::Result<void> SceneMapping::Read(const nlohmann::json& j) {
    if (!j.is_array()) {
        return eng::Fail("SceneMapping: expected an array of entries");
    }
    std::vector<SceneMat> rows;
    for (size_t i = 0; i < j.size(); ++i) {
        const nlohmann::json& e = j[i];
        if (!e.is_object() || !e.contains("mat")) {
            return eng::Fail(fmt::format("SceneMapping: /{}: an entry needs \"mat\"", i));
        }
        SceneMat row;
        auto mat = eng::Material::FromJson(e["mat"]);
        if (!mat) {
            return eng::Fail(fmt::format("SceneMapping: /{}/mat: {}", i, mat.error().message));
        }
        row.mat = *mat;
        for (const char* side : {"left", "right"}) {
            auto it = e.find(side);
            // A side left out stays a null texture; one given as null is not a string and fails
            // below.
            if (it == e.end()) {
                continue;
            }
            if (!it->is_string()) {
                return eng::Fail(fmt::format("SceneMapping: /{}/{}: expected a sprite path", i, side));
            }
            auto tex = eng::LoadTexture(it->get<std::string>());
            if (!tex) {
                return eng::Fail(fmt::format("SceneMapping: /{}/{}: {}", i, side, tex.error().message));
            }
            (std::string_view(side) == "left" ? row.left : row.right) = *tex;
        }
        rows.push_back(std::move(row));
    }
    _mapping = std::move(rows);
    return {};
}

const SceneMat& SceneMapping::GetSceneMat(int theme) const {
    // This also keeps the modulo below from dividing by zero.
    if (_mapping.empty()) {
        static const SceneMat kPlain{std::make_shared<eng::Material>(), nullptr, nullptr};
        return kPlain;
    }
    // Negative themes give 0 too, so the cast stays in range. With three entries, theme 4 gives 3
    // % 3 = 0, the first again.
    const int index = theme < 2 ? 0 : theme - 1;
    return _mapping[static_cast<size_t>(index) % _mapping.size()];
}

}  // namespace game
