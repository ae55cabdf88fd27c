/*
 * Shows short messages on one reused panel and item gains as separate floating objects, both
 * driven by events. Awake finds the panel, remembers its resting position and subscribes;
 * OnDestroy unsubscribes and kills the timers. A message restarts the panel and cancels the
 * previous message's rise and hide. A gain goes through a queue: Dequeue builds one ItemMessage,
 * then calls itself again after a short delay until the queue is empty. Each ItemMessage animates
 * and destroys itself, so the layer keeps no list of them.
 */
#include "game/shell/MessageUI.h"

#include <fmt/format.h>

#include "engine/core/Log.h"
#include "engine/resources/Template.h"
#include "engine/ui/RectTransform.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/Utils.h"
#include "game/shell/EventCenter.h"

namespace game {

namespace {

// Tweens a rect's anchored y in real time; dies with the rect.
eng::TweenRef RiseTo(eng::RectTransform* rect, float fromY, float toY, float seconds) {
    // The setter runs on later frames, so it holds an ObjRef and skips the write once the rect is
    // gone.
    eng::ObjRef<eng::RectTransform> ref(rect);
    return eng::Tweens::Float(fromY, toY, seconds,
                              [ref](float y) {
                                  if (eng::RectTransform* r = ref.Get()) {
                                      r->anchoredPosition.y = y;
                                  }
                              })
        .SetEase(eng::Ease::OutQuad)
        .SetUpdate(true)
        .SetTarget(rect);
}

}  // namespace

void MessageUI::Awake() {
    if (!MsgGo) {
        if (eng::Transform* t = mFindChildRecursive(GetTransform(), "MsgGo")) {
            MsgGo = t->GetGameObject();
        }
    }
    if (!MsgContent) {
        if (eng::Transform* t = mFindChildRecursive(GetTransform(), "MsgContent")) {
            MsgContent = t->GetGameObject()->GetComponent<eng::Text>();
        }
    }
    if (eng::GameObject* panel = MsgGo.Get()) {
        if (auto* rect = panel->GetComponent<eng::RectTransform>()) {
            // Read before anything moves the panel: each message starts from this position, so a
            // value taken in the middle of a rise would shift all later ones.
            orgPos = rect->anchoredPosition;
        }
        panel->SetActive(false);
    }
    eng::ObjRef<MessageUI> self(this);
    showToken_ = EventCenter::ShowMessage.AddListener([self](const std::string& text) {
        if (MessageUI* ui = self.Get()) {
            ui->ShowMessage(text);
        }
    });
    gainToken_ = EventCenter::GainItem.AddListener([self](int id, int count) {
        if (MessageUI* ui = self.Get()) {
            ui->GainItem(id, count);
        }
    });
}

void MessageUI::OnDestroy() {
    EventCenter::ShowMessage.RemoveListener(showToken_);
    EventCenter::GainItem.RemoveListener(gainToken_);
    // Stops the pending hide, the rise and the dequeue chain along with the window.
    tween.Kill();
    rise_.Kill();
    nextDequeue_.Kill();
}

void MessageUI::ShowMessage(const std::string& content) {
    eng::GameObject* panel = MsgGo.Get();
    if (panel == nullptr) {
        eng::Log::Info("MessageUI: " + content);  // No panel to show it on; keep it visible somewhere.
        return;
    }
    // Off and on again: the panel's own animations start over with the new text.
    panel->SetActive(false);
    panel->SetActive(true);
    if (eng::Text* text = MsgContent.Get()) {
        text->text = content;
    }
    // The old hide must go first. With one message at 0 s and another at 1.0 s, the first timer
    // would hide the second message at 1.2 s; after the kill it stays until 2.2 s.
    tween.Kill();
    rise_.Kill();
    if (auto* rect = panel->GetComponent<eng::RectTransform>()) {
        // The previous rise may have left the panel anywhere up to kRiseHeight.
        rect->anchoredPosition = orgPos;
        rise_ = RiseTo(rect, orgPos.y, kRiseHeight, kShowSec);
    }
    eng::ObjRef<eng::GameObject> ref(panel);
    tween = eng::Tweens::DelayedCall(
        kShowSec,
        [ref] {
            if (eng::GameObject* p = ref.Get()) {
                p->SetActive(false);
            }
        },
        /*realTime=*/true);
}

void MessageUI::GainItem(int id, int count) {
    // The gain is queued and then dequeued at once, so with an empty queue it appears without
    // waiting for the interval.
    items.push_back({id, count});
    Dequeue();
}

void MessageUI::Dequeue() {
    // An empty queue ends the chain, since no further call is scheduled; the next GainItem starts
    // it again.
    if (items.empty()) {
        return;
    }
    ItemData next = items.front();
    // Removed before the template is loaded, so a gain whose template fails is logged and dropped
    // and cannot block those behind it.
    items.pop_front();
    auto tmpl = eng::LoadTemplate(kItemTemplate);
    if (!tmpl) {
        eng::Log::Warning(tmpl.error().message);
    } else if (auto made = eng::Instantiate(**tmpl, GetTransform()); !made) {
        eng::Log::Warning(made.error().message);
    } else {
        // Gains that arrive together stand in a column under each other instead of on one spot.
        int alive = 0;
        for (ItemMessage* other : GetGameObject()->GetComponentsInChildren<ItemMessage>()) {
            // The new object is left out because it may already carry the component, and so are
            // objects on their way to being destroyed.
            alive += other->GetGameObject() != *made && !other->GetGameObject()->IsDestroying() ? 1 : 0;
        }
        if (auto* rect = (*made)->GetComponent<eng::RectTransform>()) {
            // With 0, 1, 2 or 3 others alive the offset is 0, 100, 200 or 300 downwards; with 4 it
            // is 0 again, so the column stays at four places.
            rect->anchoredPosition.y -= kItemSpacing * static_cast<float>(alive % 4);
        }
        // Comes after the offset, because Init takes the current position as the start of the
        // rise.
        mGetComponentOrAdd<ItemMessage>(*made)->Init(next.id, next.count);
    }
    eng::ObjRef<MessageUI> self(this);
    nextDequeue_ = eng::Tweens::DelayedCall(
        kItemInterval,
        [self] {
            if (MessageUI* ui = self.Get()) {
                ui->Dequeue();
            }
        },
        /*realTime=*/true);
}

void ItemMessage::Awake() {
    if (!icon) {
        if (eng::Transform* t = mFindChildRecursive(GetTransform(), "icon")) {
            icon = t->GetGameObject()->GetComponent<eng::Image>();
        }
    }
    if (!num) {
        if (eng::Transform* t = mFindChildRecursive(GetTransform(), "num")) {
            num = t->GetGameObject()->GetComponent<eng::Text>();
        }
    }
}

void ItemMessage::Init(int id, int count) {
    if (eng::Image* image = icon.Get()) {
        // Without a sprite for the id, the image keeps what the template gave it, and the count is
        // still shown.
        if (auto sprite = ItemsManager::GetItemSprite(id, false)) {
            image->sprite = std::move(sprite);
            image->color = eng::Color::White();
        }
    }
    if (eng::Text* text = num.Get()) {
        text->text = fmt::format("+{}", count);
    }
    if (auto* rect = GetGameObject()->GetComponent<eng::RectTransform>()) {
        RiseTo(rect, rect->anchoredPosition.y, rect->anchoredPosition.y + MessageUI::kItemRise,
               MessageUI::kItemSec);
    }
    eng::ObjRef<eng::GameObject> self(GetGameObject());
    // Lasts as long as the rise, so the object goes when it reaches the top.
    eng::Tweens::DelayedCall(
        MessageUI::kItemSec, [self] { eng::Object::Destroy(self.Get()); },
        /*realTime=*/true)
        .SetTarget(GetGameObject());
}

}  // namespace game
