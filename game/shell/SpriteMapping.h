// SpriteMapping: the data asset that maps sprite ids ("3001", "3001_big", "default") to images.
// Rows in resources/data/SpriteMapping.json: [{"id": "3001", "sprite": "ui/sprites/item_3001"}, ...];
// the row "default" must exist: every id without a row gets its image. Game thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Texture.h"
#include "game/shell/ScriptObjectBase.h"

namespace game {

struct SpriteElement {
    std::string id;
    std::string spritePath;  // A texture path under resources, without ".png".
};

class SpriteMapping : public ScriptObjectBase<SpriteMapping> {
public:
    static constexpr std::string_view kAssetName = "SpriteMapping";

    std::vector<SpriteElement> _mapping;

    [[nodiscard]] eng::Result<void> Read(const nlohmann::json& j);  // [{"id", "sprite"}, ...]
    void Init() override {}

    // The image of the first row with this id, or of the row "default" when none has it. Shared;
    // valid while held. Null only when even "default" cannot be loaded (logged).
    static std::shared_ptr<const eng::Texture> GetSprite(const std::string& id);
};

}  // namespace game
