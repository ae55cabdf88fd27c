// ItemsManager: the inventory in memory and its JSON under "_items".
#include "game/gamedata/ItemsManager.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/storage/PlayerPrefs.h"
#include "game/gamedata/PlayerData.h"
#include "game/shell/EventCenter.h"
#include "game/shell/SpriteMapping.h"

namespace game {
namespace {

// Keeps one in-memory list of item counts, filled from the store by the first call that needs it
// and shared by every reader and writer here. Changes find or append an entry, alter it in place
// and then write the whole list back. Gold is turned aside before the list is touched.
const std::string kItemsKey = "_items";

// An unset optional means not read yet, which differs from a list that was read and is empty.
std::optional<ItemDic>& Loaded() {
    static std::optional<ItemDic> items;
    return items;
}

// Missing members keep their defaults; anything of another shape fails with what was expected.
ItemDic ParseItems(const std::string& text) {
    const nlohmann::json j = nlohmann::json::parse(text);
    ItemDic dic;
    // On a value that is not an object, find returns end, so searching before the is_object test
    // is harmless and the test below still rejects it.
    const auto list = j.find("items");
    if (!j.is_object() || (list != j.end() && !list->is_array() && !list->is_null())) {
        throw std::runtime_error(R"(expected {"items":[{"id":..,"num":..}, ...]})");
    }
    if (list == j.end() || list->is_null()) {
        return dic;
    }
    for (const nlohmann::json& entry : *list) {
        if (!entry.is_object()) {
            throw std::runtime_error("expected every entry of \"items\" to be an object, got " +
                                     std::string(entry.type_name()));
        }
        Item item;
        // Both members share one check; each name is paired with a pointer to the field it fills.
        for (auto [name, field] : {std::pair{"id", &item.id}, std::pair{"num", &item.num}}) {
            if (const auto value = entry.find(name); value != entry.end() && !value->is_null()) {
                if (!value->is_number_integer()) {
                    throw std::runtime_error(
                        fmt::format("expected an int \"{}\", got {}", name, value->dump()));
                }
                value->get_to(*field);
            }
        }
        dic.items.push_back(item);
    }
    return dic;
}

ItemDic& Inventory() {
    std::optional<ItemDic>& items = Loaded();
    if (!items) {
        // Set before parsing, so a value that fails to parse leaves an empty list in place and is
        // warned about once, not on each call. ParseItems builds its own list, so no partial
        // result gets in.
        items.emplace();
        if (eng::PlayerPrefs::HasKey(kItemsKey)) {
            try {
                *items = ParseItems(eng::PlayerPrefs::GetString(kItemsKey));
            } catch (const std::exception& e) {
                eng::Log::Warning(
                    fmt::format("【解析错误】ItemsManager: '{}' does not read as an inventory ({}); "
                                "starting empty, and the next change replaces it",
                                kItemsKey, e.what()));
            }
        }
    }
    return *items;
}

// Returns the first match if an id is stored twice. The pointer goes into the vector, so an append
// or Unload can invalidate it.
Item* Find(int id) {
    for (Item& item : Inventory().items) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

Item& FindOrAppend(int id) {
    if (Item* item = Find(id)) {
        return *item;
    }
    return Inventory().items.emplace_back(Item{id, 0});
}

}  // namespace

const ItemDic& ItemsManager::items() {
    return Inventory();
}

int ItemsManager::GetItemNum(int id) {
    const Item* item = Find(id);
    return item != nullptr ? item->num : 0;
}

void ItemsManager::AddItem(int id, int num) {
    if (id == kGoldId) {
        PlayerData::AddCoin(num);
        return;
    }
    // The returned reference is finished with before the event, so a listener that appends items
    // cannot leave it dangling.
    FindOrAppend(id).num += num;
    if (num > 0) {
        EventCenter::GainItem.Invoke(id, num);
    }
    // Saving after the event writes the list as it then stands, including changes made by
    // listeners.
    Save();
}

void ItemsManager::SetItem(int id, int num) {
    if (id == kGoldId) {
        eng::Log::Warning(
            fmt::format("ItemsManager::SetItem({}, {}): gold is kept as coins, not as an item; "
                        "use PlayerData::SetCoin",
                        id, num));
        return;
    }
    FindOrAppend(id).num = num;
    Save();
}

bool ItemsManager::SubItem(int id, int num) {
    Item* item = Find(id);
    // The null test must come before the count is read. Holding 2 and taking 2 succeeds and leaves
    // an entry with num 0 in its place; taking 3 changes nothing.
    if (num <= 0 || item == nullptr || item->num < num) {
        return false;
    }
    item->num -= num;
    Save();
    return true;
}

void ItemsManager::Save() {
    nlohmann::json list = nlohmann::json::array();
    // Going through Inventory means a save right after Unload reads the stored list first, and
    // does not overwrite it with an empty one.
    for (const Item& item : Inventory().items) {
        list.push_back({{"id", item.id}, {"num", item.num}});
    }
    eng::PlayerPrefs::SetString(kItemsKey, nlohmann::json{{"items", std::move(list)}}.dump());
}

std::shared_ptr<const eng::Texture> ItemsManager::GetItemSprite(int id, bool big) {
    return SpriteMapping::GetSprite(big ? fmt::format("{}_big", id) : std::to_string(id));
}

void ItemsManager::Unload() {
    Loaded().reset();
}

}  // namespace game
