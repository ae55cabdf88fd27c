// SpriteMapping: the data asset that maps sprite ids ("3001", "3001_big", "default") to images.
// Not built yet: this holds only the call the game already makes, a seam (NotBuiltYet) that finds
// nothing. The window manager's data assets replace the body. Game thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/render/Texture.h"

namespace game {

class SpriteMapping {
public:
    // The image of the first row with this id, or of the row "default" when none has it. Shared;
    // valid while held. Not built yet: null.
    static std::shared_ptr<const eng::Texture> GetSprite(const std::string& id);
};

}  // namespace game
