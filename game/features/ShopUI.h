// ShopUI: the shop window: one ShopItem row per shop-table row of the item tab (tabId 1), made
// from the row template under itemContent, and the owned-item counters of its template. Its
// static ClearDataForNewDay is the shop's part of the daily reset. Laid out on "ui/ShopUI".
#pragma once

#include "engine/core/ObjRef.h"
#include "engine/resources/Template.h"
#include "game/shell/UIBase.h"

namespace eng {
class Button;
}

namespace game {

class ShopUI final : public UIBase {
public:
    static constexpr int kItemTab = 1;

    eng::ObjRef<eng::Transform> itemContent;
    eng::ObjRef<eng::Transform> itemPanel;
    eng::ObjRef<eng::Button> close;

    void Show() override;
    void ShowItemPanel();
    // Every video row's wait ends and its daily allowance ("shop_" + id = buyLimit) comes back.
    static void ClearDataForNewDay();

protected:
    void Awake() override;
};

}  // namespace game
