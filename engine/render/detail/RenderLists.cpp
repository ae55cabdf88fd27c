// The render component lists (function statics, so they exist before any component enables).
#include "engine/render/detail/RenderLists.h"

namespace eng::detail {

RenderList<Camera>& RenderLists::Cameras() {
    static RenderList<Camera> list;
    return list;
}
RenderList<MeshRenderer>& RenderLists::MeshRenderers() {
    static RenderList<MeshRenderer> list;
    return list;
}
RenderList<Light>& RenderLists::Lights() {
    static RenderList<Light> list;
    return list;
}
RenderList<LineRenderer>& RenderLists::Lines() {
    static RenderList<LineRenderer> list;
    return list;
}
RenderList<ParticleBurst>& RenderLists::Particles() {
    static RenderList<ParticleBurst> list;
    return list;
}

}  // namespace eng::detail
