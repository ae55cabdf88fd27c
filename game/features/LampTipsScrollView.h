// LampTipsScrollView: the notice banner: one LampTipsItem line at a time under contentRect, each
// started by the end of the one before, without end. Hidden (and making nothing) while red
// packets are off, which is always once a server record was taken in.
#pragma once

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "game/features/LampTipsItem.h"

namespace eng {
class Transform;
}

namespace game {

class LampTipsScrollView final : public eng::Component {
public:
    static constexpr const char* kLineTemplate = "ui/LampTipsItem";

    eng::ObjRef<eng::Transform> contentRect;
    float XSpeed = 1;
    int InitCount = 1;
    std::vector<eng::ObjRef<LampTipsItem>> lampTipsItems;

    void ShowNext();

protected:
    void Awake() override;
    void Start() override;
};

}  // namespace game
