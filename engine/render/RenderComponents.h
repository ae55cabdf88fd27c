// RegisterRenderComponents: makes the render and animation components available to templates under
// their type names ("Camera", "MeshRenderer", "Light", "LineRenderer", "ParticleBurst",
// "Animation"). Called by RegisterEngineComponents; safe to call more than once.
#pragma once

namespace eng {

void RegisterRenderComponents();

}  // namespace eng
