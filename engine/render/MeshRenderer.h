// MeshRenderer: draws a Mesh with a Material at its GameObject's transform. The material is shared
// (SharedMaterial: every renderer built from the same template fields holds the same one) until
// GetMaterial() gives this renderer its own copy, as Unity's sharedMaterial and material.
// Game thread only.
#pragma once

#include <memory>

#include "engine/core/Component.h"

namespace eng {

struct Mesh;
class Material;

class MeshRenderer final : public Component {
public:
    const std::shared_ptr<const Mesh>& GetMesh() const { return mesh_; }  // May be null: draws nothing.
    void SetMesh(std::shared_ptr<const Mesh> mesh) { mesh_ = std::move(mesh); }

    // Never null: a white "Standard" material until one is set.
    const std::shared_ptr<Material>& SharedMaterial() const { return material_; }
    void SetSharedMaterial(std::shared_ptr<Material> material);
    // This renderer's own material, copied from the shared one on the first call; changes to it
    // touch no other renderer. Valid while the renderer lives or until SetSharedMaterial.
    Material* GetMaterial();
    bool HasOwnMaterial() const { return ownMaterial_; }

    // Fields: "mesh": a shape name ("box", "sphere", ...) or {"shape": "sphere", "segments": 12,
    // "rings": 8, "radius": 0.2, "tube": 0.1, "steps": 2}; "material": Material fields (shared by
    // every renderer with the same fields); or "color": "#RRGGBB" as a Standard material's _Color.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

    MeshRenderer();
    ~MeshRenderer() override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<const Mesh> mesh_;
    std::shared_ptr<Material> material_;
    bool ownMaterial_ = false;
    int listSlot_ = -1;
};

}  // namespace eng
