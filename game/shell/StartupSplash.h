// StartupSplash: what the start-up scene shows until the loading flow and its window exist: the
// game's name on the sky gradient, a progress bar with "加载中N%", and a plain line saying which
// parts are still to come. Drawn straight into the renderer's UI list, so it needs no toolkit.
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"

namespace game {

class StartupSplash : public eng::Component {
public:
    float progress = 0;  // 0..1; fills over fillSec of real time.
    float fillSec = 1.5f;
    std::vector<std::string> notBuilt;  // Shown under the bar once it is full.
    int framesSeen = 0;

protected:
    void Update() override;
    void LateUpdate() override;  // Records the UI after every Update has run.
};

}  // namespace game
