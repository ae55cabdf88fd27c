// BirthGold: the gold rain of the reward window: `count` coin toys dropped in a box around birthPos
// while the number beside them counts up to dstNum. The coins keep the physics body of their
// template, so they fall onto whatever lies below. Game thread only.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/math/Vec.h"

namespace eng {
class Rigidbody;
class Text;
}  // namespace eng

namespace game {

class BirthGold final : public eng::Component {
public:
    eng::ObjRef<eng::GameObject> birthPos;  // Spawn point; its scale is each coin's size.
    int birthid = 2005;                     // The toy used as a coin.
    int count = 0;
    eng::Vec3 size;  // Half extents of the spawn box.
    float delayTime = 0.03f;
    eng::ObjRef<eng::Text> numText;
    int dstNum = 0;
    std::vector<eng::ObjRef<eng::Rigidbody>> rigis;

    // Fields: birthid, count, size [x, y, z], delayTime, dstNum (the references are set in code).
    [[nodiscard]] eng::Result<void> Load(const nlohmann::json& fields) override;

protected:
    void OnEnable() override;
    void Update() override;
};

}  // namespace game
