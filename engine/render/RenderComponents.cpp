// Template type names of the render and animation components.
#include "engine/render/RenderComponents.h"

#include "engine/anim/Animation.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/resources/ComponentRegistry.h"

namespace eng {

// Ties each template type name to its C++ component class, one registration per name. The strings
// are what templates must spell, so renaming one breaks the templates that use it, while renaming
// a class does not.
void RegisterRenderComponents() {
    ComponentRegistry::Register<Camera>("Camera");
    ComponentRegistry::Register<MeshRenderer>("MeshRenderer");
    ComponentRegistry::Register<Light>("Light");
    ComponentRegistry::Register<LineRenderer>("LineRenderer");
    ComponentRegistry::Register<ParticleBurst>("ParticleBurst");
    ComponentRegistry::Register<Animation>("Animation");
}

}  // namespace eng
