// BoxCollider: a box in its object's local space, scaled with the object's world (lossy) scale.
// Templates give it {"type":"BoxCollider","center":[0,0,0],"size":[1,1,1],"isTrigger":false}.
#pragma once

#include "engine/physics/Collider.h"

namespace eng {

class BoxCollider final : public Collider {
public:
    BoxCollider() = default;
    BoxCollider(Vec3 center, Vec3 size) : center_(center), size_(size) {}

    Vec3 Center() const { return center_; }  // Local space.
    void SetCenter(Vec3 center);
    Vec3 Size() const { return size_; }  // Local space, full edge lengths; negative is read as positive.
    void SetSize(Vec3 size);

    // Fields center, size (arrays of 3 numbers) and isTrigger. Unknown members fail with their name.
    [[nodiscard]] Result<void> Load(const nlohmann::json& fields) override;

protected:
    Vec3 LocalCenter() const override { return center_; }
    Vec3 LocalSize() const override { return size_; }

private:
    Vec3 center_;
    Vec3 size_ = Vec3::One();
};

}  // namespace eng
