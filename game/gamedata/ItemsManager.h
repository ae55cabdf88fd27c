// ItemsManager: the player's battle-item counts by item id, stored as JSON under "_items"
// ({"items":[{"id":3001,"num":2}, ...]}, in order of first appearance). Read from the store on
// first use, written on every change. Item 4001 stands for gold: it goes to PlayerData's coins and
// is never kept here. Static; game thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace game {

struct Item {
    int id = 0;
    int num = 0;
};

struct ItemDic {
    std::vector<Item> items;
};

class ItemsManager {
public:
    static constexpr int kGoldId = 4001;

    // The inventory. A stored value that does not parse is warned about and read as empty; it is
    // replaced on the next save. Valid until the next change.
    static const ItemDic& items();
    static int GetItemNum(int id);  // 0 for an item not in the list (and for gold).
    // Gold: PlayerData::AddCoin(num) and nothing else. Otherwise adds (appending a new item), raises
    // EventCenter::GainItem(id, num) when num > 0, and saves.
    static void AddItem(int id, int num);
    // Sets the count (appending a new item) and saves; no event. Gold is refused with a warning.
    static void SetItem(int id, int num);
    // Takes num away and saves. False without any change when num <= 0, the item is not in the
    // list or fewer than num are left.
    [[nodiscard]] static bool SubItem(int id, int num);
    static void Save();  // Stores the inventory under "_items".
    // The item's icon from the sprite mapping: id "3001", or "3001_big" for the large one.
    static std::shared_ptr<const eng::Texture> GetItemSprite(int id, bool big);

    // Forgets the inventory; the next call reads "_items" again. Tests and restarts.
    static void Unload();
};

}  // namespace game
