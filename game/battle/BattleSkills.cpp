// BattleBase's skills and items: the calls merges, pulls, item buttons and the start of play make.
// The skills work builds them; until then each is a seam that does nothing but say so, except the
// bookkeeping any caller relies on (the item limit, the toy-name lookup).
#include <charconv>
#include <string>

#include <fmt/format.h>

#include "game/battle/BattleBase.h"
#include "game/shell/NotBuiltYet.h"

namespace game {

bool BattleBase::UseItemIsMax(int index) const {
    if (index < 0 || index >= static_cast<int>(UseItemCount.size()) ||
        index >= static_cast<int>(UseItemMax.size())) {
        // An index outside either list counts as used up. UseItem relies on this to turn away a
        // negative index before it indexes UseItemsID.
        return true;
    }
    return UseItemCount[static_cast<size_t>(index)] >= UseItemMax[static_cast<size_t>(index)];
}

void BattleBase::UseItem(int index) {
    NotBuiltYet::Call("BattleBase::UseItem", std::to_string(index));
}

bool BattleBase::UseSkill(const std::string& name, eng::Vec3 screenPos) {
    int id = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (ec != std::errc() || end != name.data() + name.size()) {
        return false;
    }
    const auto it = Configs::toies().find(id);
    if (it == Configs::toies().end()) {
        return false;
    }
    return UseSkill(id, it->second.effect, it->second.number, it->second.parameter,
                    {screenPos.x, screenPos.y}, false);
}

bool BattleBase::UseSkill(int itemid, int skillid, int num, int value, eng::Vec2 srcScreen, bool isbtn) {
    if (skillid == 0) {
        return false;  // A plain toy fires nothing.
    }
    NotBuiltYet::Call("BattleBase::UseSkill", fmt::format("{}, {}, {}, {}, ({}, {}), {}", itemid, skillid,
                                                          num, value, srcScreen.x, srcScreen.y, isbtn));
    return false;
}

void BattleBase::MiracleSkill() {
    NotBuiltYet::Call("BattleBase::MiracleSkill");
}

void BattleBase::CreateBomb(eng::Vec3 worldPos, bool toscene, float delay) {
    NotBuiltYet::Call("BattleBase::CreateBomb", fmt::format("({}, {}, {}), {}, {}", worldPos.x, worldPos.y,
                                                            worldPos.z, toscene, delay));
}

void BattleBase::AddSkillPart(const std::string& name, eng::Vec3 position) {
    NotBuiltYet::Call("BattleBase::AddSkillPart",
                      fmt::format("{}, ({}, {}, {})", name, position.x, position.y, position.z));
}

}  // namespace game
