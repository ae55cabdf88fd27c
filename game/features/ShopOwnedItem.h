// ShopOwnedItem: a small counter of one owned battle item in the shop window ("X" and the count);
// it pulses and redraws when that item is bought or rewarded (RefreshShopOwnedContent).
#pragma once

#include <cstdint>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/ObjRef.h"

namespace eng {
class Image;
class Text;
}  // namespace eng

namespace game {

class ShopOwnedItem final : public eng::Component {
public:
    eng::ObjRef<eng::Image> icon;
    eng::ObjRef<eng::Text> num;
    int itemId = 0;

    void RefreshContent();
    void RefreshContent(int id);  // The event: only for this counter's item.

    // Field: itemId.
    [[nodiscard]] eng::Result<void> Load(const nlohmann::json& fields) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    uint64_t listener_ = 0;
};

}  // namespace game
