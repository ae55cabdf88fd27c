// MainLineTaskItem: the task row that follows the levels: reach level parm - 1000. Its counter
// holds the parm of the last main-line task collected (1000 before the first); past the table's
// last task every further one asks for ten more levels with the last one's reward.
#pragma once

#include <vector>

#include "game/features/TaskItem.h"

namespace game {

class MainLineTaskItem final : public TaskItem {
public:
    static constexpr int kNothingCollected = 1000;
    static constexpr const char* kTitleFormat = "完成{0}关";

    // The task now due, for the stored counter; none when the table has no main-line task.
    static std::optional<Configs::taskItem> GetMainLineData();
    // counter < stage + 1000 and stage + 1000 >= parm.
    static bool IsMainLineOK(const Configs::taskItem& data);

    void RefreshContent() override;
    void FetchReward() override;
    bool CanCollect() override;
    void HighLighted(bool on) {}  // The highlight hook: nothing to do.
};

}  // namespace game
