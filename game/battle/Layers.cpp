// Layers: looked up on every call; NameToLayer is a small table walk and the layer names can be
// defined after the first battle code runs (tests load the settings per case).
#include "game/battle/Layers.h"

#include "engine/core/Layers.h"

namespace game {
namespace {

int Named(const char* name) {
    const int layer = eng::Layers::NameToLayer(name);
    return layer < 0 ? 0 : layer;
}

}  // namespace

int Layers::SceneObj() {
    return Named("SceneObj");
}
uint32_t Layers::SceneObjMask() {
    return eng::Layers::Mask("SceneObj");
}
int Layers::Ground() {
    return Named("Ground");
}
uint32_t Layers::GroundMask() {
    return eng::Layers::Mask("Ground");
}
int Layers::DragObj() {
    return Named("DragObj");
}
int Layers::ThrowObj() {
    return Named("ThrowObj");
}
int Layers::DeleteObj() {
    return Named("DeleteObj");
}
int Layers::UI() {
    return Named("UI");
}

}  // namespace game
