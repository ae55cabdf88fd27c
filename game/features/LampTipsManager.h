// LampTipsManager: the notices the lamp shows, newest last. Announced withdrawals
// (EventCenter::LampMessage) are appended; PopLampData takes the last one and puts a made-up one
// behind it, so a withdrawal announced while the banner runs is the next line shown. Made on
// first use as the scene object "LampTipsManager". Game thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/features/LampData.h"

namespace game {

class LampTipsManager final : public eng::Component {
public:
    static LampTipsManager* instance();

    std::vector<LampData> lampDatas;  // Never empty once the manager exists.

    void LampMessage(const std::string& name, float money);
    LampData PopLampData();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    uint64_t listener_ = 0;
};

}  // namespace game
