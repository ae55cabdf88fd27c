// ShopUI: the rows of the item tab, laid top to bottom.
#include "game/features/ShopUI.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/features/ShopItem.h"
#include "game/gamedata/Configs.h"
#include "game/gamedata/PlayerData.h"

namespace game {
namespace {

constexpr const char* kRowTemplate = "ui/ShopItem";
constexpr float kRowStep = 124;  // Row height and gap, canvas units.

}  // namespace

void ShopUI::Awake() {
    UIBase::Awake();
    itemContent = eng::ObjRef<eng::Transform>(mFindChildRecursive(GetTransform(), "itemContent"));
    itemPanel = eng::ObjRef<eng::Transform>(mFindChildRecursive(GetTransform(), "itemPanel"));
    close = FindPart<eng::Button>(GetTransform(), "close");
    if (eng::Button* b = close.Get()) {
        const eng::ObjRef<ShopUI> self(this);
        b->onClick.AddListener([self] {
            if (ShopUI* ui = self.Get()) {
                ui->Close();
            }
        });
    }
    InjectCoin();
}

// The rows are rebuilt on every opening, so they start from the current allowances and waits.
void ShopUI::Show() {
    UIBase::Show();
    ShowItemPanel();
}

// Old rows are removed before new ones are made, so repeated calls don't pile up duplicates. If
// the template fails to load, the list therefore stays empty; if one row fails, the rows made
// before it remain and the rest are not built.
void ShopUI::ShowItemPanel() {
    if (eng::Transform* p = itemPanel.Get()) {
        p->GetGameObject()->SetActive(true);
    }
    eng::Transform* content = itemContent.Get();
    if (content == nullptr) {
        return;
    }
    mRemoveChildren(content);
    auto tmpl = eng::LoadTemplate(kRowTemplate);
    if (!tmpl) {
        ENG_LOG_WARN("game", "ShopUI: the row: {}", tmpl.error().message);
        return;
    }
    // Counts only the rows placed, not the table's rows, so rows of other tabs leave no gaps.
    int i = 0;
    for (const auto& [id, row] : Configs::shop()) {
        if (row.tabId != kItemTab) {
            continue;
        }
        auto made = eng::Instantiate(**tmpl, content);
        if (!made) {
            ENG_LOG_WARN("game", "ShopUI: the row: {}", made.error().message);
            return;
        }
        if (auto* rt = (*made)->GetComponent<eng::RectTransform>()) {
            // The half step puts the position at the middle of each slot: -62, -186, -310 and so
            // on.
            rt->anchoredPosition = {0, -kRowStep * (static_cast<float>(i) + 0.5f)};
        }
        if (ShopItem* item = (*made)->GetComponent<ShopItem>()) {
            item->Init(row, coinTrans.Get());
        }
        ++i;
    }
}

// Works on static data alone, so it needs no open window. It covers every tab, not just the item
// tab. With the waits gone, the next redraw of a row stores the present moment and finds nothing
// left to wait for; an open video row shows this within about a second.
void ShopUI::ClearDataForNewDay() {
    ShopItem::itemDataDic().clear();
    for (const auto& [id, row] : Configs::shop()) {
        // Rows without a positive limit have no daily allowance to give back, so nothing is
        // written for them.
        if (row.buyLimit > 0) {
            PlayerData::SetInt(ShopItem::itemKey(id), row.buyLimit);
        }
    }
}

}  // namespace game
