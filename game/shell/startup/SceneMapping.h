// SceneMapping: the look of the battle table per scene theme, a data asset ("data/SceneMapping").
// Each entry holds the table's material and the two side sprites (left, right; absent when the
// entry names none). Themes beyond the list wrap around. Game thread only.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "game/shell/ScriptObjectBase.h"

namespace game {

struct SceneMat {
    std::shared_ptr<eng::Material> mat;
    std::shared_ptr<const eng::Texture> left;
    std::shared_ptr<const eng::Texture> right;
};

class SceneMapping : public ScriptObjectBase<SceneMapping> {
public:
    static constexpr std::string_view kAssetName = "SceneMapping";

    std::vector<SceneMat> _mapping;

    // Reads [{"mat": {material fields}, "left": "sprite path", "right": "sprite path"}, ...];
    // fails naming the entry and member.
    [[nodiscard]] eng::Result<void> Read(const nlohmann::json& j);
    void Init() override {}

    // Themes 0 and 1 take the first entry, theme t > 1 the entry t - 1, modulo the list's length.
    // An empty list gives a plain entry (a default material, no sprites).
    const SceneMat& GetSceneMat(int theme) const;
};

}  // namespace game
