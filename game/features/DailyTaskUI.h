// DailyTaskUI: the task window (type TaskUI): the main-line task and the three daily tasks, rows
// found under itemContent in order and given the kinds 1 to 4. Laid out on "ui/TaskUI".
#pragma once

#include <vector>

#include "engine/core/ObjRef.h"
#include "game/features/TaskItem.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
}

namespace game {

class DailyTaskUI final : public UIBase {
public:
    eng::ObjRef<eng::Transform> itemContent;
    eng::ObjRef<eng::Button> close;
    std::vector<eng::ObjRef<TaskItem>> items;

    void Show() override;
    // Any of the four tasks can be collected.
    static bool HasReward();

protected:
    void Awake() override;
};

}  // namespace game
