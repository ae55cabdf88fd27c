// LuckyWheelController: one reel of the slot machine. Its strips (LuckyWheelScroller, found among
// its descendants) run as an endless band at `speed`; `due` seconds (real time) after it starts
// it slows from its speed to 400 over a second, then brings the symbol `luckyName` of the next
// strip to the reel's middle over 2 seconds and reports itself finished, once. Game thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"

namespace game {

class LuckyWheelScroller;

class LuckyWheelController final : public eng::Component {
public:
    std::vector<eng::ObjRef<LuckyWheelScroller>> scrollers;
    float speed = 500;  // Units per second.
    float due = 2;      // Seconds at full speed.
    bool wheelFinished = false;
    std::function<void(LuckyWheelController*)> finishAction;  // Borrowed pointer, for the call.
    std::string luckyName;                                    // Empty: the reel never stops on a symbol.
    eng::ObjRef<LuckyWheelScroller> curShow;

    void Init(std::string name, std::function<void(LuckyWheelController*)> finish);
    // The strips lined up one below the other, the first at y 0.
    void LineUp();
    void SetSpeed(float value);  // Passed to every strip.
    // Where the target lands: the distance every strip moves up so that `luckyName` in the strip
    // after curShow stops in the middle; none when curShow or the symbol is missing.
    bool TargetDistance(float* distance) const;
    void ScrollToTarget();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    void Finish();
    size_t IndexOf(const LuckyWheelScroller* s) const;
};

}  // namespace game
