// ShopItem: one row of the shop: an item bought with gold (type 1) or a free reward, chiefly gold,
// paid for by a rewarded video (type 2) with a daily allowance ("shop_" + id) and a wait between
// two videos (held while the game runs, in itemDataDic). Game thread only.
#pragma once

#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"
#include "engine/core/Routine.h"
#include "game/gamedata/Configs.h"

namespace eng {
class Button;
class Image;
class Text;
class Transform;
}  // namespace eng

namespace game {

class ShopItem final : public eng::Component {
public:
    static constexpr const char* kNoGold = "金币不足";
    static constexpr const char* kFreeFormat = "免费（{0}）";
    static constexpr int kVideoGoldRow = 3;  // global: percent of the stage's gold a video pays.
    static constexpr int kMinVideoGold = 2000;

    // Row id -> the time from which its next video is allowed ("yyyy-MM-dd,HH:mm:ss").
    static std::map<int, std::string>& itemDataDic();

    eng::ObjRef<eng::Button> buyButton;
    eng::ObjRef<eng::Button> adsButton;
    eng::ObjRef<eng::Transform> adsRoot;
    eng::ObjRef<eng::Transform> goldsRoot;
    eng::ObjRef<eng::Text> adsTime;
    eng::ObjRef<eng::Text> cost;
    eng::ObjRef<eng::Text> adsRemaindTime;
    eng::ObjRef<eng::Image> icon;
    eng::ObjRef<eng::Text> itemName;  // The item's name.
    Configs::shopItem data;
    eng::ObjRef<eng::Transform> coinTrans;

    bool isGold() const { return data.type == 1; }
    bool isVideo() const { return data.type == 2; }

    static std::string itemKey(int id);  // "shop_" + id.
    // The gold a video row of gold offers at the player's stage: gold x row 3 / 100, at least 2000.
    static int VideoGold();

    void Init(const Configs::shopItem& row, eng::Transform* coins);
    void RefreshContent();
    void esayDirtyContent();  // The time-dependent part.
    void OnBuy();
    void OnAds();

protected:
    void Awake() override;

private:
    eng::Routine Redraw();
};

}  // namespace game
