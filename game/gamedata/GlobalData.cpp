// GlobalData: the ranking list's padding.
#include "game/gamedata/GlobalData.h"

#include <utility>

namespace game {

std::optional<RanksData>& GlobalData::ranks() {
    constexpr size_t kRows = 10;
    // An absent list stays absent; one of 7 entries gains three at its end, one of 12 stays whole.
    if (ranks_ && ranks_->datas.size() < kRows) {
        ranks_->datas.resize(kRows, RankData{"未上榜", 0});
    }
    return ranks_;
}

void GlobalData::SetRanks(std::optional<RanksData> value) {
    ranks_ = std::move(value);
}

void GlobalData::ResetProcessState() {
    InBattle = false;
    isPaused = false;
    // Drops only this share; a battle still held elsewhere lives on.
    battleInfo.reset();
    openEndlessStage = 15;
    ranks_.reset();
}

}  // namespace game
