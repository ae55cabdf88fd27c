// MessageUI: the floating-message layer, one instance on the persistent window root (never opened
// through Show). A message: the panel MsgGo restarts at orgPos, rises to a local height of 200 over
// 1.2 s and hides 1.2 s later (unscaled time); a new message replaces the one on screen at once.
// Item gains queue (id, count): each dequeue builds one ItemMessage ("ui/ItemMessage": the item's
// small icon and "+count", rising 30 over 1 s, then destroyed) and schedules the next dequeue
// 0.1 s later. Listens to EventCenter::ShowMessage and EventCenter::GainItem while it exists.
#pragma once

#include <deque>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Tween.h"
#include "engine/math/Vec.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"

namespace game {

struct ItemData {
    int id = 0;
    int count = 0;
};

class MessageUI final : public eng::Component {
public:
    static constexpr float kRiseHeight = 200;
    static constexpr float kShowSec = 1.2f;
    static constexpr float kItemRise = 30;
    static constexpr float kItemSec = 1.0f;
    static constexpr float kItemInterval = 0.1f;
    static constexpr float kItemSpacing = 100;  // Between gains shown at the same time.
    static constexpr const char* kItemTemplate = "ui/ItemMessage";
    static constexpr const char* kTemplate = "ui/MessageUI";

    eng::ObjRef<eng::GameObject> MsgGo;  // The panel, child "MsgGo".
    eng::ObjRef<eng::Text> MsgContent;   // Its text, "MsgGo/MsgContent".
    eng::Vec2 orgPos;                    // The panel's anchored position when the window was made.
    std::deque<ItemData> items;
    eng::TweenRef tween;  // The pending hide of the current message.

    void ShowMessage(const std::string& content);
    void GainItem(int id, int count);
    // Takes the oldest queued gain, if any, builds its item message and schedules the next dequeue.
    void Dequeue();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    eng::TweenRef rise_;
    eng::TweenRef nextDequeue_;
    uint64_t showToken_ = 0;
    uint64_t gainToken_ = 0;
};

// One floating item gain, on the root of the "ui/ItemMessage" template.
class ItemMessage final : public eng::Component {
public:
    eng::ObjRef<eng::Image> icon;  // Child "icon".
    eng::ObjRef<eng::Text> num;    // Child "num".
    // Sets the small icon of the item and "+count", rises and destroys itself after 1 s.
    void Init(int id, int count);

protected:
    void Awake() override;
};

}  // namespace game
