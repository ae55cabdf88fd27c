// RanksData: the JSON reading of the ranking answer.
#include "game/gamedata/RanksData.h"

#include <nlohmann/json.hpp>

namespace game {

// A missing member takes the default given here. A member that is present with the wrong type,
// null included, makes value() throw, and Parse turns that into its error.
void from_json(const nlohmann::json& j, RankData& r) {
    r.name = j.value("name", std::string());
    r.trophy = j.value("trophy", 0);
}

void from_json(const nlohmann::json& j, RanksData& r) {
    // The list is the one member whose null is accepted: it then stays empty, as when absent.
    if (auto it = j.find("datas"); it != j.end() && !it->is_null()) {
        r.datas = it->get<std::vector<RankData>>();
    }
    r.myrank = j.value("myrank", 0);
    r.secondFlush = j.value("secondFlush", 0);
    r.trophy = j.value("trophy", 0);
    r.trophyCount = j.value("trophyCount", 0);
    r.oldrank = j.value("oldrank", 0);
}

eng::Result<RanksData> RanksData::Parse(std::string_view text) {
    try {
        nlohmann::json j = nlohmann::json::parse(text);
        if (!j.is_object()) {
            return eng::Error{"RanksData: the reply is not a JSON object"};
        }
        // get() builds a default RanksData and fills it through the from_json above.
        return j.get<RanksData>();
    } catch (const nlohmann::json::exception& e) {
        return eng::Error{std::string("RanksData: ") + e.what()};
    }
}

}  // namespace game
