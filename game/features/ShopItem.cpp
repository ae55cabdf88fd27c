// ShopItem: buying with gold, the video rows' allowance and wait.
#include "game/features/ShopItem.h"

#include <charconv>

#include <fmt/format.h>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ProcessReset.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/features/OfflineManager.h"
#include "game/gamedata/ItemsManager.h"
#include "game/gamedata/PlayerData.h"
#include "game/gamedata/Utils.h"
#include "game/platform/SDKManager.h"
#include "game/shell/EventCenter.h"
#include "game/shell/UIManager.h"
#include "game/shell/startup/LoginManager.h"

namespace game {
namespace {

// An absent child gives an empty reference instead of a failure, so a row template may leave parts
// out; users of these members test Get() before touching them.
template <typename T>
eng::ObjRef<T> Part(eng::Transform* root, const char* name) {
    eng::Transform* t = mFindChildRecursive(root, name);
    return t == nullptr ? eng::ObjRef<T>() : eng::ObjRef<T>(t->GetGameObject()->GetComponent<T>());
}

// Takes null, so the result of Get() can be passed straight in.
void SetActive(eng::Component* c, bool on) {
    if (c != nullptr) {
        c->GetGameObject()->SetActive(on);
    }
}

// The names the rows show (the table's name column is for designers and is not read).
std::string ItemName(int relativeId, bool video) {
    switch (relativeId) {
        case ItemsManager::kGoldId:
            return video ? "免费金币" : "金币";
        case 3001:
            return "撤回";
        case 3002:
            return "消除";
        case 3003:
            return "洗牌";
        case 3004:
            return "冰冻";
        case 3005:
            return "炸弹";
        default:
            return "道具";
    }
}

// Precondition: the component's object carries a RectTransform, since the result is used untested.
eng::Vec2 CenterOf(eng::Component* c) {
    return c->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter();
}

}  // namespace

// Keyed by the row's id and held outside the component, so a wait outlives the window: a row
// rebuilt for the same id picks up the countdown where it stands.
std::map<int, std::string>& ShopItem::itemDataDic() {
    static std::map<int, std::string> dic;
    return dic;
}

// The waits live only while the game runs: a restarted game starts with none.
const eng::ProcessReset::Entry kShopWaitsReset{"ShopItem", eng::ResetStage::Game,
                                               [] { ShopItem::itemDataDic().clear(); }};

std::string ShopItem::itemKey(int id) {
    return "shop_" + std::to_string(id);
}

int ShopItem::VideoGold() {
    // A missing row in either table counts as 0, so the result falls back to kMinVideoGold.
    const auto row = Configs::global().find(kVideoGoldRow);
    const int percent = row == Configs::global().end() ? 0 : row->second.variable;
    // The row the player really plays: past the table's end Stage() has no row of its own.
    const auto stage = Configs::stage().find(PlayerData::GetRealStage());
    // With 50 percent, a stage of 6000 gold gives 3000, while a stage of 3000 gives 1500 and is
    // raised to 2000. The product is taken in 64 bits because gold x percent can exceed an int
    // before the division.
    const int gold = stage == Configs::stage().end() ? 0 : stage->second.gold;
    // Multiplied first: percent / 100 in integers is 0 for every percent below 100.
    return std::max(kMinVideoGold, static_cast<int>(static_cast<int64_t>(gold) * percent / 100));
}

void ShopItem::Awake() {
    eng::Transform* t = GetTransform();
    buyButton = Part<eng::Button>(t, "buyButton");
    adsButton = Part<eng::Button>(t, "adsButton");
    adsRoot = eng::ObjRef<eng::Transform>(mFindChildRecursive(t, "adsRoot"));
    goldsRoot = eng::ObjRef<eng::Transform>(mFindChildRecursive(t, "goldsRoot"));
    adsTime = Part<eng::Text>(t, "adsTime");
    cost = Part<eng::Text>(t, "cost");
    adsRemaindTime = Part<eng::Text>(t, "adsRemaindTime");
    icon = Part<eng::Image>(t, "icon");
    itemName = Part<eng::Text>(t, "itemName");
    // The listeners hold an object reference, not a bare this, so a click that arrives after the
    // row is destroyed finds nothing and does nothing.
    const eng::ObjRef<ShopItem> self(this);
    if (eng::Button* b = buyButton.Get()) {
        b->onClick.AddListener([self] {
            if (ShopItem* item = self.Get()) {
                item->OnBuy();
            }
        });
    }
    if (eng::Button* b = adsButton.Get()) {
        b->onClick.AddListener([self] {
            if (ShopItem* item = self.Get()) {
                item->OnAds();
            }
        });
    }
}

// Needs the references bound by Awake. Call it once per row: each call on a video row starts
// another Redraw loop. Gold rows get no loop because nothing they show depends on the time. The
// coins transform is where the flying gold lands after a video.
void ShopItem::Init(const Configs::shopItem& row, eng::Transform* coins) {
    data = row;
    coinTrans = eng::ObjRef<eng::Transform>(coins);
    RefreshContent();
    if (isVideo()) {
        StartRoutine(Redraw());
    }
}

// Waits before it draws, since Init has just drawn the row. Only the time-dependent part is
// repeated; this tick is also what brings the button back to life when a wait runs out.
eng::Routine ShopItem::Redraw() {
    while (true) {
        co_await eng::Wait::RealSeconds(1.0);
        esayDirtyContent();
    }
}

// Draws what depends on the row's type and item, then hands over to esayDirtyContent for the price
// or the countdown. A video row that pays gold is the special case: it shows the ads button and a
// gold amount together.
void ShopItem::RefreshContent() {
    const bool videoGold = isVideo() && data.relativeId == ItemsManager::kGoldId;
    if (eng::Image* i = icon.Get()) {
        i->sprite = videoGold ? ItemsManager::GetItemSprite(ItemsManager::kGoldId, true)
                              : ItemsManager::GetItemSprite(data.relativeId, false);
        const float s = videoGold ? 0.7f : 1.0f;
        i->GetTransform()->SetLocalScale({s, s, s});
    }
    if (eng::Text* n = itemName.Get()) {
        n->text = ItemName(data.relativeId, isVideo());
    }
    SetActive(buyButton.Get(), isGold());
    SetActive(adsButton.Get(), isVideo());
    eng::Transform* golds = goldsRoot.Get();
    // Hides the amount on every video row first; the videoGold branch below turns it on again, so
    // that branch has to come later.
    if (golds != nullptr) {
        golds->GetGameObject()->SetActive(isGold());
    }
    eng::RectTransform* goldsRect =
        golds == nullptr ? nullptr : golds->GetGameObject()->GetComponent<eng::RectTransform>();
    if (videoGold) {
        if (golds != nullptr) {
            golds->GetGameObject()->SetActive(true);
        }
        // Written here because esayDirtyContent fills in the price of gold rows only. OnAds reads
        // this label back to learn what to pay, so it must stay a bare number.
        if (eng::Text* t = cost.Get()) {
            t->text = std::to_string(VideoGold());
        }
        mSetAnchoredPositionY(goldsRect, -15);
    } else {
        mSetAnchoredPositionY(goldsRect, -58);
    }
    esayDirtyContent();
}

// Gold rows only need their price and leave early; a type that is neither 1 nor 2 is logged and
// left as it is. For video rows the state comes from two stored values: the time in itemDataDic
// and the remaining allowance in PlayerData.
void ShopItem::esayDirtyContent() {
    if (isGold()) {
        const auto item = Configs::item().find(data.relativeId);
        if (eng::Text* t = cost.Get()) {
            t->text = std::to_string(item == Configs::item().end() ? 0 : item->second.buyGold);
        }
        return;
    }
    if (!isVideo()) {
        eng::Log::Warning("商店配置错误 " + std::to_string(data.id));
        return;
    }
    const eng::LocalDateTime now = eng::WallClock::NowLocal();
    std::map<int, std::string>& dic = itemDataDic();
    auto it = dic.find(data.id);
    // A row seen for the first time gets the present moment as its allowed time, so it starts with
    // no wait.
    if (it == dic.end()) {
        it = dic.emplace(data.id, Utils::ConverDT2Secs(now)).first;
    }
    const std::optional<eng::LocalDateTime> next = LoginManager::ParseStoredDate(it->second);
    // A stored time that can't be parsed counts as no wait, so a bad entry can't lock the row.
    const int64_t remaining = next ? Utils::LocalSeconds(*next) - Utils::LocalSeconds(now) : 0;
    // Until something is stored under the key, the full buyLimit is the allowance.
    const int n = PlayerData::GetInt(itemKey(data.id), data.buyLimit);
    if (eng::Button* b = adsButton.Get()) {
        b->interactable = n > 0 && remaining <= 0;
    }
    // The countdown shows only while videos are left. With n = 2 and 40 seconds to go, adsTime
    // replaces adsRoot; with n = 0 adsRoot stays, its count reads 0 and the button is dead, even
    // if a wait is still running.
    const bool counting = n > 0 && remaining > 0;
    SetActive(adsTime.Get(), counting);
    if (eng::Transform* r = adsRoot.Get()) {
        r->GetGameObject()->SetActive(!counting);
    }
    if (eng::Text* t = adsRemaindTime.Get()) {
        t->text = fmt::format(fmt::runtime(kFreeFormat), n);
    }
    if (remaining > 0) {
        if (eng::Text* t = adsTime.Get()) {
            t->text = SpanMs(remaining);
        }
    }
}

void ShopItem::OnBuy() {
    if (!isGold()) {
        return;
    }
    const auto item = Configs::item().find(data.relativeId);
    const int price = item == Configs::item().end() ? 0 : item->second.buyGold;
    // Holding exactly the price is enough.
    if (PlayerData::Coin() < price) {
        UIManager::ShowMessage(kNoGold);
        return;
    }
    PlayerData::AddCoin(-price);
    SDKManager::instance().Report(EventName::shop, ReportParams{{"id", data.relativeId}});
    ItemsManager::AddItem(data.relativeId, 1);
    // Must follow AddItem: the owned-item counters read the new count from ItemsManager during
    // this call.
    EventCenter::RefreshShopOwnedContent.Invoke(data.relativeId);
}

void ShopItem::OnAds() {
    if (!isVideo()) {
        return;
    }
    // The video can outlast the window, so the callback keeps a reference that may turn empty and
    // its own copy of the row, and reads the id, limit and interval from that copy.
    const eng::ObjRef<ShopItem> self(this);
    const Configs::shopItem row = data;
    SDKManager::instance().WatchVideo(
        VideoType::shopGet,
        [self, row](bool finished) {
            if (!finished) {
                return;
            }
            EventCenter::RefreshShopOwnedContent.Invoke(row.relativeId);
            // The allowance and the wait are stored before the row is looked up, so a video
            // watched to the end counts even when the window has gone. RefreshContent below reads
            // both, so it has to come after them.
            PlayerData::SetInt(itemKey(row.id), PlayerData::GetInt(itemKey(row.id), row.buyLimit) - 1);
            // An interval of 90 after a video that ends at 10:00:00 allows the next one from
            // 10:01:30.
            const eng::LocalDateTime next =
                Utils::LocalDateTime(Utils::LocalSeconds(eng::WallClock::NowLocal()) + row.interval);
            itemDataDic()[row.id] = Utils::ConverDT2Secs(next);
            ShopItem* item = self.Get();
            if (item == nullptr) {
                // The window closed during the video: the watched video still pays its gold.
                PlayerData::AddCoin(row.relativeId == ItemsManager::kGoldId ? VideoGold() : 0);
                return;
            }
            item->RefreshContent();
            int gold = 0;
            // With the window open, the payment is the number on the label, so the player receives
            // what is shown. The whole text has to parse as one integer; anything else pays 0.
            if (eng::Text* t = item->cost.Get()) {
                const std::string& s = t->text;
                const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), gold);
                if (ec != std::errc{} || end != s.data() + s.size()) {
                    gold = 0;
                }
            }
            PlayerData::AddCoin(gold);
            if (eng::Transform* to = item->coinTrans.Get()) {
                Utils::FlyGold(CenterOf(item),
                               to->GetGameObject()->GetComponent<eng::RectTransform>()->ScreenCenter());
            }
        },
        {}, true, true);
}

}  // namespace game
