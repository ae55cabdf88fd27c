// SpriteMapping: a seam until the data assets are built.
#include "game/shell/SpriteMapping.h"

#include "game/shell/NotBuiltYet.h"

namespace game {

std::shared_ptr<const eng::Texture> SpriteMapping::GetSprite(const std::string& id) {
    NotBuiltYet::Call("SpriteMapping::GetSprite", id);
    return nullptr;
}

}  // namespace game
