// Layers: the physics layers of the battle, resolved once from the engine's named layers (loaded
// from data/layers at start-up). Pile toys are on SceneObj, the held toy on DragObj, a bomb in
// flight on ThrowObj, toys a skill pulls out on DeleteObj. Game thread only.
#pragma once

#include <cstdint>

namespace game {

class Layers {
public:
    static int SceneObj();
    static uint32_t SceneObjMask();
    static int Ground();
    static uint32_t GroundMask();
    static int DragObj();
    static int ThrowObj();
    static int DeleteObj();
    static int UI();
};

}  // namespace game
