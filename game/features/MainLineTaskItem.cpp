// MainLineTaskItem: the chain of main-line tasks, one after another as each is collected.
#include "game/features/MainLineTaskItem.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/UIManager.h"

namespace game {

// Relies on the table giving its main-line rows in rising `parm` order, since the front is taken
// as the first task and the back as the last.
std::optional<Configs::taskItem> MainLineTaskItem::GetMainLineData() {
    std::vector<Configs::taskItem> chain;
    for (const auto& [id, row] : Configs::task()) {
        if (row.conditions == kMainLine) {
            chain.push_back(row);
        }
    }
    if (chain.empty()) {
        return std::nullopt;
    }
    const int last = Counter(kMainLine);
    if (last == kNothingCollected) {
        return chain.front();
    }
    if (last < chain.back().parm) {
        // The successor is the row with the next id, so main-line tasks need consecutive ids. The
        // search covers the whole table, so no other kind of task may share a main-line `parm`.
        for (const auto& [id, row] : Configs::task()) {
            if (row.parm == last) {
                const auto next = Configs::task().find(row.id + 1);
                if (next != Configs::task().end()) {
                    return next->second;
                }
                break;
            }
        }
        // A counter that names no task of the table (an older table): start the chain again
        // at its first task above the counter, rather than show nothing.
        for (const Configs::taskItem& row : chain) {
            if (row.parm > last) {
                return row;
            }
        }
    }
    // Reached once the counter is at or past the last task. The copy keeps that task's reward and
    // amount: a counter of 1100 asks for 1110, which is level 110, and collecting that leads to
    // 1120.
    Configs::taskItem beyond = chain.back();
    beyond.id = 0;
    beyond.parm = last + 10;
    return beyond;
}

// At stage 12 `reached` is 1012, so a task with parm 1012 is done if the counter is still below
// 1012; at stage 11 it is not.
bool MainLineTaskItem::IsMainLineOK(const Configs::taskItem& data) {
    const int reached = PlayerData::Stage() + 1000;
    return Counter(kMainLine) < reached && reached >= data.parm;
}

// Judges the row that RefreshContent last stored, so refresh first if the counter may have
// changed.
bool MainLineTaskItem::CanCollect() {
    return haveData_ && IsMainLineOK(data) && !hasFetched(kMainLine);
}

void MainLineTaskItem::RefreshContent() {
    std::optional<Configs::taskItem> row = GetMainLineData();
    haveData_ = row.has_value();
    // With no task the widgets keep what they showed before.
    if (!row) {
        return;
    }
    data = *row;
    if (eng::Image* i = icon.Get()) {
        i->sprite = ItemsManager::GetItemSprite(ItemsManager::kGoldId, true);
    }
    if (eng::Image* i = sicon.Get()) {
        i->sprite = ItemsManager::GetItemSprite(ItemsManager::kGoldId, false);
    }
    if (eng::Text* t = progress.Get()) {
        t->text = fmt::format("{}/{}", PlayerData::Stage(), data.parm - 1000);
    }
    if (eng::Text* t = title.Get()) {
        t->text = fmt::format(fmt::runtime(kTitleFormat), data.parm - 1000);
    }
    if (eng::Text* t = amout.Get()) {
        t->text = "+" + std::to_string(data.number);
    }
    if (eng::Image* i = lightImgae.Get()) {
        i->GetGameObject()->SetActive(IsMainLineOK(data) && !hasFetched(kMainLine));
    }
    HighLighted(true);
}

void MainLineTaskItem::FetchReward() {
    if (hasFetched(kMainLine)) {
        UIManager::ShowMessage(kFetched);
        return;
    }
    if (!haveData_ || !IsMainLineOK(data)) {
        UIManager::ShowMessage(kNotDone);
        return;
    }
    // Storing the parm is what moves the chain on, so it has to come before RefreshContent looks
    // up the next task.
    PlayerData::SetInt(GetStorageKey(kMainLine), data.parm);
    ItemsManager::AddItem(data.reward, data.number);
    UIBase* window = UIManager::instance()->GetShowInstance(eUIType::TaskUI);
    eng::Transform* to = window == nullptr ? nullptr : window->coinTrans.Get();
    eng::Image* from = icon.Get();
    // The coin flight is only decoration: the reward is already added, and without the task window
    // or an icon it is left out.
    if (to != nullptr && from != nullptr) {
        Utils::FlyGold(from->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter(),
                       to->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
    }
    // Replaces `data` with the next task, so the reward has to be paid from the old row above.
    RefreshContent();
}

}  // namespace game
