// TaskItem: the daily tasks and the key builders of every task counter.
#include "game/features/TaskItem.h"

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"

namespace game {
namespace {

// A missing child gives an empty reference instead of an error, so each user of a part tests Get()
// first and a template may lack some of the parts.
template <typename T>
eng::ObjRef<T> Part(eng::Transform* root, const char* name) {
    eng::Transform* t = mFindChildRecursive(root, name);
    return t == nullptr ? eng::ObjRef<T>() : eng::ObjRef<T>(t->GetGameObject()->GetComponent<T>());
}

void ShowIf(const eng::ObjRef<eng::Image>& image, bool on) {
    if (eng::Image* i = image.Get()) {
        i->GetGameObject()->SetActive(on);
    }
}

}  // namespace

std::string TaskItem::GetStorageKey(int cond) {
    return fmt::format("{}_{}", PlayerData::KeyName(ePlayerKey::taskId), cond);
}

std::string TaskItem::TaskFetchedKey(int cond) {
    return fmt::format("taskFetched_{}", cond);
}

// An unstored main line reads 1000 because its targets are written as 1000 plus a level: against a
// parm of 1005 it starts five short, where a default of 0 would put it 1005 short.
int TaskItem::Counter(int cond) {
    return PlayerData::GetInt(GetStorageKey(cond), cond == kMainLine ? 1000 : 0);
}

// Reading through Counter keeps the default in play, so the first raise of a main line stores 1001
// and that of another kind stores 1.
void TaskItem::Raise(int cond) {
    PlayerData::SetInt(GetStorageKey(cond), Counter(cond) + 1);
}

// Rows are keyed by id, not by kind, hence the scan. The caller gets a copy.
std::optional<Configs::taskItem> TaskItem::GetData(int cond) {
    for (const auto& [id, row] : Configs::task()) {
        if (row.conditions == cond) {
            return row;
        }
    }
    return std::nullopt;
}

bool TaskItem::isOK(int cond, const Configs::taskItem& data) {
    return Counter(cond) >= data.parm;
}

// Any stored value other than 1 counts as not collected, so a reset only has to write something
// else.
bool TaskItem::hasFetched(int cond) {
    return PlayerData::GetInt(TaskFetchedKey(cond)) == 1;
}

void TaskItem::Awake() {
    eng::Transform* t = GetTransform();
    ItemButton = Part<eng::Button>(t, "ItemButton");
    normal = Part<eng::Image>(t, "normal");
    lightImgae = Part<eng::Image>(t, "lightImgae");
    okborder = Part<eng::Image>(t, "okborder");
    fetched = Part<eng::Image>(t, "fetched");
    icon = Part<eng::Image>(t, "icon");
    sicon = Part<eng::Image>(t, "sicon");
    amout = Part<eng::Text>(t, "amout");
    progress = Part<eng::Text>(t, "progress");
    title = Part<eng::Text>(t, "title");
    // The label's text is saved before a refresh overwrites it; a refresh that ran earlier would
    // build the title from an empty template.
    if (eng::Text* text = title.Get()) {
        titleTemplate_ = text->text;
    }
    if (eng::Button* b = ItemButton.Get()) {
        // The listener holds a reference instead of a bare this, so a click after the row is gone
        // does nothing. FetchReward is virtual, so a derived row runs its own version.
        const eng::ObjRef<TaskItem> self(this);
        b->onClick.AddListener([self] {
            if (TaskItem* item = self.Get()) {
                item->FetchReward();
            }
        });
    }
}

// haveData_ comes first: an untouched record has parm 0, which a counter of 0 would already
// satisfy.
bool TaskItem::CanCollect() {
    return haveData_ && isOK(cond, data) && !hasFetched(cond);
}

void TaskItem::RefreshContent() {
    std::optional<Configs::taskItem> row = GetData(cond);
    // Set before the early return, so a row without a task cannot be collected even though data
    // may still hold an earlier record.
    haveData_ = row.has_value();
    if (!row) {
        return;  // The table has no task of this kind: nothing to show.
    }
    data = *row;
    if (eng::Image* i = icon.Get()) {
        i->sprite = ItemsManager::GetItemSprite(data.reward, false);
    }
    if (eng::Image* i = sicon.Get()) {
        i->sprite = ItemsManager::GetItemSprite(data.reward, false);
    }
    if (eng::Text* t = title.Get()) {
        std::string s = titleTemplate_;
        // The search resumes behind the inserted digits. With parm 3, "num of num" becomes "3 of
        // num" and then "3 of 3".
        for (size_t at = s.find("num"); at != std::string::npos; at = s.find("num", at)) {
            const std::string parm = std::to_string(data.parm);
            s.replace(at, 3, parm);
            at += parm.size();
        }
        t->text = s;
    }
    const bool done = isOK(cond, data);
    const bool got = hasFetched(cond);
    if (eng::Text* t = progress.Get()) {
        // The counter is shown uncapped, so five raises against a target of 3 read "5/3".
        t->text = fmt::format("{}/{}", Counter(cond), data.parm);
        t->GetGameObject()->SetActive(!got);
    }
    if (eng::Text* t = amout.Get()) {
        t->text = "+" + std::to_string(data.number);
    }
    ShowIf(fetched, got);
    ShowIf(lightImgae, done && !got);
}

// The collected mark is tested first, so a finished and paid task gets its own message. The reward
// comes from the record of the last RefreshContent, while the counter and the mark are read fresh.
void TaskItem::FetchReward() {
    if (hasFetched(cond)) {
        UIManager::ShowMessage(kFetched);
        return;
    }
    if (!haveData_ || !isOK(cond, data)) {
        UIManager::ShowMessage(kNotDone);
        return;
    }
    ItemsManager::AddItem(data.reward, data.number);
    // The mark must be stored before the refresh, which reads it back to hide the progress and
    // show the collected image, and before the event, so that listeners find the new state.
    PlayerData::SetInt(TaskFetchedKey(cond), 1);
    RefreshContent();
    EventCenter::RefreshTaskStatus.Invoke();
}

}  // namespace game
