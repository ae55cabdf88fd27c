// DailyTaskUI: hands each row its kind; the rows do the rest.
#include "game/features/DailyTaskUI.h"

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "game/features/MainLineTaskItem.h"

namespace game {

void DailyTaskUI::Awake() {
    UIBase::Awake();
    itemContent = eng::ObjRef<eng::Transform>(mFindChildRecursive(GetTransform(), "itemContent"));
    close = FindPart<eng::Button>(GetTransform(), "close");
    if (eng::Button* b = close.Get()) {
        const eng::ObjRef<DailyTaskUI> self(this);
        b->onClick.AddListener([self] {
            if (DailyTaskUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
    InjectCoin();
}

// Rebuilds `items` from scratch on each showing, so rows from an earlier showing don't pile up.
// Without an itemContent the list stays empty.
void DailyTaskUI::Show() {
    UIBase::Show();
    items.clear();
    eng::Transform* content = itemContent.Get();
    if (content == nullptr) {
        return;
    }
    int cond = TaskItem::kMainLine;
    for (TaskItem* row : content->GetGameObject()->GetComponentsInChildren<TaskItem>(true)) {
        // The kind follows the row's position, counting up from kMainLine, so reordering rows in
        // the template changes their tasks. It is set before the refresh, which has to draw the
        // new kind.
        row->SetCond(cond++);
        row->RefreshContent();
        items.emplace_back(row);
    }
}

// Asks the task data, not the rows, so it works with no window open. A task counts when it has
// data, is met and is not yet fetched; the first such task ends the search.
bool DailyTaskUI::HasReward() {
    if (std::optional<Configs::taskItem> main = MainLineTaskItem::GetMainLineData();
        main && MainLineTaskItem::IsMainLineOK(*main) && !TaskItem::hasFetched(TaskItem::kMainLine)) {
        return true;
    }
    for (int cond = TaskItem::kLevelsStarted; cond <= TaskItem::kItemsUsed; ++cond) {
        if (std::optional<Configs::taskItem> row = TaskItem::GetData(cond);
            row && TaskItem::isOK(cond, *row) && !TaskItem::hasFetched(cond)) {
            return true;
        }
    }
    return false;
}

}  // namespace game
