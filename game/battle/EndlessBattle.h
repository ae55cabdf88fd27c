// EndlessBattle: the open-ended run of waves on one table. Each wave drops a larger batch of
// toys on whatever is left; a cleared table or a wave clock that runs out brings the next wave,
// and the run is lost when the table holds more toys than the endless row allows or the slots
// fill. Merges send trophies to the star counter instead of paying gold; GetTrophys is the run's
// score. Always the endless row with key 1. Game thread only.
#pragma once

#include <memory>
#include <vector>

#include "game/battle/BattleBase.h"

namespace game {

class EndlessBattle : public BattleBase {
public:
    EndlessBattle();

    int comboRewardNum = 0;  // Times the combo count reached exactly the row's comboNum.
    int comboMaxNum = 0;     // Best combo count of the run.
    Configs::endlessItem endlessCfg;
    int wave = 0;           // The current wave, from 1.
    bool creating = false;  // A wave is being created.
    // Every toy template the mode may deal (the toy rows with a template, less ignoreToies).
    std::vector<std::shared_ptr<const eng::Template>> canCreateObjs;
    bool first = true;  // Until the first wave has started.

    // Toy kinds wanted for that wave: toyNumber + (wave / cycle) * addToies.
    int AddToyNums(int forWave) const;
    // The run's trophies: special toys, combo rewards, best combo, wave stars.
    std::vector<int> GetTrophys() const;
    // Whether the next wave would still fit on the table.
    bool Safe() const;
    int ToysOnTable() const;  // Toys in allObjs.
    int TableLimit() const { return endlessCfg.maxToy * 3; }

    eng::Routine CreateObjs() override;
    void ComposeObj(eng::Vec3 screenPos, bool bomb) override;
    void CreateComposeMoveObj(eng::Vec3 screenPos, bool bomb) override;
    void UpdateComboTime() override;
    void ComboClear() override;

protected:
    eng::Routine _Result(bool win) override;
};

}  // namespace game
