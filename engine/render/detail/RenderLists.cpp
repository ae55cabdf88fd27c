// The render component lists. Never freed: the World may disable its last components during static
// destruction at exit, after function statics made later than it would already be gone.
#include "engine/render/detail/RenderLists.h"

namespace eng::detail {

RenderList<Camera>& RenderLists::Cameras() {
    static auto* list = new RenderList<Camera>();
    return *list;
}
RenderList<MeshRenderer>& RenderLists::MeshRenderers() {
    static auto* list = new RenderList<MeshRenderer>();
    return *list;
}
RenderList<Light>& RenderLists::Lights() {
    static auto* list = new RenderList<Light>();
    return *list;
}
RenderList<LineRenderer>& RenderLists::Lines() {
    static auto* list = new RenderList<LineRenderer>();
    return *list;
}
RenderList<ParticleBurst>& RenderLists::Particles() {
    static auto* list = new RenderList<ParticleBurst>();
    return *list;
}

}  // namespace eng::detail
