// CountingDownUI: "3, 2, 1" before play. Show (silent) pauses the battle (GlobalData::isPaused),
// hides every timer, then shows them one at a time, each until its animator reaches "Finished";
// with the list used up it clears the pause and closes. Timers are the children of "timers", in order.
#pragma once

#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "game/shell/UIBase.h"

namespace game {

class CountingDownUI final : public UIBase {
public:
    std::vector<eng::ObjRef<eng::GameObject>> timers;

    bool haveAudio() const override { return false; }
    void Show() override;

protected:
    void Awake() override;

private:
    eng::Routine CountDown();
};

}  // namespace game
