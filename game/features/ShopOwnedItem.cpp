// ShopOwnedItem: the owned-item counter's redraw and pulse.
#include "game/features/ShopOwnedItem.h"

#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Tween.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Text.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/Utils.h"
#include "game/shell/EventCenter.h"

namespace game {

// A missing itemId, or one that is not an integer, is not an error: the counter keeps its present
// value, 0 by default.
eng::Result<void> ShopOwnedItem::Load(const nlohmann::json& fields) {
    if (const auto it = fields.find("itemId"); it != fields.end() && it->is_number_integer()) {
        itemId = it->get<int>();
    }
    return {};
}

void ShopOwnedItem::Awake() {
    eng::Transform* t = GetTransform();
    if (eng::Transform* c = mFindChildRecursive(t, "icon")) {
        icon = eng::ObjRef<eng::Image>(c->GetGameObject()->GetComponent<eng::Image>());
    }
    if (eng::Transform* c = mFindChildRecursive(t, "num")) {
        num = eng::ObjRef<eng::Text>(c->GetGameObject()->GetComponent<eng::Text>());
    }
    const eng::ObjRef<ShopOwnedItem> self(this);
    // The handle is kept because OnDestroy needs it to unsubscribe. The subscription lasts from
    // Awake to OnDestroy, so a disabled counter still hears the event.
    listener_ = EventCenter::RefreshShopOwnedContent.AddListener([self](int id) {
        if (ShopOwnedItem* item = self.Get()) {
            item->RefreshContent(id);
        }
    });
}

// Redraws without the pulse, which is kept for the event.
void ShopOwnedItem::OnEnable() {
    RefreshContent();
}

void ShopOwnedItem::OnDestroy() {
    EventCenter::RefreshShopOwnedContent.RemoveListener(listener_);
}

void ShopOwnedItem::RefreshContent() {
    if (eng::Image* i = icon.Get()) {
        i->sprite = ItemsManager::GetItemSprite(itemId, false);
    }
    if (eng::Text* t = num.Get()) {
        t->text = "X" + std::to_string(ItemsManager::GetItemNum(itemId));
    }
}

void ShopOwnedItem::RefreshContent(int id) {
    if (id != itemId) {
        return;
    }
    eng::Transform* t = GetTransform();
    // A second purchase within the one-second pulse would otherwise start from a half-grown scale
    // and could settle at the wrong size. So the running tween is killed and the scale put back to
    // 1 first.
    eng::Tweens::Kill(t->GetGameObject());
    t->SetLocalScale({1, 1, 1});
    // The target set here is the object that Kill above looks for; without it the next event could
    // not find this tween.
    eng::Tweens::PunchScale(t, {0.2f, 0.2f, 0.2f}, 1.0f, 3, 0).SetTarget(t->GetGameObject());
    RefreshContent();
}

}  // namespace game
