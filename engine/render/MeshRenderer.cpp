// MeshRenderer: mesh and material choice, and the shared-material cache behind template fields.
#include "engine/render/MeshRenderer.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/detail/RenderLists.h"
#include "engine/resources/detail/TemplateFields.h"

namespace eng {
namespace {

// Gives each MeshRenderer its mesh and material, and keeps it in the render list while it is
// enabled. Load turns the "mesh" field into a shape through MeshFromFields, then gets a material
// from Material::Shared, so renderers with equal fields hold the same one. The default material is
// a single object too, so a change made to it through SharedMaterial shows on every renderer still
// using it. GetMaterial splits off a private copy, and SetSharedMaterial drops it again.
std::shared_ptr<Material> DefaultMaterial() {
    static auto material = std::make_shared<Material>("Standard");
    return material;
}

Result<std::shared_ptr<const Mesh>> MeshFromFields(const nlohmann::json& j) {
    if (j.is_string()) {
        if (auto mesh = Meshes::ByName(j.get<std::string>())) {
            return mesh;
        }
        return Fail(fmt::format("unknown shape {}", j.dump()));
    }
    detail::TemplateFields f(j, "mesh", detail::UnknownFields::Allow);
    std::string shape;
    int segments = 16, rings = 10, sides = 8, steps = 2;
    // A negative radius means "not given", because torus (0.35) and roundedbox (0.15) fall back to
    // different values.
    float radius = -1, tube = 0.15f;
    f.Read("shape", shape);
    f.Read("segments", segments);
    f.Read("rings", rings);
    f.Read("sides", sides);
    f.Read("steps", steps);
    f.Read("radius", radius);
    f.Read("tube", tube);
    if (Result<void> ok = f.Finish(); !ok) {
        return ok.error();
    }
    if (shape == "sphere") {
        return Meshes::Sphere(segments, rings);
    }
    if (shape == "cylinder") {
        return Meshes::Cylinder(segments);
    }
    if (shape == "cone") {
        return Meshes::Cone(segments);
    }
    if (shape == "capsule") {
        // The rings default of 10 suits the sphere; a capsule counts rings per cap, so it uses 4
        // unless the template names a number.
        return Meshes::Capsule(segments, f.Has("rings") ? rings : 4);
    }
    if (shape == "torus") {
        return Meshes::Torus(radius < 0 ? 0.35f : radius, tube, segments, sides);
    }
    if (shape == "roundedbox") {
        return Meshes::RoundedBox(radius < 0 ? 0.15f : radius, steps);
    }
    // Shapes without parameters, such as {"shape": "box"}, end up here, as does a missing shape,
    // which fails as unknown.
    if (auto mesh = Meshes::ByName(shape)) {
        return mesh;
    }
    return Fail(fmt::format("unknown shape '{}'", shape));
}

}  // namespace

MeshRenderer::MeshRenderer() : material_(DefaultMaterial()) {}
MeshRenderer::~MeshRenderer() = default;

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    // Null falls back to the default, which keeps material_ non-null for GetMaterial to
    // dereference.
    material_ = material ? std::move(material) : DefaultMaterial();
    ownMaterial_ = false;
}

Material* MeshRenderer::GetMaterial() {
    if (!ownMaterial_) {
        // The copy takes the values and the version number but still points at the same texture.
        // Later calls return this same object.
        material_ = std::make_shared<Material>(*material_);
        ownMaterial_ = true;
    }
    return material_.get();
}

void MeshRenderer::OnEnable() {
    detail::RenderLists::MeshRenderers().Add(this, listSlot_);
}
void MeshRenderer::OnDisable() {
    detail::RenderLists::MeshRenderers().Remove(listSlot_);
}

Result<void> MeshRenderer::Load(const nlohmann::json& fields) {
    detail::TemplateFields f(fields, "MeshRenderer", detail::UnknownFields::Allow);
    if (const nlohmann::json* mesh = f.Find("mesh")) {
        Result<std::shared_ptr<const Mesh>> made = MeshFromFields(*mesh);
        if (!made) {
            f.Error("mesh", made.error().message);
        } else {
            mesh_ = *made;
        }
    }
    // A failed mesh skips the material as well. When both "material" and "color" are present,
    // "material" wins.
    if (const nlohmann::json* material = f.Find("material"); material != nullptr && f.Ok()) {
        Result<std::shared_ptr<Material>> made = Material::Shared(*material);
        if (!made) {
            f.Error("material", made.error().message);
        } else {
            SetSharedMaterial(*made);
        }
    } else if (const nlohmann::json* color = f.Find("color"); color != nullptr && f.Ok()) {
        // Wrapped as {"color": ...}, this has the same cache key as a "material" holding only that
        // colour, so both spellings share one Material.
        Result<std::shared_ptr<Material>> made = Material::Shared(nlohmann::json{{"color", *color}});
        if (!made) {
            f.Error("color", made.error().message);
        } else {
            SetSharedMaterial(*made);
        }
    }
    return f.Finish();
}

}  // namespace eng
