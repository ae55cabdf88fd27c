// TaskItem: one row of the task window, a daily task: a stored counter (raised by the battle
// start, a finished video or an item use) against the first task row of its kind, collected once
// per day. The key builders are the one place that names the stored counters and marks; the
// battle, the videos, the items and the daily reset all write through them. MainLineTaskItem
// derives from it. Game thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "game/gamedata/Configs.h"

namespace eng {
class Button;
class Image;
class Text;
}  // namespace eng

namespace game {

class TaskItem : public eng::Component {
public:
    static constexpr int kMainLine = 1;  // Reach a level.
    static constexpr int kLevelsStarted = 2;
    static constexpr int kVideosWatched = 3;
    static constexpr int kItemsUsed = 4;
    static constexpr const char* kFetched = "已领取";
    static constexpr const char* kNotDone = "未达成";

    eng::ObjRef<eng::Button> ItemButton;
    eng::ObjRef<eng::Image> normal;
    eng::ObjRef<eng::Image> lightImgae;  // The task can be collected.
    eng::ObjRef<eng::Image> okborder;
    eng::ObjRef<eng::Image> fetched;  // The task was collected.
    eng::ObjRef<eng::Image> icon;
    eng::ObjRef<eng::Image> sicon;
    eng::ObjRef<eng::Text> amout;
    eng::ObjRef<eng::Text> progress;
    eng::ObjRef<eng::Text> title;
    int cond = 0;
    Configs::taskItem data;

    // "taskId_" + cond: the counter of that kind. "taskFetched_" + cond: its collected mark.
    static std::string GetStorageKey(int cond);
    static std::string TaskFetchedKey(int cond);
    // The stored counter (default 0; 1000 for the main line).
    static int Counter(int cond);
    // Adds one to the counter of that kind.
    static void Raise(int cond);

    // The first task row of that kind in table order; none when the table has none.
    static std::optional<Configs::taskItem> GetData(int cond);
    static bool isOK(int cond, const Configs::taskItem& data);  // Counter >= parm.
    static bool hasFetched(int cond);                           // The mark is 1.

    void SetCond(int value) { cond = value; }
    virtual void RefreshContent();
    virtual void FetchReward();
    // Whether the row's task can be collected now.
    virtual bool CanCollect();

protected:
    void Awake() override;

    // The template's title text with "num" in it, kept so each refresh starts from it.
    std::string titleTemplate_;
    bool haveData_ = false;
};

}  // namespace game
